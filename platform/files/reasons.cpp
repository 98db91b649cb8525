// The words of a failed read or save and of a lock's holder, for the operator.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace platform {

namespace {

std::string kind_of_object(LockObject object) {
  switch (object) {
    case LockObject::link:
      return "a symbolic link";
    case LockObject::file:
      return "a file that names no save";
    case LockObject::folder:
      return "a folder";
    case LockObject::fifo:
      return "a FIFO";
    case LockObject::device:
      return "a device";
    case LockObject::socket:
      return "a socket";
    case LockObject::lock_file:
    case LockObject::file_lock:
      break;
  }
  return "something";
}

// "09:05" for a time of today, "30 Dec 09:05" for an earlier one.
std::string time_words(std::time_t when) {
  std::tm then{};
  std::tm today{};
  const std::time_t now = std::time(nullptr);
  if (::localtime_r(&when, &then) == nullptr || ::localtime_r(&now, &today) == nullptr) return {};
  char text[32];
  const bool same_day = then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
  std::strftime(text, sizeof text, same_day ? "%H:%M" : "%d %b %H:%M", &then);
  return text;
}

std::string holder_account(const LockHolder& holder) {
  if (!holder.user.empty() && holder.uid) {
    return holder.user + " (uid " + std::to_string(*holder.uid) + ")";
  }
  if (holder.uid) return account_words(*holder.uid);
  return {};
}

}  // namespace

std::string error_words(int error, uid_t saver) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied for " + account_words(saver);
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EROFS:
      return "the file system is read-only";
    case EFBIG:
      return "the file-size limit is reached";
    case ELOOP:
      return "a loop of symbolic links";
    default:
      return std::strerror(error);
  }
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  std::string host(name);
  std::replace(host.begin(), host.end(), ' ', '_');
  return host;
}

std::string account_words(uid_t uid) {
  std::string number = "uid " + std::to_string(uid);
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr || *found->pw_name == '\0') {
    return number;
  }
  return std::string(found->pw_name) + " (" + number + ")";
}

std::string read_problem_words(const FileRead& read) {
  switch (read.problem) {
    case ReadProblem::none:
      return "read";
    case ReadProblem::missing:
      return "no such file";
    case ReadProblem::denied:
      return "permission denied for " + account_words(::geteuid());
    case ReadProblem::not_a_file:
      switch (read.type) {
        case S_IFDIR:
          return "a folder, not a file";
        case S_IFIFO:
          return "a FIFO, not a file";
        case S_IFCHR:
        case S_IFBLK:
          return "a device, not a file";
        case S_IFSOCK:
          return "a socket, not a file";
        default:
          return "not a regular file";
      }
    case ReadProblem::too_large:
      return "larger than " + std::to_string(data_file_size_limit / 1024) +
             " KB, which no data file is";
    case ReadProblem::outside:
      return "a symbolic link out of the office folder";
    case ReadProblem::no_name:
      return "names no file in the office folder";
    case ReadProblem::failed:
      break;
  }
  return std::strerror(read.error);
}

std::string lock_holder_words(const LockHolder& holder) {
  if (holder.object == LockObject::file_lock) {
    std::string words = "locked by another program of this machine";
    if (const std::string account = holder_account(holder); !account.empty()) {
      words += ", " + account;
    }
    if (holder.pid) words += ", pid " + std::to_string(*holder.pid);
    return words;
  }
  if (holder.object != LockObject::lock_file) {
    return holder.path + " is " + kind_of_object(holder.object) + ", no lock: remove it by hand";
  }
  const std::string account = holder_account(holder);
  std::string words = "locked by " + (account.empty() ? std::string("another save") : account);
  if (!holder.host.empty()) words += " on " + holder.host;
  if (holder.pid) words += ", pid " + std::to_string(*holder.pid);
  if (holder.since) words += ", since " + time_words(*holder.since);
  // A lock of another workstation, or of a live process, is never removed by
  // a save: once its holder is certainly gone, an administrator removes it.
  return words + "; once gone, remove " + holder.path;
}

std::string replace_cause_words(ReplaceResult result, const ReplaceCause& cause) {
  switch (result) {
    case ReplaceResult::replaced:
    case ReplaceResult::changed:
      return {};
    case ReplaceResult::locked:
      return cause.holder ? lock_holder_words(*cause.holder) : "locked by another save";
    case ReplaceResult::given_up:
      return "given up: " +
             (cause.holder ? lock_holder_words(*cause.holder) : std::string("locked"));
    case ReplaceResult::read_only:
    case ReplaceResult::cannot_create:
    case ReplaceResult::write_failed:
      break;
  }
  if (cause.error != 0) return error_words(cause.error, cause.saver);
  switch (cause.step) {
    case SaveStep::find_file:
      return "a symbolic link out of the office folder";
    case SaveStep::not_regular:
      return "not a regular file";
    case SaveStep::access:
      return "the file is read-only";
    default:
      return result == ReplaceResult::read_only ? "the file is read-only" : "not written";
  }
}

}  // namespace platform
