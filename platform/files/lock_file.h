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

#include <chrono>
#include <optional>
#include <string>

#include "platform/files/save_names.h"

namespace platform {

// The text of the lock file this process takes: host, machine and boot
// identities, account, pid namespace, process, its start time and the time
// taken.
std::string lock_holder_text();

// True when the holder text names a process that is certainly gone.
bool is_dead_holder(const std::string& text);

enum class LockFileResult {
  held,
  unavailable,  // the folder takes no lock file (read-only, no permission): no turns across
                // machines
  busy,         // another save held it longer than the patience
};

// The lock file of the data file at path, held while it lives.
class LockFile {
 public:
  LockFile(const std::string& data_path, std::chrono::milliseconds patience);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  LockFileResult result() const { return result_; }
  // True when a dead holder's lock was cleared on the way: a save crashed, and
  // may have left its temporary files.
  bool cleared_dead_holder() const { return cleared_dead_holder_; }

 private:
  std::string path_;
  std::string text_;
  LockFileResult result_ = LockFileResult::unavailable;
  bool cleared_dead_holder_ = false;
  std::optional<SaveName> name_;
};

// The lock file's name for the data file at path.
std::string lock_file_path(const std::string& data_path);

// The pause before another try at a lock held elsewhere, the operator's keys
// and the signals heard meanwhile; false, without a pause, once deadline has
// passed.
bool wait_to_retry_lock(std::chrono::steady_clock::time_point deadline);

}  // namespace platform
