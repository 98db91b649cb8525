// Start-up and shut-down around a program's body.
#include "platform/runner/program_runner.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/files/save_names.h"
#include "platform/pc/cp437.h"
#include "platform/pc/crash_cleanup.h"
#include "platform/pc/pc.h"
#include "platform/printer/printer.h"
#include "platform/printer/printer_ports.h"
#include "platform/runner/output_backend.h"
#include "platform/runner/without_terminal.h"
#include "platform/terminal/terminal.h"

namespace platform {

namespace {

// SIGPIPE and SIGXFSZ ignored while the program runs: a write to a closed pipe
// or beyond the file-size limit (ulimit -f) then fails with EPIPE or EFBIG and
// is reported like any failed write, instead of ending the program with its
// edits lost and the terminal left raw.
class WriteSignalsIgnored {
 public:
  WriteSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &pipe_);
    sigaction(SIGXFSZ, &ignore, &file_size_);
  }
  ~WriteSignalsIgnored() {
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGXFSZ, &file_size_, nullptr);
  }
  WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
  WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

 private:
  struct sigaction pipe_ {};  // the dispositions found at start
  struct sigaction file_size_ {};
};

// The printer stand-in named by VEK_PRINTER, chosen once for the whole run.
std::unique_ptr<PrinterPort> open_chosen_printer() {
  const char* setting = std::getenv("VEK_PRINTER");
  const char* search_path = std::getenv("PATH");
  return open_printer(
      choose_printer(setting ? std::optional<std::string_view>(setting) : std::nullopt,
                     search_path ? search_path : "", "/dev/lp0"));
}

}  // namespace

int run_program(std::string_view program_name, bool needs_terminal,
                const std::function<int()>& body) {
  const WriteSignalsIgnored write_signals_ignored;
  // A save that a fatal signal cuts short leaves none of the names it made.
  register_crash_cleanup(remove_save_names);
  const std::unique_ptr<PrinterPort> printer = open_chosen_printer();
  if (!needs_terminal) {
    OutputBackend output;
    const int status = run_body(output, printer.get(), body);
    if (output.write_error() == 0) return status;
    report_output_failure(program_name, output.write_error(), stderr);
    return exit_output_failed;
  }
  const std::string name(program_name);
  if (!standard_streams_are_terminals()) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", name.c_str());
    return 1;
  }
  std::string error;
  std::unique_ptr<TerminalBackend> terminal = TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), escape_control_bytes(error).c_str());
    return 1;
  }
  const int status = run_body(*terminal, printer.get(), body);
  terminal.reset();  // restores the terminal, then writes the program's output
  return status;
}

}  // namespace platform
