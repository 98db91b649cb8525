// The signal handlers, the self-pipe, the output let go and the restore.
#include "platform/terminal/signals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/pc/crash_cleanup.h"
#include "platform/pc/write_all.h"

namespace platform {

TerminalState terminal_state;

void write_terminal(std::string_view bytes) {
  const TerminalWrite writing;
  write_all(terminal_state.output, bytes);
}

// Async-signal-safe: the output goes to /dev/null from now on.
void let_output_go() {
  if (terminal_state.let_go || terminal_state.output < 0) return;
  dup2(terminal_state.null_output, terminal_state.output);
  terminal_state.let_go = 1;
}

namespace {

void forward_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  if (write(terminal_state.pipe_write, &byte, 1) < 0) {
    // A full pipe already holds enough to wake the loop.
  }
  const bool ends =
      signal_number != SIGWINCH && signal_number != SIGTSTP && signal_number != SIGCONT;
  if (ends) {
    terminal_state.signalled = 1;
    // A terminal that does not read would hold the write, and the program
    // with it, for as long as it likes.
    if (terminal_state.writing) let_output_go();
  }
  errno = saved_errno;
}

// The prebuilt reset, through the non-blocking descriptor where there is one.
void write_reset() {
  const int fd = terminal_state.restore_output >= 0 ? terminal_state.restore_output : STDOUT_FILENO;
  if (write(fd, terminal_state.reset.data(), terminal_state.reset_length) < 0) {
    // Nothing more can be done for the terminal.
  }
}

// Only async-signal-safe calls: the process is in an unknown state.
void restore_and_reraise(int signal_number) {
  run_crash_cleanups();
  let_output_go();
  write_reset();
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal_state.saved_termios);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  std::raise(signal_number);
}

}  // namespace

// Installed before newterm, which then leaves every signal to us. A signal
// that was ignored when the program started (nohup, a background job) would
// not have ended it, and stays ignored.
void install_handlers() {
  for_each_handled_signal([](int number, SignalRole role) {
    const struct sigaction& original = terminal_state.original[number];
    if (role != SignalRole::job && (original.sa_flags & SA_SIGINFO) == 0 &&
        original.sa_handler == SIG_IGN) {
      sigaction(number, &original, nullptr);
      return;
    }
    struct sigaction action {};
    action.sa_handler = role == SignalRole::fatal ? restore_and_reraise : forward_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = role == SignalRole::fatal ? 0 : SA_RESTART;
    sigaction(number, &action, nullptr);
  });
}

// The reset for a program that a signal ends: written as far as the terminal
// takes it within a moment, since the terminal may be what stopped. What it
// has not taken by then a child of ours writes once it reads again, so the
// program ends now and the terminal is still handed back.
void write_reset_without_waiting_long() {
  constexpr std::chrono::milliseconds patience{100};
  if (terminal_state.restore_output < 0) {
    write_reset();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string_view rest{terminal_state.reset.data(), terminal_state.reset_length};
  while (!rest.empty()) {
    const ssize_t written = write(terminal_state.restore_output, rest.data(), rest.size());
    if (written > 0) {
      rest.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd out{terminal_state.restore_output, POLLOUT, 0};
    const int wait = milliseconds_until(deadline);
    if (wait == 0 || poll(&out, 1, wait) == 0) break;
  }
  if (rest.empty() || fork() != 0) return;
  // The child: a blocking write, which ends when the terminal takes the bytes
  // or goes away. It keeps nothing of the program's open but the terminal.
  closefrom(STDERR_FILENO + 1);
  write_all(STDOUT_FILENO, rest);
  _exit(0);
}

}  // namespace platform
