// Telling one version of a data file from another.
#include "platform/files/file_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc/descriptor.h"

namespace platform {

FileVersion version_of(const struct stat& info) {
  FileVersion version;
  version.exists = true;
  version.device = static_cast<std::uint64_t>(info.st_dev);
  version.inode = static_cast<std::uint64_t>(info.st_ino);
  version.size = static_cast<std::int64_t>(info.st_size);
  version.modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  version.modified_nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  version.status_changed_seconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
  version.status_changed_nanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
  return version;
}

std::optional<std::string> read_open_file(int fd) {
  std::string contents;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(contents.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
    if (contents.size() > data_file_size_limit) return std::nullopt;
  }
}

std::optional<std::string> read_file_bytes(int fd, const struct stat& info,
                                           const std::string& path) {
  if (std::optional<std::string> bytes = read_open_file(fd)) return bytes;
  const OwnedDescriptor reader(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat seen {};
  if (reader.valid() && ::fstat(reader.get(), &seen) == 0 && seen.st_dev == info.st_dev &&
      seen.st_ino == info.st_ino) {
    return read_open_file(reader.get());
  }
  return std::nullopt;
}

bool is_still_version(const FileVersion& expected, int fd, const struct stat& info,
                      const std::string& path) {
  if (fd < 0) return !expected.exists;
  if (!expected.exists) return false;
  FileVersion now = version_of(info);
  now.bytes = expected.bytes;
  if (now != expected) return false;
  return read_file_bytes(fd, info, path) == expected.bytes;
}

}  // namespace platform
