// Saves of one file from several machines take turns through a lock file
// beside it, ".<name>.lock": a symbolic link whose text names its holder
// (made in one step, so it is never seen half-written), or a file created
// with O_EXCL where the file system has no symbolic links. A file server
// creates either exclusively for all its clients, while the locks of some
// (sshfs, NFS without its lock service, SMB with nobrl) reach no further
// than the machine that takes them.
//
// A lock is cleared by another save only when it is certainly dead: taken on
// this machine, and its process has ended (or the machine has started again
// since). One taken on another machine, in another pid namespace of this one
// (a container), or whose text does not name its holder, is never removed:
// the save waits for it and gives up as for any other lock held too long.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/files/save_names.h"

namespace platform {

// The text of the lock file this process takes: host, machine and boot
// identities, account, pid namespace, process, its start time and the time
// taken.
std::string lock_holder_text();

// True when the holder text names a process that is certainly gone.
bool is_dead_holder(const std::string& text);

// Who holds the lock file at path, or what else stands there; nothing where
// there is none. Only a symbolic link's text or a small regular file is
// read: nothing is followed or opened that could block or act.
std::optional<LockHolder> lock_file_holder(const std::string& path);

// Who holds the lock on the file whose status is file, as this machine's
// /proc/locks lists it.
LockHolder file_lock_holder(const struct stat& file);

// Who holds a record lock in the way of a write lock on the whole file open
// at fd: fcntl's F_GETLK names the process of a
// classic POSIX lock (as a file server takes for its clients), but not of an
// open-file-description lock, whose holder is told without one.
LockHolder record_lock_holder(int fd);

// How a wait for another save's lock ended a pause.
enum class Pause {
  again,     // try the lock again
  too_long,  // the patience is spent
  given_up,  // the operator pressed Esc
};

// A wait for a lock: a short pause before each new try, during which the
// operator's keys and the signals are heard. Its first pause tells the
// holder to files_state.on_lock_wait, the patience spent or not, and shows
// the screen it drew; Esc gives the wait up and is taken, so that it acts on
// nothing after the save.
class LockWait {
 public:
  explicit LockWait(std::chrono::milliseconds patience);
  // holder is asked only to be told: the account's name may take a look-up
  // in a directory service.
  Pause pause(const std::function<LockHolder()>& holder);

 private:
  std::chrono::steady_clock::time_point deadline_;
  bool told_ = false;
};

enum class LockFileResult {
  held,
  unavailable,  // the folder takes no lock file (read-only, no permission): no turns across
                // machines
  busy,         // another save held it longer than the patience
  given_up,     // the operator gave the wait up
};

// The lock file of the data file at path, held while it lives; in a folder
// shared by its group, one made as a file is the group's to read and write.
class LockFile {
 public:
  LockFile(const std::string& data_path, std::chrono::milliseconds patience, bool group_shared);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  LockFileResult result() const { return result_; }
  // Where busy or given up: the holder as last seen.
  const std::optional<LockHolder>& holder() const { return holder_; }
  // True when a dead holder's lock was cleared on the way: a save crashed, and
  // may have left its temporary files.
  bool cleared_dead_holder() const { return cleared_dead_holder_; }
  // True unless the lock was made as a file and holds another save's text
  // now. A share's client may make a file "exclusively" for two clients at
  // once (smbnetfs does, now and then); the later one's text stands, and the
  // other save has lost its turn.
  bool is_still_held() const;

 private:
  std::string path_;
  std::string text_;
  LockFileResult result_ = LockFileResult::unavailable;
  std::optional<LockHolder> holder_;
  bool cleared_dead_holder_ = false;
  bool made_as_file_ = false;
  std::optional<SaveName> name_;
};

// Tries again for a couple of seconds, in short steps, what a share (SMB)
// refuses while another client has the file open for a moment; attempt is
// true once done, and passes tells from its errno whether the refusal may
// pass. True when done.
bool try_while_in_use(const std::function<bool()>& attempt, bool (*passes)(int error));

// The lock file's name for the data file at path.
std::string lock_file_path(const std::string& data_path);

}  // namespace platform
