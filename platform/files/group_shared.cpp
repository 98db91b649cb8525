// The office folder shared by its group.
#include "platform/files/group_shared.h"

#include <sys/stat.h>

#include "platform/files/reading.h"

namespace platform {

bool in_group_shared_folder(const std::string& path) {
  struct stat folder {};
  return ::stat(folder_of(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0;
}

bool open_to_group(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  if ((mode & S_IRUSR) != 0) mode |= S_IRGRP;
  if ((mode & S_IWUSR) != 0) mode |= S_IWGRP;
  return mode == (info.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

}  // namespace platform
