// vekuser: creates and edits the office's user files, one user after another.
#include <string>
#include <vector>

#include "console/command_line.h"
#include "platform/runner/program_runner.h"
#include "usersetup/check.h"
#include "usersetup/user_setup.h"

namespace {

constexpr std::string_view help_text =
    R"(Usage: vekuser /UUU AA
       vekuser --check UUU
       vekuser --report UUU
       vekuser --history UUU
       vekuser --restore UUU VERSION
       vekuser --help | --version

Creates and edits the user files col-parm.UUU of the office in the current
folder through two screens; the user is chosen by typing the initials on
the first. Both arguments are needed and neither is used.

  --check UUU    check col-parm.UUU as the user setup reads it: one line for
                 each finding, with its line number; exit status 0 clean,
                 1 findings, 2 the file cannot be read; writes nothing
  --report UUU   write the setup details of col-parm.UUU to standard output,
                 as the printer gets them, the password as asterisks; exit
                 status 0, or 2 when the file cannot be read; writes no file
  --history UUU  write the records of col-parm.UUU's saves from the office
                 log vek-saves.log, oldest first (never a password), then
                 the earlier versions kept in vek-versions/; exit status 0,
                 1 when the log holds none, 2 when it cannot be read
  --restore UUU VERSION
                 put back that earlier version of col-parm.UUU, as a save
                 that is recorded; exit status 0, 1 when that version is not
                 kept, 2 when it cannot be restored
  -h, --help     show this text
  -V, --version  show the version

VEK_PRINTER names the printer the details report goes to; see vekuser(1).
)";

constexpr console::CommandLineProgram program = {"vekuser",
                                                 help_text,
                                                 "UUU",
                                                 usersetup::check_user_file,
                                                 usersetup::load_user_file_for_report,
                                                 usersetup::user_file_code};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Capturing by reference is enough, as arguments lives until main returns.
  return console::run_command_line(arguments, program, platform::run_program,
                                   [&arguments] { return usersetup::run_user_setup(arguments); });
}
