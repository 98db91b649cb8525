// --help, --version and --check: plain output for shells, scripts and cron.
#include "console/command_line.h"

#include <string>

#include "platform/cp437.h"

namespace console {

namespace {

void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int refuse(const CommandLineProgram& program, std::FILE* err, std::string_view problem) {
  const std::string name(program.name);
  write(err, name + ": " + std::string(problem) + "\nTry '" + name + " --help'.\n");
  return check_unreadable;
}

int run_check(const CommandLineProgram& program, std::string_view code, std::FILE* out,
              std::FILE* err) {
  const FileCheck check = program.check(code);
  if (!check.readable) {
    write(err, std::string(program.name) + ": " + platform::escape_control_bytes(check.path) +
                   ": cannot be read\n");
    return check_unreadable;
  }
  const std::string path = platform::escape_control_bytes(check.path);
  for (const Finding& finding : check.findings) {
    write(out, path + ":" + std::to_string(finding.line) + ": " + finding.message + "\n");
  }
  return check.findings.empty() ? check_clean : check_findings;
}

}  // namespace

bool is_option_form(const std::vector<std::string>& arguments) {
  return !arguments.empty() && arguments[0].starts_with("--");
}

int run_option_form(const std::vector<std::string>& arguments, const CommandLineProgram& program,
                    std::FILE* out, std::FILE* err) {
  const std::string& option = arguments[0];
  if (option == "--help" && arguments.size() == 1) {
    write(out, program.help);
    return 0;
  }
  if (option == "--version" && arguments.size() == 1) {
    write(out, std::string(program.name) + " " + VEK_SETUP_VERSION + "\n");
    return 0;
  }
  if (option == "--check") {
    if (arguments.size() != 2) {
      return refuse(program, err, "--check takes one " + std::string(program.code_name));
    }
    return run_check(program, arguments[1], out, err);
  }
  if (option == "--help" || option == "--version") {
    return refuse(program, err, option + " takes no arguments");
  }
  return refuse(program, err, "unknown option " + quoted_bytes(option));
}

bool needs_terminal(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2;
}

int run_command_line(const std::vector<std::string>& arguments, const CommandLineProgram& program,
                     ProgramRunner run_program, const std::function<int()>& interactive) {
  if (is_option_form(arguments)) return run_option_form(arguments, program, stdout, stderr);
  return run_program(program.name, needs_terminal(arguments), interactive);
}

}  // namespace console
