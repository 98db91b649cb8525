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
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/descriptor.h"
#include "platform/pc/pc.h"
#include "platform/pc/system_log.h"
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
// How long the spooler may take to say what its default queue is.
constexpr std::chrono::milliseconds queue_query_timeout{10000};
// How much of a command's output is kept: any message, and a queue's options.
constexpr off_t kept_output_limit = 64 * 1024;

enum class CommandEnd { not_started, exited, timed_out, stopped };

// How a command run for the printer ended.
struct CommandRun {
  CommandEnd end = CommandEnd::not_started;
  int status = 0;              // the wait status, once it exited
  std::size_t input_read = 0;  // bytes of its standard input it read
  std::string kept;            // what it wrote on the stream kept
};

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
  // Ends the group and reaps the command: its wait status.
  std::optional<int> end() {
    if (pid_ <= 0) return std::nullopt;
    kill(-pid_, SIGKILL);
    int status = 0;
    pid_t reaped;
    do {
      reaped = waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    const bool ours = reaped == pid_;
    pid_ = -1;
    return ours ? std::optional<int>(status) : std::nullopt;
  }

 private:
  pid_t pid_;
  OwnedDescriptor pidfd_;
};

// Waits for the command's exit by the deadline, the keyboard and the signals
// watched.
CommandEnd wait_for_exit(const SpoolerProcess& process, Clock::time_point deadline,
                         Clock::time_point show_from) {
  Wait wait;
  wait.fd = process.pidfd();
  wait.events = POLLIN;
  wait.esc_stops = true;
  wait.show_from = show_from;
  for (;;) {
    if (process.exited()) return CommandEnd::exited;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return CommandEnd::timed_out;
    // Without a pidfd the exit is looked for at short steps.
    wait.deadline = wait.fd >= 0 ? deadline : std::min(now + busy_retry, deadline);
    if (wait_for(wait) == WaitEnd::esc) return CommandEnd::stopped;
  }
}

// A file in memory that takes at most kept_output_limit bytes, for what a
// command writes: a command that writes without end fills no memory, its
// writes past the limit failing.
OwnedDescriptor output_file() {
  OwnedDescriptor file(memfd_create("printer output", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file.valid() || ftruncate(file.get(), kept_output_limit) != 0 ||
      fcntl(file.get(), F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    return OwnedDescriptor();
  }
  return file;
}

// What the command wrote: the file's offset, which the command shared, says
// how far.
std::string written_to(const OwnedDescriptor& file) {
  const off_t length = file.valid() ? lseek(file.get(), 0, SEEK_CUR) : 0;
  std::string text(static_cast<std::size_t>(std::max<off_t>(length, 0)), '\0');
  const ssize_t got = text.empty() ? 0 : pread(file.get(), text.data(), text.size(), 0);
  text.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return text;
}

// Runs the command (arguments[0] looked up on PATH) in a process group of its
// own, with the input on its standard input and the kept stream (standard
// output or standard error) kept, the other sent to /dev/null. Signals the
// program ignores (SIGPIPE among them) are set back to their defaults. The
// input is a file in memory rather than a pipe: the command and whatever it
// starts share its offset, which tells at the end whether every byte was
// read; a pipe's buffer takes a small job whole from a command that then
// reads ten bytes, or none.
CommandRun run_command(const std::vector<std::string>& arguments, std::string_view input,
                       int kept_stream, Clock::time_point deadline, Clock::time_point show_from) {
  CommandRun run;
  const OwnedDescriptor input_file(memfd_create("print job", MFD_CLOEXEC));
  const OwnedDescriptor kept = output_file();
  if (!input_file.valid() || !kept.valid() || !write_all(input_file.get(), input) ||
      lseek(input_file.get(), 0, SEEK_SET) != 0) {
    return run;
  }
  const int other_stream = kept_stream == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_file.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, kept.get(), kept_stream);
  posix_spawn_file_actions_addopen(&actions, other_stream, "/dev/null", O_WRONLY, 0);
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
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return run;
  SpoolerProcess process(pid);
  run.end = wait_for_exit(process, deadline, show_from);
  const std::optional<int> status = process.end();
  // A command nobody could reap has told nothing: it ran as if it never started.
  if (run.end == CommandEnd::exited && !status) run.end = CommandEnd::not_started;
  run.status = status.value_or(0);
  run.input_read =
      static_cast<std::size_t>(std::max<off_t>(lseek(input_file.get(), 0, SEEK_CUR), 0));
  run.kept = written_to(kept);
  return run;
}

// What went wrong with a job the command did not take, for the operator.
std::string spooler_failure_words(const CommandRun& run, std::size_t job_size,
                                  std::chrono::milliseconds timeout) {
  switch (run.end) {
    case CommandEnd::not_started:
      return "could not be started";
    case CommandEnd::timed_out:
      return "took over " + (timeout.count() % 1000 == 0
                                 ? std::to_string(timeout.count() / 1000) + " seconds"
                                 : std::to_string(timeout.count()) + " ms");
    case CommandEnd::exited:
    case CommandEnd::stopped:
      break;
  }
  if (WIFSIGNALED(run.status)) return "was ended by signal " + std::to_string(WTERMSIG(run.status));
  if (WEXITSTATUS(run.status) != 0) {
    return "exited with status " + std::to_string(WEXITSTATUS(run.status));
  }
  return "read " + std::to_string(run.input_read) + " of " + std::to_string(job_size) + " bytes";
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
  using Encoding = PrinterChoice::Encoding;
  if (setting && !setting->empty()) {
    Encoding encoding = Encoding::pc_bytes;
    std::string_view rest = *setting;
    if (rest.starts_with("text|")) {
      encoding = Encoding::text;
      rest.remove_prefix(4);
    } else if (rest.starts_with("raw|")) {
      rest.remove_prefix(3);
    }
    if (rest.front() == '|') {
      const std::string command(rest.substr(1));
      // A blank command would take every job and print none of them.
      if (command.find_first_not_of(" \t") == std::string::npos) return {};
      return {Kind::spooler, command, encoding};
    }
    const std::string path(*setting);
    return {is_stream_device(path) ? Kind::device : Kind::file, path};
  }
  if (has_command(search_path, "lp")) return {Kind::spooler, "lp", Encoding::as_queue_takes};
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
      return std::make_unique<SpoolerPrinter>(choice.target, spooler_timeout, choice.encoding);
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

namespace {

// One option of lpoptions' output, "name=value" or "name" alone, the options
// parted by blanks; a value that holds blanks or quotes is quoted with ' or "
// or has them escaped with a backslash.
struct LpOption {
  std::string name;
  std::string value;
};

std::vector<LpOption> parse_lpoptions(std::string_view output) {
  std::vector<LpOption> options;
  std::size_t at = 0;
  const auto blank = [&] { return output[at] == ' ' || output[at] == '\t' || output[at] == '\n'; };
  while (at < output.size()) {
    if (blank()) {
      ++at;
      continue;
    }
    LpOption option;
    while (at < output.size() && !blank() && output[at] != '=') option.name += output[at++];
    if (at < output.size() && output[at] == '=') {
      ++at;
      char quote = 0;
      for (; at < output.size() && (quote != 0 || !blank()); ++at) {
        const char c = output[at];
        if (c == '\\' && at + 1 < output.size()) {
          option.value += output[++at];
        } else if (quote == 0 && (c == '\'' || c == '"')) {
          quote = c;
        } else if (c == quote) {
          quote = 0;
        } else {
          option.value += c;
        }
      }
    }
    options.push_back(std::move(option));
  }
  return options;
}

}  // namespace

bool queue_takes_text(std::string_view lpoptions_output) {
  for (const LpOption& option : parse_lpoptions(lpoptions_output)) {
    // CUPS names a queue without a driver, which passes every byte on as it
    // comes, a "Local Raw Printer"; a queue with a driver, or a driverless
    // one, renders text.
    if (option.name == "printer-make-and-model") return option.value != "Local Raw Printer";
  }
  return false;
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

SpoolerPrinter::SpoolerPrinter(std::string command, std::chrono::milliseconds timeout,
                               PrinterChoice::Encoding encoding, std::string queue_query)
    : command_(std::move(command)),
      timeout_(timeout),
      encoding_(encoding),
      queue_query_(std::move(queue_query)) {}

void SpoolerPrinter::begin_job() {
  job_.clear();
  refusal_.clear();
  job_started_ = Clock::now();
  takes_text_ = encoding_ == PrinterChoice::Encoding::text;
  if (encoding_ != PrinterChoice::Encoding::as_queue_takes) return;
  // Asked for every job, so that a queue the administrator changed meanwhile
  // gets what it takes. A spooler that cannot say gets the PC's bytes, as
  // LPT1 did; Esc here is left for the report, which then stops.
  const CommandRun query =
      run_command({queue_query_}, {}, STDOUT_FILENO, job_started_ + queue_query_timeout,
                  job_started_ + notice_after);
  takes_text_ = query.end == CommandEnd::exited && WIFEXITED(query.status) &&
                WEXITSTATUS(query.status) == 0 && queue_takes_text(query.kept);
}

std::uint8_t SpoolerPrinter::status() {
  return printer_ready;
}

PrinterSent SpoolerPrinter::send(std::string_view bytes) {
  job_ += bytes;
  return {bytes.size(), printer_ready};
}

std::uint8_t SpoolerPrinter::end_job() {
  refusal_.clear();
  // A report stopped before its first byte is no job.
  if (job_.empty()) return printer_ready;
  const std::string sent = takes_text_ ? printer_text_as_utf8(job_) : job_;
  const CommandRun run = run_command({"/bin/sh", "-c", command_}, sent, STDERR_FILENO,
                                     Clock::now() + timeout_, job_started_ + notice_after);
  if (run.end == CommandEnd::exited && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 &&
      run.input_read == sent.size()) {
    job_.clear();
    return printer_ready;
  }
  // The operator gave the job up: nothing went wrong that needs telling.
  if (run.end == CommandEnd::stopped) return printer_io_error;
  const std::string failure = spooler_failure_words(run, sent.size(), timeout_);
  write_system_log(LogLevel::error, "the spooler command '" + command_ + "' " + failure +
                                        (run.kept.empty() ? "" : "; it wrote: " + run.kept));
  // Its first line of error output says why in its own words, where it wrote one.
  const std::string_view errors = run.kept;
  std::string_view first_line = errors.substr(0, errors.find('\n'));
  if (first_line.ends_with('\r')) first_line.remove_suffix(1);
  refusal_ = first_line.find_first_not_of(" \t") == std::string_view::npos
                 ? "spooler command " + failure
                 : message_as_cp437(first_line);
  return printer_io_error;
}

}  // namespace platform
