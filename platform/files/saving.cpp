// Saving a data file: atomic replacement, or writing in place, with the lock
// that makes saves take turns and the system calls that tests replace.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/files/file_version.h"
#include "platform/files/lock_file.h"
#include "platform/files/reading.h"
#include "platform/files/rename_no_replace.h"
#include "platform/files/save_names.h"
#include "platform/pc/descriptor.h"
#include "platform/pc/pc.h"
#include "platform/pc/write_all.h"

namespace platform {

namespace {

int system_open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t system_write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
int system_ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
int system_fsync(int fd) {
  return ::fsync(fd);
}
int system_close(int fd) {
  return ::close(fd);
}
int system_rename(const char* from, const char* to) {
  return ::rename(from, to);
}
int system_kill(pid_t pid, int signal) {
  return ::kill(pid, signal);
}

constexpr FileCalls system_calls{system_open,  system_write,  system_ftruncate, system_fsync,
                                 system_close, system_rename, system_fsync,     system_kill};

FilesState system_files_state() {
  FilesState state{};
  state.calls = system_calls;
  return state;
}
}  // namespace

FilesState files_state = system_files_state();

void reset_files() {
  files_state = system_files_state();
}
namespace {

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
// Takes the lock without waiting for ever on another program that holds it.
// A file system without locks saves unlocked, as before locks existed. The
// operator's keys and the signals are heard meanwhile: a key typed during
// the wait is dropped, for it would answer the question that follows unseen.
bool lock_with_patience(int fd, int operation) {
  const auto deadline = Wait::Clock::now() + files_state.lock_patience;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (!wait_to_retry_lock(deadline)) return false;
  }
}

// A temporary file is ".<name>.<six letters or digits>.new" beside the file;
// ".<name>.new" is the one fixed name of older versions.
constexpr std::string_view temporary_letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporary_tag_length = 6;

bool is_temporary_name(std::string_view entry, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (entry.size() < prefix.size() || entry.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = entry.substr(prefix.size());
  if (rest == "new") return true;
  if (rest.size() != temporary_tag_length + 4 || rest.substr(temporary_tag_length) != ".new") {
    return false;
  }
  return rest.substr(0, temporary_tag_length).find_first_not_of(temporary_letters) ==
         std::string_view::npos;
}

// Removes a temporary file that a crashed save of the file left, if name is
// one; file is the file's status, or nothing when it does not exist yet. The
// caller holds the file's lock, so no running save of the file has one but a
// creation racing with it, which holds a lock on its temporary file.
void remove_if_stale(const std::string& name, const struct stat* file) {
  const OwnedDescriptor fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() && errno == ENOENT) return;
  struct stat info {};
  // A second name of the file itself, kept by a save that crashed: the
  // file's lock that the caller holds makes it look busy, but no save uses it.
  const bool old_file =
      fd.valid() && file != nullptr && ::fstat(fd.get(), &info) == 0 && same_file(info, *file);
  if (!old_file && fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return;  // its save runs
  ::unlink(name.c_str());
}

// Every temporary file of the file that crashed saves left. The folder is
// read whole, which costs with a large office: the caller does it only where
// a save is known to have crashed.
void remove_stale_temporaries(const std::string& path, const struct stat* file) {
  const std::string base = base_of(path);
  DIR* dir = ::opendir(folder_of(path).c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temporary_name(entry->d_name, base)) stale.push_back(beside(path, entry->d_name));
  }
  ::closedir(dir);
  for (const std::string& name : stale) remove_if_stale(name, file);
}

struct Temporary {
  std::string path;
  OwnedDescriptor fd;
};

// A fresh temporary name beside the file.
class TemporaryNames {
 public:
  explicit TemporaryNames(const std::string& path) : path_(path) {}
  std::string next() {
    std::string tag(temporary_tag_length, ' ');
    for (char& c : tag) c = temporary_letters[pick_(entropy_)];
    return beside(path_, "." + base_of(path_) + "." + tag + ".new");
  }

 private:
  const std::string& path_;
  std::random_device entropy_;
  std::uniform_int_distribution<std::size_t> pick_{0, temporary_letters.size() - 1};
};

constexpr int temporary_attempts = 100;

// A temporary file of this save's own, created exclusively and locked, so
// that no other save ever takes it for stale.
std::optional<Temporary> create_temporary(const std::string& path, mode_t mode) {
  TemporaryNames names(path);
  for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
    Temporary temporary{names.next(), OwnedDescriptor{}};
    temporary.fd.reset(files_state.calls.open(
        temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (temporary.fd.valid()) {
      ::flock(temporary.fd.get(), LOCK_EX | LOCK_NB);
      return temporary;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// A second name for the old file, under a temporary name, so that it can be
// put back; the caller's lock on the file keeps other saves from taking the
// name for stale. Nothing where the file system has no hard links.
std::optional<std::string> keep_old_file(const std::string& path) {
  TemporaryNames names(path);
  for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
    std::string name = names.next();
    if (::link(path.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Gives the new copy the old file's owner, group and permission bits; false
// where this saver may not, so that the copy would change who may use the file.
bool take_attributes(int fd, const struct stat& old_file) {
  struct stat copy {};
  if (::fstat(fd, &copy) != 0) return false;
  // Owner and group apart: a member of the file's group may set the group
  // although only root may set the owner.
  if (copy.st_uid != old_file.st_uid && ::fchown(fd, old_file.st_uid, -1) != 0) return false;
  if (copy.st_gid != old_file.st_gid && ::fchown(fd, -1, old_file.st_gid) != 0) return false;
  if (::fchmod(fd, old_file.st_mode & 07777) != 0) return false;
  if (::fstat(fd, &copy) != 0) return false;
  return copy.st_uid == old_file.st_uid && copy.st_gid == old_file.st_gid &&
         (copy.st_mode & 07777) == (old_file.st_mode & 07777);
}

bool sync_folder(const std::string& path) {
  const OwnedDescriptor fd(
      files_state.calls.open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  // A folder we may not read cannot be synced by us, and that is no failure of
  // the save; any other error (EIO, EMFILE ...) leaves the rename unsafe.
  if (!fd.valid()) return errno == EACCES;
  // Some file systems cannot sync a folder at all; that is no failure of the save.
  return files_state.calls.fsync_folder(fd.get()) == 0 || errno == EINVAL;
}

ReplaceResult write_in_place(const std::string& path, const struct stat& old_file,
                             std::string_view bytes, FileVersion& written) {
  OwnedDescriptor fd(files_state.calls.open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!fd.valid()) return ReplaceResult::cannot_create;
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !same_file(opened, old_file)) {
    return ReplaceResult::write_failed;
  }
  bool ok = write_all(fd.get(), bytes, files_state.calls.write);
  ok = ok && files_state.calls.ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0;
  ok = ok && files_state.calls.fsync(fd.get()) == 0;
  struct stat after {};
  if (ok && ::fstat(fd.get(), &after) == 0) {
    written = version_of(after);
    written.bytes = std::string(bytes);
  }
  const bool closed = files_state.calls.close(fd.release()) == 0;
  return ok && closed ? ReplaceResult::replaced : ReplaceResult::write_failed;
}

// The file's lock, taken on the file that stands at path once the lock is
// held (a save that renamed a new file there meanwhile makes us lock again).
struct LockedFile {
  OwnedDescriptor lock;
  struct stat info {};
};

// Nothing in result when the file is missing; result set when it cannot be saved.
struct LockAttempt {
  std::optional<LockedFile> file;
  std::optional<ReplaceResult> refused;
};

LockAttempt lock_existing_file(const std::string& path) {
  for (;;) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return {};
      return {std::nullopt, ReplaceResult::cannot_create};
    }
    if (!S_ISREG(info.st_mode)) return {std::nullopt, ReplaceResult::cannot_create};
    // A file without any write bit is read-only for everyone, root included,
    // although a rename could replace it.
    if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
      return {std::nullopt, ReplaceResult::read_only};
    }
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | flags));
    if (!fd.valid() && errno == EACCES) fd.reset(::open(path.c_str(), O_WRONLY | flags));
    if (!fd.valid()) {
      if (errno == ENOENT) continue;
      return {std::nullopt, ReplaceResult::cannot_create};
    }
    if (!lock_with_patience(fd.get(), LOCK_EX)) return {std::nullopt, ReplaceResult::locked};
    LockedFile locked{std::move(fd), {}};
    struct stat now {};
    if (::fstat(locked.lock.get(), &locked.info) == 0 && ::stat(path.c_str(), &now) == 0 &&
        same_file(locked.info, now)) {
      return {std::move(locked), std::nullopt};
    }
  }
}
ReplaceResult replace(const std::string& path, std::string_view bytes, mode_t new_file_mode,
                      const FileVersion* expected, FileVersion& written) {
  const std::optional<std::string> target = follow_links(path);
  if (!target || !stays_in_current_folder(*target)) return ReplaceResult::cannot_create;
  // Turns with saves on other machines first, then with this machine's.
  const LockFile lock_file(*target, files_state.lock_file_patience);
  if (lock_file.result() == LockFileResult::busy) return ReplaceResult::locked;
  LockAttempt existing = lock_existing_file(*target);
  if (existing.refused) return *existing.refused;
  const bool had_file = existing.file.has_value();
  const struct stat no_file {};
  if (expected != nullptr && !is_still_version(*expected, had_file ? existing.file->lock.get() : -1,
                                               had_file ? existing.file->info : no_file, *target)) {
    return ReplaceResult::changed;
  }
  const struct stat* file = had_file ? &existing.file->info : nullptr;
  // A save that crashed leaves its lock file, found dead on the way here; the
  // fixed name of older versions, which took no lock file, is looked up alone.
  if (lock_file.cleared_dead_holder()) {
    remove_stale_temporaries(*target, file);
  } else {
    remove_if_stale(beside(*target, "." + base_of(*target) + ".new"), file);
  }
  if (had_file) {
    // A crashed save may have left a second name of the file among them.
    ::fstat(existing.file->lock.get(), &existing.file->info);
    // A rename would part the file from its other names.
    if (existing.file->info.st_nlink > 1)
      return write_in_place(*target, existing.file->info, bytes, written);
  }

  // A copy of an existing file starts private and takes the old file's mode
  // once written through; a new file gets its mode at once.
  std::optional<Temporary> temporary = create_temporary(*target, had_file ? 0600 : new_file_mode);
  if (!temporary) {
    if (had_file && (errno == EACCES || errno == EPERM)) {
      return write_in_place(*target, existing.file->info, bytes, written);
    }
    return ReplaceResult::cannot_create;
  }
  const SaveName unfinished(temporary->path);
  if (had_file && !take_attributes(temporary->fd.get(), existing.file->info)) {
    ::unlink(temporary->path.c_str());
    return write_in_place(*target, existing.file->info, bytes, written);
  }

  bool ok = write_all(temporary->fd.get(), bytes, files_state.calls.write);
  // One fsync only: after a failure the kernel may have dropped the dirty
  // pages, and a second fsync could report success for data that is lost.
  ok = ok && files_state.calls.fsync(temporary->fd.get()) == 0;
  // The lock on the temporary file goes with this close; the file's own lock
  // stays until the rename is done.
  const bool closed = files_state.calls.close(temporary->fd.release()) == 0;
  ok = ok && closed;
  // Until the folder is synced, the rename may or may not last; should the
  // sync fail, the old file goes back (or a new one goes), as every failed
  // save leaves it.
  const std::optional<std::string> old_file =
      ok && had_file ? keep_old_file(*target) : std::nullopt;
  std::optional<SaveName> old_file_name;
  if (old_file) old_file_name.emplace(*old_file);
  const auto drop_old_file = [&old_file] {
    if (old_file) ::unlink(old_file->c_str());
  };
  // A new file never replaces one that another save created meanwhile.
  const bool renamed =
      ok && (had_file || expected == nullptr
                 ? files_state.calls.rename(temporary->path.c_str(), target->c_str()) == 0
                 : rename_no_replace(temporary->path.c_str(), target->c_str(),
                                     files_state.calls.rename) == 0);
  if (ok && !renamed) {
    const int rename_error = errno;
    ::unlink(temporary->path.c_str());
    drop_old_file();
    // A sticky folder lets only the file's owner replace it; writing in place
    // needs no more than the file's own write permission.
    if (had_file && (rename_error == EPERM || rename_error == EACCES)) {
      return write_in_place(*target, existing.file->info, bytes, written);
    }
    return rename_error == EEXIST ? ReplaceResult::changed : ReplaceResult::write_failed;
  }
  if (!ok) {
    ::unlink(temporary->path.c_str());
    return ReplaceResult::write_failed;
  }
  // The file's lock is still held: nobody else has saved it since the rename.
  struct stat now {};
  if (::stat(target->c_str(), &now) == 0) {
    written = version_of(now);
    written.bytes = std::string(bytes);
  }
  if (!sync_folder(*target)) {
    if (old_file) {
      ::rename(old_file->c_str(), target->c_str());
    } else if (!had_file) {
      ::unlink(target->c_str());
    }
    return ReplaceResult::write_failed;
  }
  drop_old_file();
  return ReplaceResult::replaced;
}

}  // namespace

ReplaceResult replace_file(const std::string& path, std::string_view bytes, mode_t new_file_mode) {
  FileVersion written;
  return replace(path, bytes, new_file_mode, nullptr, written);
}

ReplaceResult replace_file_version(const std::string& path, std::string_view bytes,
                                   const FileVersion& expected, FileVersion* written,
                                   mode_t new_file_mode) {
  FileVersion left;
  const ReplaceResult result = replace(path, bytes, new_file_mode, &expected, left);
  if (written != nullptr && result == ReplaceResult::replaced) *written = left;
  return result;
}

}  // namespace platform
