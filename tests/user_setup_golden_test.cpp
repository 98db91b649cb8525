// The user setup's two screens as the operator sees them: empty at the start,
// and with the sample user read, its password masked.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/files.h"
#include "platform/pc/pc.h"
#include "tests/golden_screen.h"
#include "tests/support.h"
#include "usersetup/user_setup.h"

namespace {

using test_support::HeadlessTest;
using test_support::ScratchFolder;

class UserSetupGoldenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // A fixed clock keeps any date or time on the screens equal to the stored ones.
    backend.set_time({2026, 12, 20, 9, 5, 0, 0, 0});
    // The sample user, given a password.
    std::string user =
        platform::read_whole_file((test_support::source_dir() / "demo" / "col-parm.DEM").string())
            .value_or("");
    std::size_t at = 0;
    for (int line = 1; line < 43; ++line) at = user.find('\n', at) + 1;
    user.insert(at, "secret");
    folder.write("col-parm.DEM", user);
  }

  // The program is expected to leave by ProgramExit once the queued keys are used up; a normal
  // return counts as a failure. The last screen shown stays in the backend for the comparison.
  void run_until_keys_run_out() {
    try {
      usersetup::run_user_setup({"/x", "y"});
      ADD_FAILURE() << "the user setup ended before its keys ran out";
    } catch (const platform::ProgramExit&) {
    }
  }

  ScratchFolder folder;
};

TEST_F(UserSetupGoldenTest, screen_1_at_the_start) {
  run_until_keys_run_out();
  test_support::expect_screen(backend.presented(), "user_screen_1");
}

TEST_F(UserSetupGoldenTest, screen_1_with_a_user_read) {
  backend.queue_text("DEM");
  run_until_keys_run_out();
  test_support::expect_screen(backend.presented(), "user_screen_1_read");
}

TEST_F(UserSetupGoldenTest, screen_2_with_a_user_read) {
  backend.queue_text("DEM");
  // Follows the code in the same queue, so the user is read before the page changes. All keys must
  // be queued before the run starts.
  backend.queue_keys({platform::key_pgdn});
  run_until_keys_run_out();
  test_support::expect_screen(backend.presented(), "user_screen_2_read");
}

}  // namespace
