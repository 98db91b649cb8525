// The installer's log-in screen and its eight form screens as the operator
// sees them, drawn from the sample office's key file and user colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "installer/installer.h"
#include "platform/pc/pc.h"
#include "tests/golden_screen.h"
#include "tests/support.h"

namespace {

using test_support::HeadlessTest;
using test_support::ScratchFolder;

class InstallerGoldenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    std::filesystem::copy(test_support::source_dir() / "demo", folder.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    backend.set_time({2026, 12, 20, 9, 5, 0, 0, 0});
  }

  // Runs the installer until the scripted keys run out; the screen then is
  // the one on which the installer waits for the next key.
  void run_until_keys_run_out(const std::vector<std::string>& arguments) {
    try {
      installer::run_installer(arguments);
      ADD_FAILURE() << "the installer ended before its keys ran out";
    } catch (const platform::ProgramExit&) {
    }
  }

  ScratchFolder folder;
};

TEST_F(InstallerGoldenTest, log_in_screen) {
  run_until_keys_run_out({"DEM", "DM"});
  test_support::expect_screen(backend.presented(), "installer_log_in");
}

TEST_F(InstallerGoldenTest, each_form_screen) {
  for (int screen = 1; screen <= 8; ++screen) {
    SetUp();
    for (int page = 1; page < screen; ++page) backend.queue_keys({platform::key_pgdn});
    run_until_keys_run_out({"/DEM", "DM"});
    test_support::expect_screen(backend.presented(), "installer_screen_" + std::to_string(screen));
  }
}

TEST_F(InstallerGoldenTest, soft_menu_function_ten_keeps_its_number_when_its_command_is_redrawn) {
  for (int page = 1; page < 8; ++page) backend.queue_keys({platform::key_pgdn});
  for (int field = 1; field < 19; ++field) backend.queue_keys({platform::key_down});
  backend.queue_keys({'M', 'A', 'I', 'L', platform::key_down});
  run_until_keys_run_out({"/DEM", "DM"});
  EXPECT_EQ(row(20).substr(0, 8), "10:MAIL.");
}

}  // namespace
