// --help, --version, --check and --report: plain output for shells, scripts
// and cron.
#include "console/command_line.h"

#include <cerrno>
#include <string>

#include "console/history.h"
#include "console/report.h"
#include "platform/pc/cp437.h"
#include "platform/printer/printer_ports.h"
#include "platform/runner/without_terminal.h"

namespace console {

namespace {

// What an option writes to standard output, written once it is all known.
struct OptionOutput {
  int status = check_clean;
  std::string text;
};

void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The problem goes to err and the returned text stays empty, so a script reading standard output
// gets nothing from a refused command line, only the status.
OptionOutput refuse(const CommandLineProgram& program, std::FILE* err, std::string_view problem) {
  const std::string name(program.name);
  write(err, name + ": " + std::string(problem) + "\nTry '" + name + " --help'.\n");
  return {check_unreadable, {}};
}

OptionOutput refuse_unreadable(const CommandLineProgram& program, std::FILE* err,
                               std::string_view path, std::string_view problem) {
  write(err, std::string(program.name) + ": " + platform::escape_control_bytes(path) +
                 ": cannot be read: " + platform::escape_control_bytes(problem) + "\n");
  return {check_unreadable, {}};
}

OptionOutput run_check(const CommandLineProgram& program, std::string_view code, std::FILE* err) {
  const FileCheck check = program.check(code);
  if (!check.readable) return refuse_unreadable(program, err, check.path, check.problem);
  const std::string path = platform::escape_control_bytes(check.path);
  OptionOutput output{check.findings.empty() ? check_clean : check_findings, {}};
  for (const Finding& finding : check.findings) {
    output.text += path + ":" + std::to_string(finding.line) + ": " + finding.message + "\n";
  }
  return output;
}

// The details report as the printer gets it, printed to a printer that
// keeps it; the clock of its header is the system's.
OptionOutput run_report(const CommandLineProgram& program, std::string_view code, std::FILE* err) {
  LoadedFile loaded;
  platform::CollectingPrinter printer;
  const int status = platform::run_without_terminal(printer, [&] {
    loaded = program.load(code);
    if (!loaded.read) return check_unreadable;
    print_details();
    return check_clean;
  });
  if (!loaded.read) return refuse_unreadable(program, err, loaded.path, loaded.problem);
  return {status, printer.bytes()};
}

OptionOutput with_errors(const CommandLineProgram& program, std::FILE* err, const OptionRun& run) {
  if (!run.err.empty()) {
    write(err, std::string(program.name) + ": " + platform::escape_control_bytes(run.err) + "\n");
  }
  return {run.status, run.out};
}

OptionOutput run_history(const CommandLineProgram& program, std::string_view argument,
                         std::FILE* err) {
  const DataFileCode named = program.data_file(argument);
  const std::string restore = std::string(program.name) + " --restore " + std::string(argument);
  return with_errors(program, err, list_history(*named.file, named.code, restore));
}

// The restore is a save, and its record's time is the system clock's.
OptionOutput run_restore(const CommandLineProgram& program, std::string_view argument,
                         std::string_view version, std::FILE* err) {
  OptionRun run;
  platform::CollectingPrinter printer;
  platform::run_without_terminal(printer, [&] {
    const DataFileCode named = program.data_file(argument);
    run = restore_version(*named.file, named.code, version);
    return run.status;
  });
  return with_errors(program, err, run);
}

OptionOutput run_option(const std::vector<std::string>& arguments,
                        const CommandLineProgram& program, std::FILE* err) {
  const std::string& typed = arguments[0];
  const std::string option = typed == "-h" ? "--help" : typed == "-V" ? "--version" : typed;
  if (option == "--help" && arguments.size() == 1) return {check_clean, std::string(program.help)};
  if (option == "--version" && arguments.size() == 1) {
    return {check_clean, std::string(program.name) + " " + VEK_SETUP_VERSION + "\n"};
  }
  if (option == "--check" || option == "--report") {
    // An empty argument names no file: the programs would ask for a code.
    if (arguments.size() != 2 || arguments[1].empty()) {
      return refuse(program, err, option + " takes one " + std::string(program.code_name));
    }
    return option == "--check" ? run_check(program, arguments[1], err)
                               : run_report(program, arguments[1], err);
  }
  if (option == "--history") {
    if (arguments.size() != 2 || arguments[1].empty()) {
      return refuse(program, err, "--history takes one " + std::string(program.code_name));
    }
    return run_history(program, arguments[1], err);
  }
  if (option == "--restore") {
    if (arguments.size() != 3 || arguments[1].empty()) {
      return refuse(program, err,
                    "--restore takes one " + std::string(program.code_name) + " and a version");
    }
    return run_restore(program, arguments[1], arguments[2], err);
  }
  if (option == "--help" || option == "--version") {
    return refuse(program, err, typed + " takes no arguments");
  }
  return refuse(program, err, "unknown option " + quoted_bytes(typed));
}

}  // namespace

bool is_option_form(const std::vector<std::string>& arguments) {
  // The emptiness test must come first, as arguments[0] does not exist in an empty list. A bare
  // "--" also counts as an option and ends up refused as unknown.
  return !arguments.empty() &&
         (arguments[0].starts_with("--") || arguments[0] == "-h" || arguments[0] == "-V");
}

int run_option_form(const std::vector<std::string>& arguments, const CommandLineProgram& program,
                    std::FILE* out, std::FILE* err) {
  const OptionOutput output = run_option(arguments, program, err);
  // The option's own status counts only once its text is written and flushed; otherwise even a
  // clean check returns 2.
  if (platform::write_and_flush(out, output.text)) return output.status;
  platform::report_output_failure(program.name, errno, err);
  return check_unreadable;
}

bool needs_terminal(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2;
}

int run_command_line(const std::vector<std::string>& arguments, const CommandLineProgram& program,
                     ProgramRunner run_program, const std::function<int()>& interactive) {
  // Options are tested first because "--check AA" has two arguments, and needs_terminal would ask
  // for a terminal for it.
  if (is_option_form(arguments)) return run_option_form(arguments, program, stdout, stderr);
  return run_program(program.name, needs_terminal(arguments), interactive);
}

}  // namespace console
