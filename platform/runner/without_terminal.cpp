// Runs of a program's body on a given backend, and without a terminal.
#include "platform/runner/without_terminal.h"

#include <cstring>
#include <string>

#include "platform/pc/pc.h"
#include "platform/runner/output_backend.h"

namespace platform {

int run_body(Backend& backend, PrinterPort* printer, const std::function<int()>& body) {
  reset_pc(&backend);
  pc.printer = printer;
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

int run_without_terminal(PrinterPort& printer, const std::function<int()>& body) {
  OutputBackend output;
  return run_body(output, &printer, body);
}

bool write_and_flush(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

void report_output_failure(std::string_view program_name, int error, std::FILE* err) {
  const std::string message = std::string(program_name) +
                              ": cannot write to standard output: " + std::strerror(error) + "\n";
  std::fwrite(message.data(), 1, message.size(), err);
}

}  // namespace platform
