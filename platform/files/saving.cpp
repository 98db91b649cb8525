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
#include "platform/files/group_shared.h"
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
int system_symlink(const char* text, const char* path) {
  return ::symlink(text, path);
}
ssize_t system_readlink(const char* path, char* text, size_t size) {
  return ::readlink(path, text, size);
}
int system_unlink(const char* path) {
  return ::unlink(path);
}

constexpr FileCalls system_calls{system_open,    system_write,    system_ftruncate, system_fsync,
                                 system_close,   system_rename,   system_fsync,     system_kill,
                                 system_symlink, system_readlink, system_unlink};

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

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a save, or a step of it, came to, and why.
struct Outcome {
  ReplaceResult result = ReplaceResult::replaced;
  SaveStep step = SaveStep::none;
  int error = 0;  // the errno of the failed call, read before any other call could change it
  std::optional<LockHolder> holder = std::nullopt;
  bool turn_lost = false;  // another save holds the lock file after all: to be tried again
};

Outcome failure(ReplaceResult result, SaveStep step, int error) {
  return {result, step, error, std::nullopt};
}

// What a try at one of the file's locks came to.
enum class Try { taken, busy, none };

// The lock that this machine's saves of the file take turns with: held, or
// there is none to take (a file system without flock saves unlocked, as
// before locks existed).
Try try_turn_lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::taken;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Try::busy : Try::none;
  }
}

// A write lock on the whole file as the record locks of POSIX go (fcntl),
// which a file server's own locks for its clients are, as Samba maps them,
// and any other program's on this machine. An open-file-description lock, so
// that it stays with this descriptor whatever else of the file the process
// opens and closes.
Try try_record_lock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return Try::taken;
  return errno == EAGAIN || errno == EACCES ? Try::busy : Try::none;
}

// Takes the file's locks (the turn of this machine's saves, then the record
// lock) without waiting for ever on another program that holds one; nothing
// where both are held or cannot be had. The operator's keys and the signals
// are heard meanwhile: a key typed during the wait is dropped, for it would
// answer the question that follows unseen, but Esc gives the save up.
std::optional<Outcome> lock_with_patience(int fd) {
  LockWait wait(files_state.lock_patience);
  bool turn_held = false;
  for (;;) {
    if (!turn_held) turn_held = try_turn_lock(fd) != Try::busy;
    if (turn_held && try_record_lock(fd) != Try::busy) return std::nullopt;
    struct stat file {};
    ::fstat(fd, &file);
    const auto holder = [fd, &file, turn_held] {
      return turn_held ? record_lock_holder(fd) : file_lock_holder(file);
    };
    const Pause pause = wait.pause(holder);
    if (pause == Pause::again) continue;
    const ReplaceResult result =
        pause == Pause::too_long ? ReplaceResult::locked : ReplaceResult::given_up;
    return Outcome{result, SaveStep::lock, 0, holder()};
  }
}

// A temporary file is ".<name>.<six letters or digits>.new" beside the file;
// ".<name>.new" is the one fixed name of older versions.
constexpr std::string_view temporary_letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporary_tag_length = 6;
// The tag a save tries first for its copy. Saves of one file take turns, so
// the name is free unless an earlier save could not remove its copy (a
// crash, a share that refused): then it tells the next save, at the cost of
// one look, that the folder holds what is to be cleared.
constexpr std::string_view first_temporary_tag = "000000";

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

std::string first_temporary_name(const std::string& path) {
  return beside(path, "." + base_of(path) + "." + std::string(first_temporary_tag) + ".new");
}

// Removes a temporary file that a crashed save of the file left, if name is
// one; file is the file's status, or nothing when it does not exist yet. The
// caller holds the file's lock, so no running save of the file has one but a
// creation racing with it, which holds a lock on its temporary file.
void remove_if_stale(const std::string& name, const struct stat* file) {
  OwnedDescriptor fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() && errno == ENOENT) return;
  struct stat info {};
  // A second name of the file itself, kept by a save that crashed: the
  // file's lock that the caller holds makes it look busy, but no save uses it.
  const bool old_file =
      fd.valid() && file != nullptr && ::fstat(fd.get(), &info) == 0 && same_file(info, *file);
  if (!old_file && fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return;  // its save runs
  // A share refuses to remove a file that is open (EBUSY), ours too.
  fd.reset();
  files_state.calls.unlink(name.c_str());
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

// A name this save made, known to the fatal-signal handler while it lives.
struct OwnName {
  explicit OwnName(std::string name) : path(std::move(name)), registered(path) {}
  std::string path;
  SaveName registered;
};

// The copy of the file that a save writes before it renames it over the file.
struct Temporary {
  OwnName name;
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
// that no other save ever takes it for stale. Its name is told to the
// fatal-signal handler only once it is ours.
std::optional<Temporary> create_temporary(const std::string& path, mode_t mode) {
  TemporaryNames names(path);
  for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
    std::string name = attempt == 0 ? first_temporary_name(path) : names.next();
    OwnedDescriptor fd(files_state.calls.open(
        name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid()) {
      ::flock(fd.get(), LOCK_EX | LOCK_NB);
      return Temporary{OwnName(std::move(name)), std::move(fd)};
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Removes a copy not to be used, closed first: a share refuses to remove a
// file that is open (EBUSY), ours too.
void remove_copy(Temporary& copy) {
  copy.fd.reset();
  files_state.calls.unlink(copy.name.path.c_str());
}

// A second name for the old file, under a temporary name, so that it can be
// put back; the caller's lock on the file keeps other saves from taking the
// name for stale. Nothing where the file system has no hard links.
std::optional<OwnName> keep_old_file(const std::string& path) {
  TemporaryNames names(path);
  for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
    std::string name = names.next();
    if (::link(path.c_str(), name.c_str()) == 0) return OwnName(std::move(name));
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Gives the new copy the old file's owner, group and permission bits; false
// where this saver may not, so that the copy would change who may use the
// file. Where owner_may_change (a folder shared by its group, a file its group
// may write), the copy keeps group and mode but is the saver's.
//
// A share shows modes its own way: SMB keeps a read-only attribute where
// POSIX has write bits, and Samba's clients show the archive, system and
// hidden attributes as execute bits (a dot file is hidden), so that 0644
// reads back as 0645 and a group's bits as the server's mask has them. The
// owner's read and write bits and the special bits are what must hold; the
// rest, once granted, is the file system's.
bool take_attributes(int fd, const struct stat& old_file, bool owner_may_change) {
  struct stat copy {};
  if (::fstat(fd, &copy) != 0) return false;
  // Owner and group apart: a member of the file's group may set the group
  // although only root may set the owner.
  if (copy.st_uid != old_file.st_uid && ::fchown(fd, old_file.st_uid, -1) != 0 &&
      !owner_may_change) {
    return false;
  }
  if (copy.st_gid != old_file.st_gid && ::fchown(fd, -1, old_file.st_gid) != 0) return false;
  if (::fchmod(fd, old_file.st_mode & 07777) != 0) return false;
  if (::fstat(fd, &copy) != 0) return false;
  constexpr mode_t what_must_hold = 07000 | S_IRUSR | S_IWUSR;
  return (copy.st_uid == old_file.st_uid || owner_may_change) && copy.st_gid == old_file.st_gid &&
         (copy.st_mode & what_must_hold) == (old_file.st_mode & what_must_hold);
}

// 0 where the folder is synced, or cannot be and need not be; else the errno.
int sync_folder_error(const std::string& path) {
  const OwnedDescriptor fd(
      files_state.calls.open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  // A folder we may not read cannot be synced by us, and that is no failure of
  // the save; any other error (EIO, EMFILE ...) leaves the rename unsafe.
  if (!fd.valid()) return errno == EACCES ? 0 : errno;
  // Some file systems cannot sync a folder at all; that is no failure of the save.
  if (files_state.calls.fsync_folder(fd.get()) == 0 || errno == EINVAL) return 0;
  return errno;
}

Outcome write_in_place(const std::string& path, const struct stat& old_file, std::string_view bytes,
                       FileVersion& written) {
  OwnedDescriptor fd(files_state.calls.open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!fd.valid()) {
    return failure(ReplaceResult::cannot_create, SaveStep::open_for_writing, errno);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !same_file(opened, old_file)) {
    return failure(ReplaceResult::write_failed, SaveStep::open_for_writing, 0);
  }
  if (!write_all(fd.get(), bytes, files_state.calls.write)) {
    return failure(ReplaceResult::write_failed, SaveStep::write, errno);
  }
  if (files_state.calls.ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) {
    return failure(ReplaceResult::write_failed, SaveStep::truncate, errno);
  }
  if (files_state.calls.fsync(fd.get()) != 0) {
    return failure(ReplaceResult::write_failed, SaveStep::flush, errno);
  }
  struct stat after {};
  if (::fstat(fd.get(), &after) == 0) {
    written = version_of(after);
    written.bytes = std::string(bytes);
  }
  if (files_state.calls.close(fd.release()) != 0) {
    return failure(ReplaceResult::write_failed, SaveStep::close, errno);
  }
  return {};
}

// The file's lock, taken on the file that stands at path once the lock is
// held (a save that renamed a new file there meanwhile makes us lock again).
struct LockedFile {
  OwnedDescriptor lock;
  struct stat info {};
};

// Nothing in file when the file is missing; refused set when it cannot be saved.
struct LockAttempt {
  std::optional<LockedFile> file;
  std::optional<Outcome> refused;
};

LockAttempt lock_existing_file(const std::string& path) {
  for (;;) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return {};
      return {std::nullopt, failure(ReplaceResult::cannot_create, SaveStep::open_file, errno)};
    }
    if (!S_ISREG(info.st_mode)) {
      return {std::nullopt, failure(ReplaceResult::cannot_create, SaveStep::not_regular, 0)};
    }
    // A file without any write bit is read-only for everyone, root included,
    // although a rename could replace it.
    if ((info.st_mode & 0222) == 0) {
      return {std::nullopt, failure(ReplaceResult::read_only, SaveStep::access, 0)};
    }
    if (::access(path.c_str(), W_OK) != 0) {
      return {std::nullopt, failure(ReplaceResult::read_only, SaveStep::access, errno)};
    }
    // Open for writing, which a record lock for writing needs, and for
    // reading where the file lets its saver read it, for the check of its bytes.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    OwnedDescriptor fd(::open(path.c_str(), O_RDWR | flags));
    if (!fd.valid() && errno == EACCES) fd.reset(::open(path.c_str(), O_WRONLY | flags));
    if (!fd.valid()) {
      if (errno == ENOENT) continue;
      return {std::nullopt, failure(ReplaceResult::cannot_create, SaveStep::open_file, errno)};
    }
    if (std::optional<Outcome> refused = lock_with_patience(fd.get())) {
      return {std::nullopt, std::move(refused)};
    }
    LockedFile locked{std::move(fd), {}};
    struct stat now {};
    if (fresh_status(locked.lock.get(), locked.info) && ::stat(path.c_str(), &now) == 0 &&
        same_file(locked.info, now)) {
      return {std::move(locked), std::nullopt};
    }
  }
}

// True when the file at path, locked as file (nothing where it is missing),
// is the version expected.
bool is_expected_version(const FileVersion& expected, const std::optional<LockedFile>& file,
                         const std::string& path) {
  if (!file) return is_still_version(expected, -1, {}, path);
  return is_still_version(expected, file->lock.get(), file->info, path);
}

// Removes what earlier saves of the file left. A save that crashed leaves its
// lock file, found dead on the way here, and one that could not remove its
// copy leaves the copy's first name taken; then every temporary file is
// looked for, else only the fixed name of older versions, which took no lock
// file. The first name tells only while saves take turns through the lock
// file: without one, it may be another machine's save under way.
void clear_earlier_saves(const std::string& path, const LockFile& lock_file,
                         const std::optional<LockedFile>& file) {
  const struct stat* info = file ? &file->info : nullptr;
  struct stat left {};
  if (lock_file.cleared_dead_holder() ||
      (lock_file.result() == LockFileResult::held &&
       ::lstat(first_temporary_name(path).c_str(), &left) == 0)) {
    remove_stale_temporaries(path, info);
  } else {
    remove_if_stale(beside(path, "." + base_of(path) + ".new"), info);
  }
}

// How a save writes the file, and why.
enum class Way {
  atomic,               // through a copy beside the file, renamed over it
  in_place_linked,      // the file has other names, which a rename would part from it
  in_place_no_copy,     // the folder refuses this saver a new file
  in_place_attributes,  // the copy could not take the file's owner, group and mode
  none,                 // no copy can be made, and there is no file to write in
};

struct Choice {
  Way way;
  // The copy to write, for the atomic way; one made on the way to another
  // is removed already.
  std::optional<Temporary> copy;
  int error = 0;  // for none: why no copy could be made
};

Choice choose_way(const std::string& path, std::optional<LockedFile>& file, mode_t new_file_mode,
                  bool group_shared) {
  if (file) {
    // Its names counted again: a crashed save's second name of the file may
    // have gone with the stale temporary files.
    ::fstat(file->lock.get(), &file->info);
    if (file->info.st_nlink > 1) return {Way::in_place_linked, std::nullopt};
  }
  // A copy of an existing file starts private and takes the old file's mode
  // once written through; a new file gets its mode at once.
  std::optional<Temporary> copy = create_temporary(path, file ? 0600 : new_file_mode);
  if (!copy) {
    const int error = errno;
    const bool refused = error == EACCES || error == EPERM;
    return {file && refused ? Way::in_place_no_copy : Way::none, std::nullopt, error};
  }
  if (!file && group_shared && !open_to_group(copy->fd.get())) {
    const int error = errno;
    remove_copy(*copy);
    return {Way::none, std::nullopt, error};
  }
  // The file's group may write it: its owner, of the group, still may once
  // the saver owns it.
  const bool owner_may_change = group_shared && file && (file->info.st_mode & S_IWGRP) != 0;
  if (file && !take_attributes(copy->fd.get(), file->info, owner_may_change)) {
    remove_copy(*copy);
    return {Way::in_place_attributes, std::nullopt};
  }
  return {Way::atomic, std::move(copy)};
}

// 0 where the file holds size bytes as its file system has it now, which a
// share must keep of a copy whatever it makes of its mode; else the errno
// (EIO for another size).
int size_error(int fd, std::size_t size) {
  struct stat flushed {};
  if (!fresh_status(fd, flushed)) return errno;
  return static_cast<std::uintmax_t>(flushed.st_size) == size ? 0 : EIO;
}

// Writes the bytes to the copy and flushes them to disk; nothing where done,
// else the failure, the copy removed.
std::optional<Outcome> write_copy(Temporary& copy, std::string_view bytes) {
  std::optional<Outcome> failed;
  if (!write_all(copy.fd.get(), bytes, files_state.calls.write)) {
    failed = failure(ReplaceResult::write_failed, SaveStep::write, errno);
  } else if (files_state.calls.fsync(copy.fd.get()) != 0) {
    // One fsync only: after a failure the kernel may have dropped the dirty
    // pages, and a second fsync could report success for data that is lost.
    failed = failure(ReplaceResult::write_failed, SaveStep::flush, errno);
  } else if (const int error = size_error(copy.fd.get(), bytes.size()); error != 0) {
    failed = failure(ReplaceResult::write_failed, SaveStep::flush, error);
  }
  // The lock on the copy goes with this close; the file's own lock stays
  // until the rename is done.
  if (files_state.calls.close(copy.fd.release()) != 0 && !failed) {
    failed = failure(ReplaceResult::write_failed, SaveStep::close, errno);
  }
  if (failed) files_state.calls.unlink(copy.name.path.c_str());
  return failed;
}

// What putting the copy in the file's place came to.
enum class Placed {
  done,
  rename_refused,  // the folder lets this saver write the file, but not rename over it
  name_taken,      // another save created the new file meanwhile
  failed,          // the file is as before the save: the rename failed, or was undone
};

struct Placement {
  Placed placed;
  SaveStep step = SaveStep::none;  // for failed: the rename or the folder's sync, and its errno
  int error = 0;
};

// Renames the written copy over the file, or to the new file's name (never
// over another's file where never_replace), and syncs the folder so that the
// rename lasts. A share (SMB) refuses to rename over a file that is open
// anywhere (EBUSY), and the file's locks keep it open here: where the lock
// file keeps the turn meanwhile (turn_kept), they go and the rename is tried
// once more.
Placement put_in_place(const Temporary& copy, const std::string& path,
                       std::optional<LockedFile>& file, bool turn_kept, bool never_replace,
                       std::string_view bytes, FileVersion& written) {
  const bool had_file = file.has_value();
  // Until the folder is synced, the rename may or may not last; should the
  // sync fail, the old file goes back (or a new one goes), as every failed
  // save leaves it.
  const std::optional<OwnName> old_file = had_file ? keep_old_file(path) : std::nullopt;
  const char* const from = copy.name.path.c_str();
  const auto rename_copy = [from, &path, never_replace] {
    return (never_replace ? rename_no_replace(from, path.c_str(), files_state.calls.rename)
                          : files_state.calls.rename(from, path.c_str())) == 0;
  };
  bool renamed = rename_copy();
  if (!renamed && errno == EBUSY && turn_kept && file && file->lock.valid()) {
    file->lock.reset();
    // Another client may have the file open for a moment (EBUSY); a client
    // that replaces by removing the file first and then renaming (smbnetfs)
    // finds the name still taken until that client closes it (EEXIST).
    const bool replacing = had_file && !never_replace;
    renamed = try_while_in_use(
        rename_copy, replacing ? [](int error) { return error == EBUSY || error == EEXIST; }
                               : [](int error) { return error == EBUSY; });
    // A client may tell a refusal of a rename that the server has done
    // (smbnetfs): the copy is gone then, and the file holds its bytes.
    if (!renamed && errno == ENOENT) {
      const int error = errno;
      renamed = read_whole_file(path) == bytes;
      errno = error;
    }
  }
  if (!renamed) {
    const int rename_error = errno;
    // The copy is the only one of the new bytes where the share removed the
    // file on the way: it stays, to be found beside the missing file.
    struct stat left {};
    if (had_file && ::lstat(path.c_str(), &left) != 0 && errno == ENOENT) {
      return {Placed::failed, SaveStep::rename, rename_error};
    }
    files_state.calls.unlink(from);
    if (old_file) files_state.calls.unlink(old_file->path.c_str());
    // A sticky folder lets only the file's owner replace it.
    if (had_file && (rename_error == EPERM || rename_error == EACCES)) {
      return {Placed::rename_refused};
    }
    if (rename_error == EEXIST) return {Placed::name_taken};
    return {Placed::failed, SaveStep::rename, rename_error};
  }
  // The turn is still held: nobody else has saved the file since the rename.
  struct stat now {};
  if (::stat(path.c_str(), &now) == 0) {
    written = version_of(now);
    written.bytes = std::string(bytes);
  }
  if (const int error = sync_folder_error(path); error != 0) {
    if (old_file) {
      ::rename(old_file->path.c_str(), path.c_str());
    } else if (!had_file) {
      files_state.calls.unlink(path.c_str());
    }
    return {Placed::failed, SaveStep::sync_folder, error};
  }
  if (old_file) files_state.calls.unlink(old_file->path.c_str());
  return {Placed::done};
}

// Looked at again before anything is removed or written: what another save
// wrote in the lock file meanwhile would have landed by now.
Outcome turn_lost(const std::string& target) {
  return Outcome{ReplaceResult::locked, SaveStep::lock, 0, lock_file_holder(lock_file_path(target)),
                 true};
}

Outcome write_file(const std::string& target, const LockFile& lock_file,
                   std::optional<LockedFile>& file, std::string_view bytes, mode_t new_file_mode,
                   bool group_shared, const FileVersion* expected, FileVersion& written);

// Tells on_replaced what the save came to, its locks still held.
void tell_replaced(const std::string& target, const std::optional<LockedFile>& file,
                   std::optional<std::string> old_bytes, const Outcome& outcome) {
  Replaced replaced{target, file.has_value(), std::move(old_bytes), 0,
                    0,      outcome.result,   outcome.step,         outcome.error};
  if (file) {
    replaced.old_mode = file->info.st_mode & 07777;
    replaced.old_group = file->info.st_gid;
  }
  files_state.on_replaced(replaced);
}

// A save: its turn (the lock file, the file's lock, the version check), the
// way it takes, the writing, and for a copy putting it in place.
Outcome replace(const std::string& path, std::string_view bytes, mode_t new_file_mode,
                const FileVersion* expected, FileVersion& written) {
  const std::optional<std::string> target = follow_links(path);
  if (!target) return failure(ReplaceResult::cannot_create, SaveStep::find_file, errno);
  if (!stays_in_current_folder(*target)) {
    return failure(ReplaceResult::cannot_create, SaveStep::find_file, 0);
  }
  const bool group_shared = in_group_shared_folder(*target);
  // Turns with saves on other machines first, then with this machine's.
  const LockFile lock_file(*target, files_state.lock_file_patience, group_shared);
  if (lock_file.result() == LockFileResult::busy) {
    return {ReplaceResult::locked, SaveStep::lock, 0, lock_file.holder()};
  }
  if (lock_file.result() == LockFileResult::given_up) {
    return {ReplaceResult::given_up, SaveStep::lock, 0, lock_file.holder()};
  }
  LockAttempt existing = lock_existing_file(*target);
  if (existing.refused) return *existing.refused;
  std::optional<LockedFile>& file = existing.file;
  if (expected != nullptr && !is_expected_version(*expected, file, *target)) {
    return Outcome{ReplaceResult::changed};
  }
  if (!lock_file.is_still_held()) return turn_lost(*target);
  clear_earlier_saves(*target, lock_file, file);
  // Read before the writing, which may go in place over them.
  std::optional<std::string> old_bytes;
  if (files_state.on_replaced && file) {
    old_bytes = read_file_bytes(file->lock.get(), file->info, *target);
  }
  Outcome outcome =
      write_file(*target, lock_file, file, bytes, new_file_mode, group_shared, expected, written);
  // A save that lost its turn is tried again, and told when it is done.
  if (files_state.on_replaced && !outcome.turn_lost) {
    tell_replaced(*target, file, std::move(old_bytes), outcome);
  }
  return outcome;
}

// The writing of a save that has its turn: the way it takes, and for a copy
// putting it in place.
Outcome write_file(const std::string& target, const LockFile& lock_file,
                   std::optional<LockedFile>& file, std::string_view bytes, mode_t new_file_mode,
                   bool group_shared, const FileVersion* expected, FileVersion& written) {
  Choice choice = choose_way(target, file, new_file_mode, group_shared);
  if (choice.way == Way::none) {
    return failure(ReplaceResult::cannot_create, SaveStep::create_copy, choice.error);
  }
  if (choice.way != Way::atomic) {
    if (!lock_file.is_still_held()) return turn_lost(target);
    return write_in_place(target, file->info, bytes, written);
  }
  if (std::optional<Outcome> failed = write_copy(*choice.copy, bytes)) return *failed;
  if (!lock_file.is_still_held()) {
    remove_copy(*choice.copy);
    return turn_lost(target);
  }
  // A new file expected to be new never replaces one another save created meanwhile.
  const bool never_replace = !file && expected != nullptr;
  const bool turn_kept = lock_file.result() == LockFileResult::held;
  const Placement placement =
      put_in_place(*choice.copy, target, file, turn_kept, never_replace, bytes, written);
  // Writing in place needs no more than the file's own write permission.
  if (placement.placed == Placed::rename_refused) {
    return write_in_place(target, file->info, bytes, written);
  }
  if (placement.placed == Placed::name_taken) {
    return Outcome{ReplaceResult::changed};
  }
  if (placement.placed == Placed::failed) {
    return failure(ReplaceResult::write_failed, placement.step, placement.error);
  }
  return {};
}

// A save, tried again from its turn where it found its turn lost.
Outcome replace_in_turn(const std::string& path, std::string_view bytes, mode_t new_file_mode,
                        const FileVersion* expected, FileVersion& written) {
  constexpr int rounds = 5;
  for (int round = 1;; ++round) {
    Outcome outcome = replace(path, bytes, new_file_mode, expected, written);
    if (!outcome.turn_lost || round == rounds) return outcome;
  }
}

// The result, and its cause to the caller that asked for it.
ReplaceResult told(const Outcome& outcome, ReplaceCause* cause) {
  if (cause != nullptr) *cause = {outcome.step, outcome.error, ::geteuid(), outcome.holder};
  return outcome.result;
}

}  // namespace

ReplaceResult replace_file(const std::string& path, std::string_view bytes, mode_t new_file_mode,
                           ReplaceCause* cause) {
  FileVersion written;
  return told(replace_in_turn(path, bytes, new_file_mode, nullptr, written), cause);
}

ReplaceResult replace_file_version(const std::string& path, std::string_view bytes,
                                   const FileVersion& expected, FileVersion* written,
                                   mode_t new_file_mode, ReplaceCause* cause) {
  FileVersion left;
  const Outcome outcome = replace_in_turn(path, bytes, new_file_mode, &expected, left);
  if (written != nullptr && outcome.result == ReplaceResult::replaced) *written = left;
  return told(outcome, cause);
}

}  // namespace platform
