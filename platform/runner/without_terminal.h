// Running a program's body on a backend given to it, and the runs that need
// no terminal (the options that only write to standard output); none of this
// opens the terminal, so the libraries and the tests can use it.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "platform/pc/backend.h"
#include "platform/printer/printer.h"

namespace platform {

// The status of a run whose standard output could not be written.
inline constexpr int exit_output_failed = 2;

// Runs the body on the backend with the printer: the exit status it returns,
// or that of a ProgramExit thrown from a wait (lost terminal, termination
// signal).
int run_body(Backend& backend, PrinterPort* printer, const std::function<int()>& body);

// Runs a body that needs no terminal and prints to the given printer: no
// screen is shown, no key is typed, the clock is the system's. Returns the
// body's exit status, or that of a wait for a key, which ends it.
int run_without_terminal(PrinterPort& printer, const std::function<int()>& body);

// Writes the text to out and flushes it; false when it was not all written,
// with errno saying why. Output that was not written is an error.
bool write_and_flush(std::FILE* out, std::string_view text);

// Says on err, as the program, that standard output could not be written.
void report_output_failure(std::string_view program_name, int error, std::FILE* err);

}  // namespace platform
