// The printer's stand-ins: a device written without blocking, a file
// appended to, a spooler command handed each whole job.
#include "platform/printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/write_all.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds device_timeout{5000};
constexpr std::chrono::milliseconds spooler_timeout{30000};
// How long a device that refused a byte after poll() called it writable is
// left before the next try: the parallel-port driver answers every poll at
// once, busy or not.
constexpr std::chrono::milliseconds busy_retry{20};

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool has_command(std::string_view search_path, std::string_view name) {
  while (!search_path.empty()) {
    const std::size_t colon = search_path.find(':');
    const std::string_view folder = search_path.substr(0, colon);
    if (!folder.empty() && is_executable_file(std::string(folder) + "/" + std::string(name))) {
      return true;
    }
    if (colon == std::string_view::npos) break;
    search_path.remove_prefix(colon + 1);
  }
  return false;
}

// Character devices and FIFOs take bytes as they come; other paths are files.
bool is_stream_device(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

// Waits for the command's exit by the deadline; a command still running then
// is killed with its process group. True for a clean exit with status 0.
bool wait_for_exit(pid_t pid, Clock::time_point deadline, bool kill_now) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (!kill_now && pidfd >= 0) {
    pollfd exited{pidfd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&exited, 1, milliseconds_left(deadline));
    } while (ready < 0 && errno == EINTR);
    kill_now = ready == 0;
  }
  if (pidfd >= 0) close(pidfd);
  if (kill_now) kill(-pid, SIGKILL);
  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  return !kill_now && reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the command through /bin/sh with the job on its standard input, in a
// process group of its own so that a hung spooler can be ended whole. Signals
// the program ignores (SIGPIPE among them) are set back to their defaults.
bool run_spooler(const std::string& command, std::string_view job,
                 std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal_number :
       {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) {
    sigaddset(&defaults, signal_number);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  posix_spawnattr_setsigmask(&attributes, &unblocked);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::string shell = "sh";
  std::string option = "-c";
  std::string text = command;
  char* arguments[] = {shell.data(), option.data(), text.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(input[0]);
  if (spawned != 0) {
    close(input[1]);
    return false;
  }
  fcntl(input[1], F_SETFL, O_NONBLOCK);
  const bool written = write_all(input[1], job, ::write, deadline);
  close(input[1]);
  return wait_for_exit(pid, deadline, !written);
}

}  // namespace

PrinterChoice choose_printer(std::optional<std::string_view> setting, std::string_view search_path,
                             const std::string& default_device) {
  using Kind = PrinterChoice::Kind;
  if (setting && !setting->empty()) {
    if (setting->front() == '|') {
      const std::string command(setting->substr(1));
      // A blank command would take every job and print none of them.
      if (command.find_first_not_of(" \t") == std::string::npos) return {};
      return {Kind::spooler, command};
    }
    const std::string path(*setting);
    return {is_stream_device(path) ? Kind::device : Kind::file, path};
  }
  if (has_command(search_path, "lp")) return {Kind::spooler, "lp"};
  struct stat info {};
  if (stat(default_device.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
    return {Kind::device, default_device};
  }
  return {};
}

std::unique_ptr<PrinterPort> open_printer(const PrinterChoice& choice) {
  switch (choice.kind) {
    case PrinterChoice::Kind::device:
      return std::make_unique<DevicePrinter>(choice.target, device_timeout);
    case PrinterChoice::Kind::file:
      return std::make_unique<FilePrinter>(choice.target);
    case PrinterChoice::Kind::spooler:
      return std::make_unique<SpoolerPrinter>(choice.target, spooler_timeout);
    case PrinterChoice::Kind::none:
      break;
  }
  return nullptr;
}

std::uint8_t pc_status_from_lp_status(int lp_status) {
  const int kept = lp_status & (LP_PBUSY | LP_POUTPA | LP_PSELECD);
  const int error = (lp_status & LP_PERRORP) ? 0 : printer_io_error;
  const int acknowledge = (lp_status & LP_PACK) ? 0 : printer_acknowledge;
  return static_cast<std::uint8_t>(kept | error | acknowledge);
}

PathPrinter::PathPrinter(std::string path, int open_flags)
    : path_(std::move(path)), open_flags_(open_flags) {}

PathPrinter::~PathPrinter() {
  close_path();
}

bool PathPrinter::open_path() {
  while (fd_ < 0) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | open_flags_, 0666);
    if (fd_ < 0 && errno != EINTR) return false;
  }
  return true;
}

void PathPrinter::begin_job() {
  open_path();
}

std::uint8_t PathPrinter::end_job() {
  close_path();
  return printer_ready;
}

void PathPrinter::close_path() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// O_NONBLOCK also lets the parallel-port driver open a printer that is off
// line or out of paper, so that its status can be read.
DevicePrinter::DevicePrinter(std::string path, std::chrono::milliseconds timeout)
    : PathPrinter(std::move(path), O_NONBLOCK), timeout_(timeout) {}

std::uint8_t DevicePrinter::status() {
  if (!open_path()) return printer_io_error;
  int lp_status = 0;
  if (ioctl(fd(), LPGETSTATUS, &lp_status) == 0) return pc_status_from_lp_status(lp_status);
  // A device without a printer status (a FIFO, a serial line) shows its
  // trouble when it is written.
  if (errno == ENOTTY || errno == EINVAL) return printer_ready;
  // Unplugged: the next try opens the device afresh.
  close_path();
  return printer_io_error;
}

std::uint8_t DevicePrinter::send(std::uint8_t byte) {
  if (!open_path()) return printer_io_error;
  const Clock::time_point deadline = Clock::now() + timeout_;
  bool poll_said_writable = false;
  for (;;) {
    const ssize_t written = write(fd(), &byte, 1);
    if (written == 1) return printer_ready;
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      close_path();
      return printer_io_error;
    }
    const int left = milliseconds_left(deadline);
    // Not selected: the byte was not taken and must be sent again.
    if (left == 0) return printer_timeout;
    if (poll_said_writable) {
      std::this_thread::sleep_for(std::min(std::chrono::milliseconds{left}, busy_retry));
      continue;
    }
    pollfd writable{fd(), POLLOUT, 0};
    poll_said_writable = poll(&writable, 1, left) > 0;
  }
}

FilePrinter::FilePrinter(std::string path) : PathPrinter(std::move(path), O_APPEND | O_CREAT) {}

std::uint8_t FilePrinter::status() {
  return open_path() ? printer_ready : printer_io_error;
}

std::uint8_t FilePrinter::send(std::uint8_t byte) {
  if (!open_path()) return printer_io_error;
  ssize_t written;
  do {
    written = write(fd(), &byte, 1);
  } while (written < 0 && errno == EINTR);
  if (written == 1) return printer_ready;
  // A full disk or the file-size limit: the operator may make room and retry.
  close_path();
  return printer_io_error;
}

SpoolerPrinter::SpoolerPrinter(std::string command, std::chrono::milliseconds timeout)
    : command_(std::move(command)), timeout_(timeout) {}

void SpoolerPrinter::begin_job() {
  job_.clear();
}

std::uint8_t SpoolerPrinter::status() {
  return printer_ready;
}

std::uint8_t SpoolerPrinter::send(std::uint8_t byte) {
  job_ += static_cast<char>(byte);
  return printer_ready;
}

std::uint8_t SpoolerPrinter::end_job() {
  // A report stopped before its first byte is no job.
  if (job_.empty()) return printer_ready;
  if (!run_spooler(command_, job_, timeout_)) return printer_io_error;
  job_.clear();
  return printer_ready;
}

}  // namespace platform
