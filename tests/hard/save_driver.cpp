// A scripted operator for the reliability checks: runs the installer or the
// user setup on the headless backend in an office folder, edits one field,
// answers yes to the save question and reports what the save did, as the
// operator saw it on the screen.
//
//   save_driver installer|user [--folder DIR] [--code CODE] [--mark TEXT]
//               [--answer y|n] [--fail CALL:ERRNO:N] [--repeat N] [--tag X]
//               [--turn FILE]
//
// The installer opens keys/key.<CODE> (DM) as user DEM; the user setup types
// CODE (DEM) into its initials field. The edited field is the first of the
// first screen that follows: the office name (key-file line 1) or the user
// name (user-file line 9). It becomes TEXT, or with --tag "<X><session>/<what
// the field held before, up to its slash>", so that a chain of saves shows
// which version each one was based on.
//
// --fail makes the Nth call of one of the file layer's system calls during the
// save fail with ERRNO (open, write, ftruncate, fsync, close, rename,
// fsync_folder; close closes first). --turn holds a lock on FILE around each
// session, so that two drivers take turns.
//
// Each session prints one line:
//   result=saved|failed|declined|unfinished told=yes|no asked=yes|no
//   kept=yes|no injected=yes|no read=TEXT wrote=TEXT shape=ok|bad line=TEXT
// kept: the edited text is still in the form after the save; shape and line:
// the file right after the session (with --turn, still holding the turn).
// One session exits 0 saved, 1 failed, 2 declined, 3 unfinished; with
// --repeat the exit status is 3 when any session was unfinished, else 0.
// CODE may spell a byte as %HH. At the start of each session and around the
// save it looks up the names "save-driver: session begins", "save-driver:
// save begins" and "save-driver: save ends", so that a trace shows where they are.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_file.h"
#include "console/form.h"
#include "console/user_file_description.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "platform/files/files.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"
#include "platform/pc/system_log.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

namespace {

enum class Program { installer, user };
enum class Call { open, write, ftruncate, fsync, close, rename, fsync_folder, count };
constexpr const char* call_names[] = {"open",  "write",  "ftruncate",   "fsync",
                                      "close", "rename", "fsync_folder"};

struct Options {
  Program program = Program::installer;
  std::string folder = ".";
  std::string code;
  std::string mark = "Hard & Fast Solicitors";
  char answer = 'n';
  std::optional<Call> fail_call;
  int fail_errno = 0;
  int fail_at = 0;
  int repeat = 1;
  std::string tag;
  std::string turn;
};

struct Session {
  std::string read;  // the edited field's value as loaded
  std::string wrote;
  bool saving = false;
  bool told = false;
  bool asked = false;
  bool finished = false;
  std::string unexpected;  // the status lines of a screen the operator did not expect
};

// The driver's state: options, the real system calls under the seam, and the
// session in progress.
struct DriverState {
  Options options;
  platform::FileCalls real{};
  int calls[static_cast<int>(Call::count)] = {};  // of the save in progress
  bool injected = false;
  Session session;
  int session_number = 0;
  int root_folder = AT_FDCWD;  // "/", where the trace's marks are looked up
};

DriverState driver;

void reset_session() {
  driver.session = Session{};
  driver.injected = false;
  for (int& count : driver.calls) count = 0;
}

// True when this call is the one to fail; counts the save's calls only.
bool fails_now(Call call) {
  if (!driver.session.saving) return false;
  const int number = ++driver.calls[static_cast<int>(call)];
  if (driver.options.fail_call != call || number != driver.options.fail_at) return false;
  driver.injected = true;
  errno = driver.options.fail_errno;
  return true;
}

int seam_open(const char* path, int flags, mode_t mode) {
  return fails_now(Call::open) ? -1 : driver.real.open(path, flags, mode);
}
ssize_t seam_write(int fd, const void* data, size_t size) {
  return fails_now(Call::write) ? -1 : driver.real.write(fd, data, size);
}
int seam_ftruncate(int fd, off_t length) {
  return fails_now(Call::ftruncate) ? -1 : driver.real.ftruncate(fd, length);
}
int seam_fsync(int fd) {
  return fails_now(Call::fsync) ? -1 : driver.real.fsync(fd);
}
// A close that fails has closed the descriptor all the same, as on Linux.
int seam_close(int fd) {
  const int result = driver.real.close(fd);
  return fails_now(Call::close) ? -1 : result;
}
int seam_rename(const char* from, const char* to) {
  return fails_now(Call::rename) ? -1 : driver.real.rename(from, to);
}
int seam_fsync_folder(int fd) {
  return fails_now(Call::fsync_folder) ? -1 : driver.real.fsync_folder(fd);
}

// A system call that strace shows with the text, so that a trace tells where
// the save begins and ends; what it returns is of no use. The name is looked
// up in the root folder, not in the office's: a share takes such a name
// (with a colon) for invalid, and a FUSE client of SMB may then refuse every
// name of that server for a while.
void mark_in_trace(const char* name) {
  static_cast<void>(::faccessat(driver.root_folder, name, F_OK, 0) == 0);
}

const console::DataFileDescription& data_file() {
  return driver.options.program == Program::installer ? installer::key_file_description
                                                      : console::user_file_description;
}

// The line of the edited field: key-file line 1, user-file line 9.
int edited_line() {
  return driver.options.program == Program::installer ? 1 : 9;
}

int edited_slot() {
  return edited_line();
}

std::string new_value(const std::string& read) {
  if (driver.options.tag.empty()) return driver.options.mark;
  char number[16];
  std::snprintf(number, sizeof number, "%04d", driver.session_number);
  return driver.options.tag + number + "/" + read.substr(0, read.find('/'));
}

// Reads the screen as an operator does and answers it: the edit, then the
// save question and whatever follows it, until the print question.
class Operator final : public platform::Backend {
 public:
  void present(const platform::VideoMemory& video) override { screen_.present(video); }

  platform::Input next_key(std::optional<std::chrono::milliseconds> timeout) override {
    // An operator waits for the program: nothing is typed ahead of a prompt.
    if (timeout && timeout->count() == 0) return platform::Input{};
    if (!started_) start();
    // Once the initials are taken, the user's file is loaded and the edit can
    // be made of what it held.
    if (keys_.empty() && choosing_user_) {
      choosing_user_ = false;
      begin_edit();
    }
    if (!keys_.empty()) {
      const platform::KeyCode key = keys_.front();
      keys_.pop_front();
      return key_input(key);
    }
    Session& session = driver.session;
    const std::string lines = status_lines();
    if (lines.find("Has Changed Since It Was Read") != std::string::npos) {
      session.asked = true;
      return key_input(static_cast<platform::KeyCode>(driver.options.answer));
    }
    // A user whose file does not open is taken as a new one.
    if (lines.find("Is This A New User?") != std::string::npos) return key_input('y');
    // A save whose record could not be kept is done: the operator reads the
    // message and goes on.
    if (lines.find("The Record Of This Save Could Not Be Kept") != std::string::npos) {
      return key_input(platform::key_enter);
    }
    if (lines.find("Could Not Be Written") != std::string::npos) {
      session.told = true;
      return end_session();
    }
    if (lines.find("Save Ammendments") != std::string::npos && !session.saving) {
      session.saving = true;
      mark_in_trace("save-driver: save begins");
      return key_input('y');
    }
    // A new user's empty colours draw every region blank, which the save tells
    // once it is done.
    if (lines.find(usersetup::blank_region_warning) != std::string::npos && session.saving) {
      return key_input(' ');
    }
    if (lines.find("Print") != std::string::npos && session.saving) return end_session();
    session.unexpected = lines;
    return end_session();
  }

  platform::LocalTime local_time() override { return screen_.local_time(); }
  void ring_bell() override {}
  void write_output(std::string_view) override {}
  void pause(std::chrono::milliseconds) override {}

 private:
  static platform::Input key_input(platform::KeyCode key) { return platform::Input::of_key(key); }

  platform::Input end_session() {
    if (driver.session.saving) mark_in_trace("save-driver: save ends");
    driver.session.finished = driver.session.unexpected.empty();
    return platform::Input::closed(0);
  }

  std::string status_lines() const {
    return platform::screen_row_text(screen_.presented(), 24) + "\n" +
           platform::screen_row_text(screen_.presented(), 25);
  }

  // The user setup first chooses its user by the initials; the installer is
  // on its first field at once.
  void start() {
    started_ = true;
    if (driver.options.program == Program::user) {
      for (const char c : driver.options.code) keys_.push_back(static_cast<unsigned char>(c));
      keys_.push_back(platform::key_enter);
      choosing_user_ = true;
    } else {
      begin_edit();
    }
  }

  void begin_edit() {
    Session& session = driver.session;
    session.read = std::string(console::value_text(edited_slot()));
    session.wrote = new_value(session.read);
    // Up or down to the edited field, over fields only.
    const console::FormState& form = console::form_state;
    for (int entry = 1; entry < form.entry_count; ++entry) {
      if (form.fields[entry].value_index != edited_slot()) continue;
      const int steps = entry - form.current_entry;
      for (int step = 0; step < std::abs(steps); ++step) {
        keys_.push_back(steps > 0 ? platform::key_down : platform::key_up);
      }
    }
    keys_.push_back(platform::key_f2);
    for (const char c : session.wrote) keys_.push_back(static_cast<unsigned char>(c));
    keys_.push_back(platform::key_enter);
    keys_.push_back(platform::key_esc);
  }

  platform::HeadlessBackend screen_;
  std::deque<platform::KeyCode> keys_;
  bool started_ = false;
  bool choosing_user_ = false;  // the initials are being typed
};

// Whether the file has the shape a save gives it, and the edited field's line.
std::string describe_file() {
  const console::DataFileDescription& file = data_file();
  const std::string_view ending = file.line_end;
  // Where a link takes the file out of the office, the driver does not look either.
  const std::optional<std::string> bytes = console::read_data_file(file, driver.options.code).bytes;
  std::vector<std::string> lines;
  bool shaped = bytes.has_value() && !bytes->empty();
  std::size_t start = 0;
  while (shaped && start < bytes->size()) {
    const std::size_t end = bytes->find(ending, start);
    if (end == std::string::npos) {
      shaped = false;
      break;
    }
    lines.push_back(bytes->substr(start, end - start));
    start = end + ending.size();
  }
  shaped = shaped && static_cast<int>(lines.size()) == file.line_count;
  const std::size_t line = static_cast<std::size_t>(edited_line());
  return std::string(" shape=") + (shaped ? "ok" : "bad") +
         " line=" + (lines.size() >= line ? lines[line - 1] : "");
}

bool kept_in_form() {
  return console::value_text(edited_slot()) == driver.session.wrote;
}

// One session; its exit status.
int run_session() {
  reset_session();
  mark_in_trace("save-driver: session begins");
  Operator screen;
  platform::reset_pc(&screen);
  try {
    if (driver.options.program == Program::installer) {
      installer::run_installer({"/DEM", driver.options.code});
    } else {
      usersetup::run_user_setup({"/x", "y"});
    }
  } catch (const platform::ProgramExit&) {
  }
  const Session& session = driver.session;
  const char* result = !session.finished                               ? "unfinished"
                       : session.told                                  ? "failed"
                       : session.asked && driver.options.answer == 'n' ? "declined"
                                                                       : "saved";
  std::printf("result=%s told=%s asked=%s kept=%s injected=%s read=%s wrote=%s", result,
              session.told ? "yes" : "no", session.asked ? "yes" : "no",
              kept_in_form() ? "yes" : "no", driver.injected ? "yes" : "no", session.read.c_str(),
              session.wrote.c_str());
  std::printf("%s", describe_file().c_str());
  if (!session.unexpected.empty()) std::printf(" screen=%s", session.unexpected.c_str());
  std::printf("\n");
  std::fflush(stdout);
  platform::reset_pc(nullptr);
  if (!session.finished) return 3;
  if (session.told) return 1;
  return std::strcmp(result, "declined") == 0 ? 2 : 0;
}

std::optional<Call> call_named(std::string_view name) {
  for (int call = 0; call < static_cast<int>(Call::count); ++call) {
    if (name == call_names[call]) return static_cast<Call>(call);
  }
  return std::nullopt;
}

// "CALL:ERRNO:N", the errno by its name.
bool parse_failure(const std::string& text, Options& options) {
  const auto first = text.find(':');
  const auto second = text.rfind(':');
  if (first == std::string::npos || second == first) return false;
  options.fail_call = call_named(text.substr(0, first));
  const std::string error = text.substr(first + 1, second - first - 1);
  constexpr struct {
    const char* name;
    int value;
  } errors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EDQUOT", EDQUOT},
                {"EROFS", EROFS},   {"EACCES", EACCES}, {"EFBIG", EFBIG},
                {"EPERM", EPERM},   {"EXDEV", EXDEV},   {"EINTR", EINTR}};
  for (const auto& entry : errors) {
    if (error == entry.name) options.fail_errno = entry.value;
  }
  options.fail_at = std::atoi(text.c_str() + second + 1);
  return options.fail_call && options.fail_errno != 0 && options.fail_at > 0;
}

// "%HH" stands for the byte HH, so that a code can hold NUL and control bytes.
std::string decode_bytes(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(text[i + 1]) &&
        std::isxdigit(text[i + 2])) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

bool parse_options(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  const std::string program = argv[1];
  if (program != "installer" && program != "user") return false;
  options.program = program == "installer" ? Program::installer : Program::user;
  options.code = options.program == Program::installer ? "DM" : "DEM";
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--folder") {
      options.folder = value;
    } else if (name == "--code") {
      options.code = decode_bytes(value);
    } else if (name == "--mark") {
      options.mark = value;
    } else if (name == "--answer" && (value == "y" || value == "n")) {
      options.answer = value[0];
    } else if (name == "--fail") {
      if (!parse_failure(value, options)) return false;
    } else if (name == "--repeat") {
      options.repeat = std::atoi(value.c_str());
    } else if (name == "--tag") {
      options.tag = value;
    } else if (name == "--turn") {
      options.turn = value;
    } else {
      return false;
    }
  }
  return options.repeat > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse_options(argc, argv, driver.options)) {
    std::fprintf(stderr,
                 "usage: save_driver installer|user [--folder DIR] [--code CODE] [--mark TEXT]\n"
                 "       [--answer y|n] [--fail CALL:ERRNO:N] [--repeat N] [--tag X] "
                 "[--turn FILE]\n");
    return 64;
  }
  if (const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
    driver.root_folder = root;
  }
  if (::chdir(driver.options.folder.c_str()) != 0) {
    std::perror(driver.options.folder.c_str());
    return 64;
  }
  int turn = -1;
  if (!driver.options.turn.empty()) {
    turn = ::open(driver.options.turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (turn < 0) {
      std::perror(driver.options.turn.c_str());
      return 64;
    }
  }
  // The records of the saves stay out of the machine's system log.
  platform::system_log_state.write = [](platform::LogLevel, std::string_view) {};
  driver.real = platform::files_state.calls;
  // No failure is injected in the calls of the lock file alone (whether its
  // holder runs, its link, its text) nor in the removal of a name.
  platform::FileCalls& calls = platform::files_state.calls;
  calls.open = seam_open;
  calls.write = seam_write;
  calls.ftruncate = seam_ftruncate;
  calls.fsync = seam_fsync;
  calls.close = seam_close;
  calls.rename = seam_rename;
  calls.fsync_folder = seam_fsync_folder;
  int status = 0;
  for (driver.session_number = 1; driver.session_number <= driver.options.repeat;
       ++driver.session_number) {
    if (turn >= 0) ::flock(turn, LOCK_EX);
    const int session_status = run_session();
    if (turn >= 0) ::flock(turn, LOCK_UN);
    if (driver.options.repeat == 1) {
      status = session_status;
    } else if (session_status == 3) {
      status = 3;
    }
  }
  return status;
}
