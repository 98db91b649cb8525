// vekinstl: configures one application of the office through its key file.
#include <string>
#include <vector>

#include "installer/installer.h"
#include "platform/program_runner.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return platform::run_program("vekinstl", installer::needs_terminal(arguments),
                               [&arguments] { return installer::run_installer(arguments); });
}
