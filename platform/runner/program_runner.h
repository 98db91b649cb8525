// Runs a program's body on the real terminal, or without one when the run
// only writes to standard output, and turns every way out into an exit status.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "platform/runner/without_terminal.h"

namespace platform {

// The body returns the exit status; a ProgramExit thrown from a wait (lost
// terminal, termination signal) gives its own. The terminal is handed back as
// it was before any text for standard output is written.
int run_program(std::string_view program_name, bool needs_terminal,
                const std::function<int()>& body);

}  // namespace platform
