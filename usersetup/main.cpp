// vekuser: creates and edits the office's user files, one user after another.
#include <string>
#include <vector>

#include "platform/program_runner.h"
#include "usersetup/user_setup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return platform::run_program("vekuser", usersetup::needs_terminal(arguments),
                               [&arguments] { return usersetup::run_user_setup(arguments); });
}
