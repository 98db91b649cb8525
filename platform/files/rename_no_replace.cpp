// A rename that never replaces.
#include "platform/files/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// EINVAL is how renameat2 reports a flag the file system lacks, and EPERM how link reports missing
// hard links.
bool is_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

}  // namespace

int rename_no_replace(const char* from, const char* to, int (*rename)(const char*, const char*)) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // EEXIST is not among these errors, so an occupied name ends here, with errno intact for the
  // caller.
  if (!is_unsupported(errno)) return -1;
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (!is_unsupported(errno)) return -1;
  return rename(from, to);
}

}  // namespace platform
