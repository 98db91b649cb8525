// The terminal's signals and its restore: the handlers, the self-pipe they
// write to, the output they let go, and the state they share with the session.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "platform/pc/deadline.h"

namespace platform {

// What the backend does with a signal it handles.
enum class SignalRole {
  ending,  // ends the program through the orderly exit at its next wait: 128 + the signal
  job,     // resize, stop, continue
  fatal,   // the process may be in an unknown state: restore the terminal at once, re-raise
};

// Signals whose default action ends the program and that can wait for its next
// wait, the real-time signals among them. With the fatal ones below they are
// every signal that would end the program but SIGKILL, which cannot be caught,
// and SIGPIPE and SIGXFSZ, which the program runner ignores so that the failing
// write reports the error.
constexpr int ending_signals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int job_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};
// Signals of a fault, or of a limit that is past: the program cannot be
// trusted to reach its next wait.
constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGILL,  SIGXCPU, SIGTRAP, SIGSYS};

// The backend's program-wide state: what the signal handlers need, set up
// before they are installed, and what they replaced.
struct TerminalState {
  int pipe_read = -1;             // next_key and pause poll this end
  int pipe_write = -1;            // the handlers write the signal number into this end
  termios saved_termios{};        // the terminal's modes as the program found them
  std::array<char, 256> reset{};  // attributes, cursor and main screen back, for a crash
  std::size_t reset_length = 0;
  std::array<struct sigaction, NSIG> original{};  // dispositions we replaced, by signal number
  bool open = false;                              // a session owns the terminal
  // Output. Curses and our own sequences go to a descriptor of their own (a
  // duplicate of standard output), so that a write a stalled terminal holds
  // can be let go: a termination signal then puts /dev/null in its place, the
  // write (restarted) ends, and the program goes on to its orderly exit. The
  // restore is written through a non-blocking descriptor of the terminal, as
  // far as the terminal takes it.
  int output = -1;                           // what curses writes to
  int null_output = -1;                      // /dev/null, put in place of `output`
  int restore_output = -1;                   // the terminal, non-blocking; -1 for none
  volatile std::sig_atomic_t writing = 0;    // a write to `output` may be under way (depth)
  volatile std::sig_atomic_t let_go = 0;     // `output` is /dev/null now
  volatile std::sig_atomic_t signalled = 0;  // a termination signal ends the program
};

extern TerminalState terminal_state;

// Marks a stretch in which the program may write to the terminal.
class TerminalWrite {
 public:
  // Only the program changes the depth; a handler only reads it.
  TerminalWrite() { terminal_state.writing = terminal_state.writing + 1; }
  ~TerminalWrite() { terminal_state.writing = terminal_state.writing - 1; }
  TerminalWrite(const TerminalWrite&) = delete;
  TerminalWrite& operator=(const TerminalWrite&) = delete;
};

template <typename Action>
void for_each_handled_signal(Action action) {
  for (const int number : ending_signals) action(number, SignalRole::ending);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) action(number, SignalRole::ending);
  for (const int number : job_signals) action(number, SignalRole::job);
  for (const int number : fatal_signals) action(number, SignalRole::fatal);
}

// What the session and the backend call: writes to the terminal, the output
// let go, the handlers installed, the reset after a signal.
void write_terminal(std::string_view bytes);
void let_output_go();
void install_handlers();
void write_reset_without_waiting_long();

}  // namespace platform
