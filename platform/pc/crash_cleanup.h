// What a fatal signal must undo before the process ends: each part of the
// program that leaves something behind in a crash (a save's temporary file)
// registers how to undo it, and the terminal's fatal-signal handler runs them
// all without knowing what they are.
#pragma once

namespace platform {

// Runs in a signal handler, so it makes only async-signal-safe calls.
using CrashCleanup = void (*)();

// Registers a cleanup; one already registered is not added again.
void register_crash_cleanup(CrashCleanup cleanup);
// Async-signal-safe: runs every cleanup registered, in order.
void run_crash_cleanups();

}  // namespace platform
