// The command-line options both programs take besides their interactive
// form: --help (-h), --version (-V), --check CODE, --report CODE, --history
// CODE and --restore CODE VERSION, each run without a terminal.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_file.h"
#include "console/file_check.h"

namespace console {

// A data file read into the form's values for --report.
struct LoadedFile {
  std::string path;  // as the program would open it
  bool read = false;
  std::string problem;  // why it was not read
};

// The data file a code names, for --history and --restore.
struct DataFileCode {
  const DataFileDescription* file = nullptr;
  std::string code;
};

struct CommandLineProgram {
  std::string_view name;       // as typed at the shell: "vekinstl"
  std::string_view help;       // the text of --help
  std::string_view code_name;  // what --check and --report take: "AA"
  FileCheck (*check)(std::string_view code);
  // Resets the program and reads the file the code names into the form's
  // values, as the program holds them on its screens before any edit.
  LoadedFile (*load)(std::string_view code);
  // Resets the program, so that its records name it and its fields, and
  // gives the data file the argument names.
  DataFileCode (*data_file)(std::string_view argument);
};

// Exit statuses of --check; --report has the first and the last.
inline constexpr int check_clean = 0;
inline constexpr int check_findings = 1;
// Also for a command line the options do not take, and for standard output
// that could not be written.
inline constexpr int check_unreadable = 2;

// True when the command line is one of the options: its first argument starts
// with "--", or is -h or -V. Any other command line is the interactive one.
bool is_option_form(const std::vector<std::string>& arguments);

// Runs the option form, writing to out and err; returns the exit status.
int run_option_form(const std::vector<std::string>& arguments, const CommandLineProgram& program,
                    std::FILE* out, std::FILE* err);

// False when the interactive form only writes its usage line (fewer than two
// arguments), which needs no terminal.
bool needs_terminal(const std::vector<std::string>& arguments);

// What runs the interactive body: platform::run_program, which opens the
// terminal. The programs hand it over, so that the console links no terminal.
using ProgramRunner = int (*)(std::string_view program_name, bool needs_terminal,
                              const std::function<int()>& body);

// The whole program: the option form on standard output and standard error,
// or else the interactive body, run by run_program on the terminal when it
// needs one. Returns the exit status.
int run_command_line(const std::vector<std::string>& arguments, const CommandLineProgram& program,
                     ProgramRunner run_program, const std::function<int()>& interactive);

}  // namespace console
