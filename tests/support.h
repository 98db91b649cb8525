// Test support: a fresh headless PC and console, scratch office folders, and
// screen read-back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_line.h"
#include "installer/check.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"
#include "usersetup/check.h"

namespace test_support {

// Every test starts on a blank headless PC with fresh console tables.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Row 1..25 of the live screen as UTF-8 text.
  std::string row(int number) const;
  // The attribute byte of the cell at screen row and column (1-based).
  int attribute(int row, int column) const;

  platform::HeadlessBackend backend;
};

// The records the test sent to the system log, which never reach the machine's log.
std::vector<std::string>& system_log_records();
// Sends the system log's records to system_log_records.
void keep_system_log_for_test();

// A fresh empty folder that the test works in; the previous current folder is
// restored and the folder removed when it goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  // A folder beside this one, standing for the rest of the system: made on
  // first use, removed with this one.
  const std::filesystem::path& outside();

 private:
  std::filesystem::path path_;
  std::filesystem::path outside_;
  std::filesystem::path previous_;
};

// What an option form wrote and its exit status.
struct OptionRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the program's option form on the arguments, keeping what it writes.
OptionRun run_options(const std::vector<std::string>& arguments,
                      const console::CommandLineProgram& program);

inline constexpr console::CommandLineProgram installer_program = {
    "vekinstl",
    "help text\n",
    "AA",
    installer::check_key_file,
    installer::load_key_file_for_report,
    installer::key_file_code};
inline constexpr console::CommandLineProgram user_setup_program = {
    "vekuser",
    "help text\n",
    "UUU",
    usersetup::check_user_file,
    usersetup::load_user_file_for_report,
    usersetup::user_file_code};

// The source tree's test data and the sample office.
std::filesystem::path source_dir();

// The lines of a data file's bytes, each ended by line_end; a last line
// without one ends in "<no line end>", so that a test comparing lines sees it.
std::vector<std::string> split_lines(std::string_view bytes, std::string_view line_end);

}  // namespace test_support
