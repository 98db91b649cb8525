// The printer's stand-ins: a device written without blocking, a file
// appended to, a spooler command handed each whole job.
#include "platform/printer/printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/pc/descriptor.h"
#include "platform/pc/pc.h"
#include "platform/pc/write_all.h"

extern char** environ;

namespace platform {

namespace {

using Clock = Wait::Clock;

constexpr std::chrono::milliseconds device_timeout{5000};
constexpr std::chrono::milliseconds spooler_timeout{30000};
// How long a device that refused a byte after poll() called it writable is
// left before the next try: the parallel-port driver answers every poll at
// once, busy or not.
constexpr std::chrono::milliseconds busy_retry{20};
// A job that has taken longer than this shows the screen while it waits, with
// the status line saying that it prints and that Esc stops it.
constexpr std::chrono::milliseconds notice_after{500};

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

// The spooler command's process, the leader of a process group of its own.
// However the job ends (done, Esc, the time-out, the program's own end), the
// whole group is ended with it, so that no background child of the command
// outlives its job; the command is reaped only after that, so that its
// process group cannot meanwhile be another's.
class SpoolerProcess {
 public:
  explicit SpoolerProcess(pid_t pid)
      : pid_(pid), pidfd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  ~SpoolerProcess() { end(); }
  SpoolerProcess(const SpoolerProcess&) = delete;
  SpoolerProcess& operator=(const SpoolerProcess&) = delete;

  // Readable once the command has exited; invalid on kernels without pidfds.
  int pidfd() const { return pidfd_.get(); }
  bool exited() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  // Ends the group and reaps the command: true when it had exited with status 0.
  bool end() {
    if (pid_ <= 0) return false;
    kill(-pid_, SIGKILL);
    int status = 0;
    pid_t reaped;
    do {
      reaped = waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    const bool succeeded = reaped == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return succeeded;
  }

 private:
  pid_t pid_;
  OwnedDescriptor pidfd_;
};

// Waits for the command's exit by the deadline, the keyboard and the signals
// watched; false when the deadline passed first or the operator pressed Esc.
bool wait_for_exit(const SpoolerProcess& process, Clock::time_point deadline,
                   Clock::time_point show_from) {
  Wait wait;
  wait.fd = process.pidfd();
  wait.events = POLLIN;
  wait.esc_stops = true;
  wait.show_from = show_from;
  for (;;) {
    if (process.exited()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // Without a pidfd the exit is looked for at short steps.
    wait.deadline = wait.fd >= 0 ? deadline : std::min(now + busy_retry, deadline);
    if (wait_for(wait) == WaitEnd::esc) return false;
  }
}

// Runs the command through /bin/sh with the job on its standard input, in a
// process group of its own. Signals the program ignores (SIGPIPE among them)
// are set back to their defaults. The input is a file in memory rather than a
// pipe: the command and whatever it starts share its offset, which tells at
// the end whether every byte was read; a pipe's buffer takes a small job
// whole from a command that then reads ten bytes, or none.
bool run_spooler(const std::string& command, std::string_view job, Clock::time_point deadline,
                 Clock::time_point show_from) {
  const OwnedDescriptor input(memfd_create("print job", MFD_CLOEXEC));
  if (!input.valid() || !write_all(input.get(), job) || lseek(input.get(), 0, SEEK_SET) != 0) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO);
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
  if (spawned != 0) return false;
  SpoolerProcess process(pid);
  const bool exited = wait_for_exit(process, deadline, show_from);
  const bool succeeded = process.end();
  return exited && succeeded && lseek(input.get(), 0, SEEK_CUR) == static_cast<off_t>(job.size());
}

// The program's own terminal is no printer: the report would be written over
// the screen, and the questions after it would stand in the middle of its
// text. It is the terminal of a standard stream, or the controlling terminal
// under any name (/dev/tty among them), which alone tells its session.
bool is_own_terminal(int fd) {
  struct stat device {};
  if (isatty(fd) == 0 || fstat(fd, &device) != 0) return false;
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info {};
    if (fstat(standard, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device.st_rdev) {
      return true;
    }
  }
  return tcgetsid(fd) >= 0;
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

void DevicePrinter::begin_job() {
  job_started_ = Clock::now();
  PathPrinter::begin_job();
}

bool DevicePrinter::open_device() {
  if (!open_path()) return false;
  if (!is_own_terminal(fd())) return true;
  close_path();
  return false;
}

std::uint8_t DevicePrinter::status() {
  if (!open_device()) return printer_io_error;
  int lp_status = 0;
  if (ioctl(fd(), LPGETSTATUS, &lp_status) == 0) return pc_status_from_lp_status(lp_status);
  // A device without a printer status (a FIFO, a serial line) shows its
  // trouble when it is written.
  if (errno == ENOTTY || errno == EINVAL) return printer_ready;
  // Unplugged: the next try opens the device afresh.
  close_path();
  return printer_io_error;
}

PrinterSent DevicePrinter::send(std::string_view bytes) {
  if (!open_device()) return {0, printer_io_error};
  std::size_t taken = 0;
  Clock::time_point deadline = Clock::now() + timeout_;
  bool poll_said_writable = false;
  Wait wait;
  wait.esc_stops = true;
  wait.show_from = job_started_ + notice_after;
  for (;;) {
    const ssize_t written = write(fd(), bytes.data() + taken, bytes.size() - taken);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
      // A printer that takes bytes is working: the time-out counts from its last.
      deadline = Clock::now() + timeout_;
      poll_said_writable = false;
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      close_path();
      return {taken, printer_io_error};
    }
    if (taken == bytes.size()) return {taken, printer_ready};
    const Clock::time_point now = Clock::now();
    // Not selected: the byte was not taken and must be sent again.
    if (now >= deadline) return {taken, printer_timeout};
    // Also after a part was taken, so that the keyboard is heard between parts.
    wait.fd = poll_said_writable ? -1 : fd();
    wait.events = POLLOUT;
    wait.deadline = poll_said_writable ? std::min(now + busy_retry, deadline) : deadline;
    const WaitEnd end = wait_for(wait);
    // The Esc waits in the keyboard buffer: the report stops at this byte.
    if (end == WaitEnd::esc) return {taken, printer_timeout};
    poll_said_writable = poll_said_writable || end == WaitEnd::ready;
  }
}

FilePrinter::FilePrinter(std::string path) : PathPrinter(std::move(path), O_APPEND | O_CREAT) {}

std::uint8_t FilePrinter::status() {
  return open_path() ? printer_ready : printer_io_error;
}

PrinterSent FilePrinter::send(std::string_view bytes) {
  if (!open_path()) return {0, printer_io_error};
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t written = write(fd(), bytes.data() + taken, bytes.size() - taken);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      // A full disk or the file-size limit: the operator may make room and retry.
      close_path();
      return {taken, printer_io_error};
    }
  }
  return {taken, printer_ready};
}

SpoolerPrinter::SpoolerPrinter(std::string command, std::chrono::milliseconds timeout)
    : command_(std::move(command)), timeout_(timeout) {}

void SpoolerPrinter::begin_job() {
  job_.clear();
  job_started_ = Clock::now();
}

std::uint8_t SpoolerPrinter::status() {
  return printer_ready;
}

PrinterSent SpoolerPrinter::send(std::string_view bytes) {
  job_ += bytes;
  return {bytes.size(), printer_ready};
}

std::uint8_t SpoolerPrinter::end_job() {
  // A report stopped before its first byte is no job.
  if (job_.empty()) return printer_ready;
  if (!run_spooler(command_, job_, Clock::now() + timeout_, job_started_ + notice_after)) {
    return printer_io_error;
  }
  job_.clear();
  return printer_ready;
}

}  // namespace platform
