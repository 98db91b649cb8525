// vekinstl: configures one application of the office through its key file.
#include <string>
#include <vector>

#include "console/command_line.h"
#include "installer/check.h"
#include "installer/installer.h"
#include "platform/runner/program_runner.h"

namespace {

constexpr std::string_view help_text =
    R"(Usage: vekinstl /UUU AA
       vekinstl --check AA
       vekinstl --report AA
       vekinstl --history AA
       vekinstl --restore AA VERSION
       vekinstl --help | --version

Edits keys/key.AA, the key file of application AA of the office in the
current folder, through eight screens, in the colours of user UUU
(col-parm.UUU). Asks for either code when it is missing or wrong.

  --check AA     check keys/key.AA as the installer reads it: one line for
                 each finding, with its line number; exit status 0 clean,
                 1 findings, 2 the file cannot be read; writes nothing
  --report AA    write the installation details of keys/key.AA to standard
                 output, as the printer gets them; exit status 0, or 2 when
                 the file cannot be read; writes no file
  --history AA   write the records of keys/key.AA's saves from the office
                 log vek-saves.log, oldest first, then the earlier versions
                 kept in vek-versions/; exit status 0, 1 when the log holds
                 none, 2 when it cannot be read
  --restore AA VERSION
                 put back that earlier version of keys/key.AA, as a save
                 that is recorded; exit status 0, 1 when that version is not
                 kept, 2 when it cannot be restored
  -h, --help     show this text
  -V, --version  show the version

VEK_PRINTER names the printer the details report goes to; see vekinstl(1).
)";

constexpr console::CommandLineProgram program = {"vekinstl",
                                                 help_text,
                                                 "AA",
                                                 installer::check_key_file,
                                                 installer::load_key_file_for_report,
                                                 installer::key_file_code};

}  // namespace

int main(int argc, char** argv) {
  // Leaves out argv[0], because run_installer expects the arguments without the program name.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The callback holds a reference to arguments, so the vector must outlive this call; as a local
  // of main it does.
  return console::run_command_line(arguments, program, platform::run_program,
                                   [&arguments] { return installer::run_installer(arguments); });
}
