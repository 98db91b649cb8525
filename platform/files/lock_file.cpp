// The lock file that makes saves from several machines take turns.
#include "platform/files/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/files/files.h"
#include "platform/files/rename_no_replace.h"
#include "platform/pc/descriptor.h"
#include "platform/pc/pc.h"
#include "platform/pc/write_all.h"

namespace platform {

namespace {

constexpr auto lock_retry_step = std::chrono::milliseconds{10};
constexpr std::string_view unknown = "unknown";

std::string first_line_of(const char* path) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line) || line.empty()) return std::string(unknown);
  return line;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string(unknown);
  std::string host(name);
  std::replace(host.begin(), host.end(), ' ', '_');
  return host;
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
  std::ifstream file("/proc/" + pid + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::string(unknown);
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::string(unknown);
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) return field;
  }
  return std::string(unknown);
}

// The value of "name=" in a holder text, or nothing.
std::optional<std::string> field_of(const std::string& text, const std::string& name) {
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word.size() > name.size() && word.compare(0, name.size() + 1, name + "=") == 0) {
      return word.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// The holder text of the lock at path; empty when it cannot be told, nothing
// when there is no lock.
std::optional<std::string> read_holder(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string{};
  }
  std::string text(4096, '\0');
  if (S_ISLNK(info.st_mode)) {
    const ssize_t length = files_state.calls.readlink(path.c_str(), text.data(), text.size());
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
  }
  const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const ssize_t length = fd.valid() ? ::read(fd.get(), text.data(), text.size()) : -1;
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

enum class Attempt { taken, taken_elsewhere, unavailable };

// One try at making the lock: a symbolic link, else an exclusive file.
Attempt make_lock(const std::string& path, const std::string& text) {
  if (files_state.calls.symlink(text.c_str(), path.c_str()) == 0) return Attempt::taken;
  if (errno == EEXIST) return Attempt::taken_elsewhere;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Attempt::unavailable;
  OwnedDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return errno == EEXIST ? Attempt::taken_elsewhere : Attempt::unavailable;
  if (!write_all(fd.get(), text, ::write)) {
    files_state.calls.unlink(path.c_str());
    return Attempt::unavailable;
  }
  return Attempt::taken;
}

// A name beside the lock file that no other save uses.
std::string aside_name(const std::string& path) {
  std::random_device entropy;
  std::ostringstream name;
  name << path << '.' << ::getpid() << '.' << std::hex << entropy();
  return name.str();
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
  if (read_holder(aside) == dead_text) {
    files_state.calls.unlink(aside.c_str());
    return Clearing::cleared;
  }
  if (rename_no_replace(aside.c_str(), path.c_str(), files_state.calls.rename) != 0) {
    files_state.calls.unlink(aside.c_str());
  }
  return Clearing::put_back;
}

}  // namespace

std::string lock_file_path(const std::string& data_path) {
  const auto slash = data_path.rfind('/');
  if (slash == std::string::npos) return "." + data_path + ".lock";
  return data_path.substr(0, slash + 1) + "." + data_path.substr(slash + 1) + ".lock";
}

bool wait_to_retry_lock(std::chrono::steady_clock::time_point deadline) {
  const auto now = Wait::Clock::now();
  if (now >= deadline) return false;
  Wait step;
  step.deadline = std::min(now + lock_retry_step, deadline);
  wait_for(step);
  return true;
}

std::string lock_holder_text() {
  const std::string pid = std::to_string(::getpid());
  return "vek-lock host=" + host_name() + " machine=" + first_line_of("/etc/machine-id") +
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

LockFile::LockFile(const std::string& data_path, std::chrono::milliseconds patience)
    : path_(lock_file_path(data_path)), text_(lock_holder_text()) {
  const auto deadline = Wait::Clock::now() + patience;
  for (;;) {
    const Attempt attempt = make_lock(path_, text_);
    if (attempt == Attempt::taken) {
      // Named only once made, so that a fatal signal never removes another
      // save's lock; one left between the two is a dead holder's.
      name_.emplace(path_);
      result_ = LockFileResult::held;
      return;
    }
    if (attempt == Attempt::unavailable) return;
    const std::optional<std::string> holder = read_holder(path_);
    if (!holder) continue;  // released meanwhile
    if (is_dead_holder(*holder)) {
      const Clearing clearing = clear_dead_lock(path_, *holder);
      if (clearing == Clearing::cleared) cleared_dead_holder_ = true;
      if (clearing != Clearing::refused) continue;
    }
    if (!wait_to_retry_lock(deadline)) {
      result_ = LockFileResult::busy;
      return;
    }
  }
}

LockFile::~LockFile() {
  if (result_ != LockFileResult::held) return;
  if (read_holder(path_) == text_) files_state.calls.unlink(path_.c_str());
}

}  // namespace platform
