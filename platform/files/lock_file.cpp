// The lock file that makes saves from several machines take turns.
#include "platform/files/lock_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/group_shared.h"
#include "platform/files/rename_no_replace.h"
#include "platform/pc/descriptor.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/write_all.h"

namespace platform {

namespace {

constexpr auto lock_retry_step = std::chrono::milliseconds{10};
constexpr std::string_view unknown = "unknown";
// Every text a save writes in its lock file starts so.
constexpr std::string_view lock_text_start = "vek-lock ";
// Longer than any text a save writes: a larger file is no lock file.
constexpr std::size_t lock_text_limit = 4096;

// A small file of the system's (under /proc, whose files tell no size) read
// whole, at most limit bytes; empty where it cannot be read. Plain reads, not
// streams: the streams would bring the locale machinery into every program.
std::string small_file_text(const std::string& path, std::size_t limit = 1 << 20) {
  const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!fd.valid()) return text;
  char chunk[4096];
  while (text.size() < limit) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

std::string first_line_of(const char* path) {
  std::string text = small_file_text(path, 4096);
  text.resize(std::min(text.find('\n'), text.size()));
  if (text.empty()) return std::string(unknown);
  return text;
}

// The words of a text, parted by blanks.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t\n", at);
    if (at == std::string_view::npos) return words;
    const std::size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
}

// This process's pid namespace: the inode of /proc/self/ns/pid, which tells
// one namespace from another while the machine runs.
std::string pid_namespace() {
  struct stat info {};
  if (::stat("/proc/self/ns/pid", &info) != 0) return std::string(unknown);
  return std::to_string(info.st_ino);
}

// The start time of a process in clock ticks since boot, field 22 of its
// stat; with the boot it tells the process from a later one of its number.
std::string start_time_of(const std::string& pid) {
  const std::string stat = small_file_text("/proc/" + pid + "/stat", 4096);
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::string(unknown);
  // Fields 3 on follow the name, which may hold blanks and parentheses.
  const std::vector<std::string> fields = words_of(std::string_view(stat).substr(name_end + 1));
  if (fields.size() < 20) return std::string(unknown);
  return fields[19];
}

// The value of "name=" in a holder text, or nothing.
std::optional<std::string> field_of(const std::string& text, const std::string& name) {
  for (const std::string& word : words_of(text)) {
    if (word.size() > name.size() && word.compare(0, name.size() + 1, name + "=") == 0) {
      return word.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// A field's value as a number of its type, where it is one.
template <typename Number>
std::optional<Number> number_in(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  long long value = 0;
  const char* const end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc{} || stop != end || value < 0 ||
      static_cast<unsigned long long>(value) >
          static_cast<unsigned long long>(std::numeric_limits<Number>::max())) {
    return std::nullopt;
  }
  return static_cast<Number>(value);
}

std::string user_name(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_name;
}

// What stands at a lock file's name: its kind and owner, and its text where
// it may be a lock.
struct Found {
  LockObject object = LockObject::lock_file;
  std::optional<uid_t> owner;  // nothing where its status could not be read
  std::string text;
};

bool is_lock_text(const std::string& text) {
  return text.compare(0, lock_text_start.size(), lock_text_start) == 0;
}

// Nothing where there is nothing; what cannot be looked at is a lock whose
// holder cannot be told. Only a link's text and a small regular file are
// read, the file opened without following or waiting.
std::optional<Found> look_at(const std::string& path) {
  Found found;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return found;
  }
  found.owner = info.st_uid;
  std::string text(lock_text_limit, '\0');
  ssize_t length = 0;
  if (S_ISLNK(info.st_mode)) {
    length = files_state.calls.readlink(path.c_str(), text.data(), text.size());
    found.object = LockObject::link;
  } else if (S_ISREG(info.st_mode)) {
    found.object = LockObject::file;
    if (static_cast<std::uintmax_t>(info.st_size) < lock_text_limit) {
      const OwnedDescriptor fd(
          ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      length = fd.valid() ? ::read(fd.get(), text.data(), text.size()) : -1;
    }
  } else {
    found.object = S_ISDIR(info.st_mode)                            ? LockObject::folder
                   : S_ISFIFO(info.st_mode)                         ? LockObject::fifo
                   : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? LockObject::device
                                                                    : LockObject::socket;
  }
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  if (is_lock_text(text)) found.object = LockObject::lock_file;
  found.text = std::move(text);
  return found;
}

LockHolder holder_of(const Found& found, const std::string& path) {
  LockHolder holder;
  holder.object = found.object;
  holder.path = path;
  if (found.object != LockObject::lock_file && found.object != LockObject::link) return holder;
  holder.text = found.text;
  if (found.object != LockObject::lock_file) return holder;
  const auto told = [&found](const char* name) {
    std::optional<std::string> value = field_of(found.text, name);
    return value && *value != unknown ? value : std::nullopt;
  };
  holder.host = told("host").value_or("");
  holder.pid = number_in<pid_t>(told("pid"));
  holder.since = number_in<std::time_t>(told("time"));
  // An older save's text names no account: the lock file's owner stands for it.
  holder.uid = number_in<uid_t>(told("uid"));
  if (!holder.uid) holder.uid = found.owner;
  if (holder.uid) holder.user = user_name(*holder.uid);
  return holder;
}

enum class Attempt { taken, taken_as_file, taken_elsewhere, unavailable };

// One try at making the lock: a symbolic link, else an exclusive file.
Attempt make_lock(const std::string& path, const std::string& text, bool group_shared) {
  if (files_state.calls.symlink(text.c_str(), path.c_str()) == 0) return Attempt::taken;
  if (errno == EEXIST) return Attempt::taken_elsewhere;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Attempt::unavailable;
  constexpr mode_t mode = 0644;
  OwnedDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.valid()) return errno == EEXIST ? Attempt::taken_elsewhere : Attempt::unavailable;
  if ((group_shared && !open_to_group(fd.get())) || !write_all(fd.get(), text, ::write)) {
    files_state.calls.unlink(path.c_str());
    return Attempt::unavailable;
  }
  return Attempt::taken_as_file;
}

// Removes the lock file at path while it holds text. A share (SMB) refuses
// to remove a file that another client has open (EBUSY), as a save that
// reads the lock's text has it for a moment: the removal is tried again for
// a while, since a lock file left would stop every save of the file, and
// each try looks first, for the refused one may have gone meanwhile and
// another save's lock taken its name.
void remove_lock_file(const std::string& path, const std::string& text) {
  try_while_in_use(
      [&path, &text] {
        const std::optional<Found> found = look_at(path);
        if (!found || found->text != text) return true;
        return files_state.calls.unlink(path.c_str()) == 0;
      },
      [](int error) { return error == EBUSY; });
}

// A name beside the lock file that no other save uses.
std::string aside_name(const std::string& path) {
  std::random_device entropy;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%x", entropy());
  return path + '.' + std::to_string(::getpid()) + '.' + tag;
}

enum class Clearing {
  cleared,
  gone,      // there was no lock to clear any more
  put_back,  // another save's lock had taken the dead one's place
  refused,   // the folder does not let this saver move it (a sticky one, the lock another's)
};

// Clears the lock whose text was judged dead, and never another: between the
// judgement and a removal by name another save may clear the same lock and
// take its own. So the lock is moved to a name of this save's own, in one
// step, and removed there only while it is still the text judged dead;
// another save's lock goes back to its name, unless a third save took the
// name in the moment it was free (that one holds the turn then, and the lock
// moved aside has no name left to guard).
Clearing clear_dead_lock(const std::string& path, const std::string& dead_text) {
  const std::string aside = aside_name(path);
  const SaveName registered(aside);
  if (files_state.calls.rename(path.c_str(), aside.c_str()) != 0) {
    return errno == ENOENT ? Clearing::gone : Clearing::refused;
  }
  const std::optional<Found> moved = look_at(aside);
  if (moved && moved->object == LockObject::lock_file && moved->text == dead_text) {
    remove_lock_file(aside, dead_text);
    return Clearing::cleared;
  }
  if (rename_no_replace(aside.c_str(), path.c_str(), files_state.calls.rename) != 0) {
    files_state.calls.unlink(aside.c_str());
  }
  return Clearing::put_back;
}

}  // namespace

bool try_while_in_use(const std::function<bool()>& attempt, bool (*passes)(int error)) {
  constexpr auto step = std::chrono::milliseconds{5};
  constexpr int tries = 400;
  for (int tried = 1;; ++tried) {
    if (attempt()) return true;
    if (tried == tries || !passes(errno)) return false;
    std::this_thread::sleep_for(step);
  }
}

std::string lock_file_path(const std::string& data_path) {
  const auto slash = data_path.rfind('/');
  if (slash == std::string::npos) return "." + data_path + ".lock";
  return data_path.substr(0, slash + 1) + "." + data_path.substr(slash + 1) + ".lock";
}

LockWait::LockWait(std::chrono::milliseconds patience) : deadline_(Wait::Clock::now() + patience) {}

Pause LockWait::pause(const std::function<LockHolder()>& holder) {
  const bool tells = !told_ && files_state.on_lock_wait != nullptr;
  told_ = true;
  if (tells) files_state.on_lock_wait(holder());
  const auto now = Wait::Clock::now();
  if (now >= deadline_) return Pause::too_long;
  Wait step;
  step.deadline = std::min(now + lock_retry_step, deadline_);
  step.esc_stops = true;
  if (tells) step.show_from = now;
  if (wait_for(step) != WaitEnd::esc) return Pause::again;
  // The wait left the Esc for its caller; here it has done its part.
  if (!pc.keys.empty() && pc.keys.back() == key_esc) pc.keys.pop_back();
  return Pause::given_up;
}

std::string lock_holder_text() {
  const std::string pid = std::to_string(::getpid());
  return std::string(lock_text_start) + "host=" + host_name() +
         " machine=" + first_line_of("/etc/machine-id") +
         " boot=" + first_line_of("/proc/sys/kernel/random/boot_id") +
         " uid=" + std::to_string(::geteuid()) + " pidns=" + pid_namespace() + " pid=" + pid +
         " start=" + start_time_of(pid) + " time=" + std::to_string(std::time(nullptr));
}

bool is_dead_holder(const std::string& text) {
  const auto host = field_of(text, "host");
  const auto machine = field_of(text, "machine");
  const auto boot = field_of(text, "boot");
  const auto pid = field_of(text, "pid");
  const auto start = field_of(text, "start");
  if (!host || !machine || !boot || !pid || !start) return false;
  // Another machine's processes cannot be seen from here. A boot's id is
  // drawn at random, so a lock of this very boot is this machine's even
  // where it has no machine id (a container, a minimal root); an earlier
  // boot is known to be this machine's only by the machine id.
  if (*host != host_name()) return false;
  const std::string this_boot = first_line_of("/proc/sys/kernel/random/boot_id");
  const bool this_machine = *machine != unknown && *machine == first_line_of("/etc/machine-id");
  const bool same_boot = *boot != unknown && *boot == this_boot;
  if (!same_boot) return this_machine && *boot != unknown && this_boot != unknown;
  // A process of another pid namespace (a container that shares the host
  // name) has a number of that namespace, which says nothing here. A text of
  // an older save names no namespace and is judged by its number, as then.
  const auto space = field_of(text, "pidns");
  if (space && *space != unknown && *space != pid_namespace()) return false;
  if (pid->empty() || pid->find_first_not_of("0123456789") != std::string::npos) return false;
  const long number = std::strtol(pid->c_str(), nullptr, 10);
  if (number <= 0) return false;
  // Only ESRCH says the process is gone; EPERM is a live process of another
  // account, another operator's save.
  if (files_state.calls.kill(static_cast<pid_t>(number), 0) != 0 && errno == ESRCH) return true;
  const std::string started = start_time_of(*pid);
  return *start != unknown && started != unknown && started != *start;
}

std::optional<LockHolder> lock_file_holder(const std::string& path) {
  const std::optional<Found> found = look_at(path);
  if (!found) return std::nullopt;
  return holder_of(*found, path);
}

namespace {

// The account of a running process of this machine, where it can be seen.
void tell_account_of_process(LockHolder& holder, const std::string& pid) {
  struct stat process {};
  if (::stat(("/proc/" + pid).c_str(), &process) != 0) return;
  holder.uid = process.st_uid;
  holder.user = user_name(process.st_uid);
}

}  // namespace

LockHolder record_lock_holder(int fd) {
  LockHolder holder;
  holder.object = LockObject::file_lock;
  holder.host = host_name();
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) {
    holder.pid = probe.l_pid;
    tell_account_of_process(holder, std::to_string(probe.l_pid));
  }
  return holder;
}

LockHolder file_lock_holder(const struct stat& file) {
  LockHolder holder;
  holder.object = LockObject::file_lock;
  holder.host = host_name();
  // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131073 0 EOF"; a waiter's line has
  // "->" after its number.
  char where[64];
  std::snprintf(where, sizeof where, "%02x:%02x:%ju", major(file.st_dev), minor(file.st_dev),
                static_cast<std::uintmax_t>(file.st_ino));
  const std::string locks = small_file_text("/proc/locks");
  for (std::size_t start = 0; start < locks.size();) {
    const std::size_t end = std::min(locks.find('\n', start), locks.size());
    const std::vector<std::string> fields =
        words_of(std::string_view(locks).substr(start, end - start));
    start = end + 1;
    // number, type, mode, access, pid, file
    if (fields.size() < 6 || fields[1] != "FLOCK" || fields[5] != where) continue;
    const std::string& pid = fields[4];
    holder.pid = number_in<pid_t>(pid);
    if (holder.pid == 0) holder.pid.reset();
    if (holder.pid) tell_account_of_process(holder, pid);
    break;
  }
  return holder;
}

LockFile::LockFile(const std::string& data_path, std::chrono::milliseconds patience,
                   bool group_shared)
    : path_(lock_file_path(data_path)), text_(lock_holder_text()) {
  LockWait wait(patience);
  for (;;) {
    const Attempt attempt = make_lock(path_, text_, group_shared);
    if (attempt == Attempt::taken || attempt == Attempt::taken_as_file) {
      made_as_file_ = attempt == Attempt::taken_as_file;
      // Named only once made, so that a fatal signal never removes another
      // save's lock; one left between the two is a dead holder's.
      name_.emplace(path_);
      result_ = LockFileResult::held;
      return;
    }
    if (attempt == Attempt::unavailable) return;
    const std::optional<Found> found = look_at(path_);
    if (!found) continue;  // released meanwhile
    if (found->object == LockObject::lock_file && is_dead_holder(found->text)) {
      const Clearing clearing = clear_dead_lock(path_, found->text);
      if (clearing == Clearing::cleared) cleared_dead_holder_ = true;
      if (clearing != Clearing::refused) continue;
    }
    const Pause pause = wait.pause([&] { return holder_of(*found, path_); });
    if (pause == Pause::again) continue;
    holder_ = holder_of(*found, path_);
    result_ = pause == Pause::too_long ? LockFileResult::busy : LockFileResult::given_up;
    return;
  }
}

bool LockFile::is_still_held() const {
  if (result_ != LockFileResult::held || !made_as_file_) return true;
  const std::optional<Found> found = look_at(path_);
  return found && found->text == text_;
}

LockFile::~LockFile() {
  if (result_ != LockFileResult::held) return;
  remove_lock_file(path_, text_);
}

}  // namespace platform
