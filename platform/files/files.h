// Data files with DOS names on Linux: name mapping, whole-file reading and
// atomic whole-file replacement.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The system calls a save makes, as a seam through which tests inject
// failures and pauses. The defaults are the real calls.
struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fsync_folder)(int fd);         // after the rename, so that it survives a power cut
  int (*kill)(pid_t pid, int signal);  // signal 0: whether a lock file's holder still runs
  // The lock file's own: made as a symbolic link, its text read, and a dead
  // holder's moved aside (rename, above) and removed. unlink also removes the
  // save's copies and the stale temporary files.
  int (*symlink)(const char* text, const char* path);
  ssize_t (*readlink)(const char* path, char* text, size_t size);
  int (*unlink)(const char* path);
};

// What stands in a save's way at a lock: a lock file another save made, or
// what else someone left at the lock file's name (which no save ever
// follows or removes), or the file's own lock held by another program.
enum class LockObject {
  lock_file,  // a lock file as the saves make them; its holder is told below
  link,       // a symbolic link whose text names no holder (a link to /etc/passwd ...)
  file,       // a regular file whose text names no holder: empty, too large or another text
  folder,
  fifo,
  device,
  socket,
  file_lock,  // no lock file: the file's own lock, held by another program of this machine
};

// Who holds a lock a save waits for, as far as can be told: from the lock
// file's text (an older save's text names no account: the lock file's owner
// stands for it), or for the file's own lock from /proc/locks.
struct LockHolder {
  LockObject object = LockObject::lock_file;
  // The lock file, for an administrator to remove by hand once its holder is
  // certainly gone (a save never removes one it cannot tell dead); empty for
  // the file's own lock, which ends with its holder.
  std::string path;
  std::string host;                  // the workstation; empty where not told
  std::optional<uid_t> uid;          // the account
  std::string user;                  // its name, where this machine's account database knows one
  std::optional<pid_t> pid;          // on its workstation, in its own pid namespace
  std::optional<std::time_t> since;  // when the lock was taken
  std::string text;                  // the lock file's text, or a symbolic link's target, as found
};

// A name part looked up under any letter case, and what its folder held:
// kept while the folder is unchanged, so that the load and the save of one
// file read a large folder once between them.
struct FoundName {
  std::string folder;  // as dos_path spells it so far ("" for the current one)
  std::string part;    // in capitals
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified = 0;         // the folder's modification time, in nanoseconds
  std::int64_t read = 0;             // when it was read, by this machine's clock
  std::optional<std::string> entry;  // nothing where no entry matched
};

struct Replaced;

struct FilesState {
  FileCalls calls;  // the system calls in use
  // How long a save waits for another program's save of the same file.
  std::chrono::milliseconds lock_patience{5000};
  // How long a save waits for another's lock file: longer, since a file
  // server's client may show a lock file removed elsewhere for a while (20 s
  // for sshfs by default).
  std::chrono::milliseconds lock_file_patience{30000};
  std::vector<FoundName> found_names;  // the latest first, a few at most
  // Told once as a save begins to wait for a lock (for the lock file, then
  // for the file's own lock), so that the operator sees whose save it waits
  // for; the screen is shown as it leaves it. Esc during the wait gives the
  // save up (ReplaceResult::given_up).
  void (*on_lock_wait)(const LockHolder& holder) = nullptr;
  // Told once a save that had its turn has come to its result, while it still
  // holds the file's locks, with what it replaced: so that the save's record
  // and the bytes it replaced are kept in the same turn as the save.
  std::function<void(const Replaced& replaced)> on_replaced;
};

extern FilesState files_state;
void reset_files();

// A DOS name (backslashes, any letter case) as a Linux path relative to the
// current directory: backslashes become slashes, and each part that exists
// under another letter case is spelled as it exists. A folder is read for
// such a part only where it has changed since it was last read for it.
std::string dos_path(std::string_view dos_name);

// True when a name part can stand in a file name without leaving its folder:
// not empty, not "." or "..", no slash, backslash or control character.
bool is_plain_name_part(std::string_view part);

// True when a user or application code can stand in a file name without
// leaving the data folder: empty (no name yet) or a plain name part.
bool names_a_file(std::string_view code);

bool path_exists(const std::string& path);

// True when nothing stands at the path, not even a symbolic link, and no
// permission hides it: there is no such entry, or a folder on the way is missing.
bool is_missing(const std::string& path);

// True when path, every symbolic link on the way followed, names a file in
// the current folder or below it: a data file is never read or written
// elsewhere, whatever link someone planted at its name.
bool stays_in_current_folder(const std::string& path);

// Data files are small: a key file is some 24 KB. Anything larger is not one.
inline constexpr std::size_t data_file_size_limit = 1024 * 1024;

// What tells one version of a file from another: any save, by any program,
// changes its bytes or at least one of its stat fields. A file that is not
// there is a version too. platform/file_version.h compares them.
struct FileVersion {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::int64_t status_changed_seconds = 0;
  std::int64_t status_changed_nanoseconds = 0;
  std::optional<std::string> bytes;  // nothing where the file could not be read
  bool operator==(const FileVersion&) const = default;
};

// The version of the file at path now (links followed), its bytes read.
FileVersion file_version(const std::string& path);

// Why a file was not read.
enum class ReadProblem {
  none,
  missing,     // nothing at the path, or a folder on the way is missing
  denied,      // no permission to read the file or to search a folder on the way
  not_a_file,  // a folder, a FIFO, a device or a socket: never waited on or read
  too_large,   // larger than data_file_size_limit: no data file
  outside,     // a symbolic link takes it out of the office folder
  no_name,     // the code cannot name a file in the office folder
  failed,      // another error; error says which
};

struct FileRead {
  std::optional<std::string> bytes;  // the whole file, when it was read
  ReadProblem problem = ReadProblem::none;
  int error = 0;    // errno of the call that failed, where one did
  mode_t type = 0;  // what stands at the path (S_IFMT bits), where it was seen
  explicit operator bool() const { return problem == ReadProblem::none; }
};

// The whole file, or why it was not read. version, when given, becomes the
// version read.
FileRead read_file(const std::string& path, FileVersion* version = nullptr);

// The whole file, or nothing when read_file did not read it.
std::optional<std::string> read_whole_file(const std::string& path, FileVersion* version = nullptr);

enum class ReplaceResult {
  replaced,
  read_only,      // the file exists and may not be written
  cannot_create,  // no folder, no permission or no space for the new copy, not a regular file
  write_failed,   // a write, the truncation, the flush to disk, the close or the rename failed
  locked,         // another program kept the file locked for its own save too long
  changed,        // the file is no longer the version the caller expected; nothing written
  given_up,       // the operator pressed Esc while the save waited for a lock; nothing written
};

// The step of a save that failed.
enum class SaveStep {
  none,              // nothing failed: replaced, or changed
  find_file,         // following the name's links: a loop (ELOOP), out of the office folder (0)
  lock,              // another save's lock (locked, given_up): see ReplaceCause::holder
  open_file,         // looking at the file there or opening it to lock it
  not_regular,       // the name is a folder, a FIFO, a device (0)
  access,            // read_only: no write bit at all (0), or access(2) said no (EACCES, EROFS)
  create_copy,       // making the copy beside the file or the new file, or opening it to the group
  open_for_writing,  // opening the file to write it in place
  write,             // writing the bytes
  truncate,          // cutting a file written in place to its new length
  flush,             // fsync
  close,             // where a file server tells a failed write
  rename,            // the copy over the file, or to the new file's name
  sync_folder,       // the folder's fsync after the rename (the old file is back)
};

// Why a save came to its result, for the operator: the failed step and the
// errno of its call (0 where no call failed), the account the save ran as
// (whose permission was denied), and for a lock who holds it. So the
// caller tells a permission denied (EACCES, EPERM) to the saver, a full disk
// (ENOSPC, EDQUOT), a read-only file system (EROFS), or a lock and its holder.
struct ReplaceCause {
  SaveStep step = SaveStep::none;
  int error = 0;
  uid_t saver = 0;                   // the effective uid
  std::optional<LockHolder> holder;  // for locked and given_up
};

// What a save that had its turn replaced, and what it came to.
struct Replaced {
  std::string path;  // the file, its links followed
  bool had_file = false;
  // The file's bytes before the save; nothing for a new file, or one this
  // saver may write but not read.
  std::optional<std::string> old_bytes;
  mode_t old_mode = 0;  // permission bits of the file replaced
  gid_t old_group = 0;
  ReplaceResult result = ReplaceResult::replaced;
  SaveStep step = SaveStep::none;  // for a failure: the step and its errno
  int error = 0;
};

// Replaces the contents of the file with bytes, or creates it. A symbolic link
// is followed: the file it points to is replaced, if it stays in the current
// folder (else cannot_create). Saves of one file by several
// programs take turns through a lock on the file. A save waits for another's
// lock for files_state's patience (then locked), and the operator's Esc
// during the wait gives it up (given_up).
//
// Where a rename changes nothing but the contents, the save is atomic: a
// temporary file of this save's own beside the file is written, flushed to
// disk and renamed over it, with the old file's owner, group and permission
// bits, so a reader sees the old bytes or the new and never a torn file; on any
// failure the old file stays as it was. Otherwise (several hard links, a folder
// that cannot take the temporary file, owner, group or mode that could not be
// kept) the file is written in place: every step is checked and a failure is
// reported, but a failure or a crash midway can leave the file torn.
//
// A file that does not exist yet is created with new_file_mode (less the umask).
//
// An office folder shared by its group has its setgid bit set. There what a
// save creates (the new file, the lock file) is readable and writable by the
// group whatever the umask, where the owner may read and write it, also a
// new_file_mode of 0600 (a user file: 0660, the group's that must edit it,
// and still closed to others).
// And there another operator of the group saves atomically too: the copy
// keeps the group and the mode, and the saver becomes its owner, where the
// mode lets the group write the file (so the old owner still may). Outside
// such a folder a copy that cannot keep the owner is not made: the file is
// written in place.
//
// cause, when given, is filled whatever the result.
ReplaceResult replace_file(const std::string& path, std::string_view bytes,
                           mode_t new_file_mode = 0666, ReplaceCause* cause = nullptr);

// The same, but only while the file is still the version expected (checked
// under the file's lock, so that no other save comes between); written, when
// given, becomes the version this save left.
ReplaceResult replace_file_version(const std::string& path, std::string_view bytes,
                                   const FileVersion& expected, FileVersion* written,
                                   mode_t new_file_mode = 0666, ReplaceCause* cause = nullptr);

// What went wrong, in a few words for the operator, as the programs show
// them below their messages and --check prints them.

// An account: its name and uid ("alice (uid 1001)"), or the uid alone where
// this machine knows no name, as for ids no account has.
std::string account_words(uid_t uid);

// This workstation's name, as lock files and records name it: "unknown"
// where it has none, a blank as an underscore, so that it stays one word of
// a lock file's text.
std::string host_name();

// Why a system call failed, errno error, for the account saver: "the disk is
// full", "permission denied for alice (uid 1001)".
std::string error_words(int error, uid_t saver);

// Why the file was not read: "permission denied for uid 1001", "a folder,
// not a file".
std::string read_problem_words(const FileRead& read);

// Who holds a lock, or what stands at the lock file's name and that it is
// to be removed by hand.
std::string lock_holder_words(const LockHolder& holder);

// Why a save did not write the file: "permission denied for uid 1001", "the
// disk is full", "locked by uid 1001 on ws2, pid 77, since 09:05: ...".
std::string replace_cause_words(ReplaceResult result, const ReplaceCause& cause);

}  // namespace platform
