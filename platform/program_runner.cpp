// Start-up and shut-down around a program's body.
#include "platform/program_runner.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/output_backend.h"
#include "platform/pc.h"
#include "platform/printer.h"
#include "platform/terminal_backend.h"

namespace platform {

namespace {

int run_body(Backend& backend, const std::function<int()>& body) {
  reset_pc(&backend);
  int status = 1;
  try {
    status = body();
    // The last screen, cleared by the exit path, is what a terminal without an
    // alternate screen keeps once it is handed back.
    backend.present(pc.video);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  reset_pc(nullptr);
  return status;
}

}  // namespace

int run_program(std::string_view program_name, bool needs_terminal,
                const std::function<int()>& body) {
  if (!needs_terminal) {
    OutputBackend output;
    return run_body(output, body);
  }
  const std::string name(program_name);
  if (!standard_streams_are_terminals()) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", name.c_str());
    return 1;
  }
  std::string error;
  std::unique_ptr<TerminalBackend> terminal = TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 1;
  }
  const int status = run_body(*terminal, body);
  terminal.reset();  // restores the terminal, then writes the program's output
  return status;
}

}  // namespace platform
