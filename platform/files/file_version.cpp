// Telling one version of a data file from another, and reading an open file
// steadily through a file server's client.
#include "platform/files/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/pc/descriptor.h"

namespace platform {

namespace {

// How often a reading that did not hold still is tried again.
constexpr int reading_attempts = 8;

// The file systems whose client serves a file server's bytes (statfs(2)'s
// f_type): FUSE (sshfs, smbnetfs), NFS, SMB and CIFS, 9P and Ceph.
constexpr std::array<unsigned long, 7> shared_file_systems = {
    fuse_file_system, 0x6969, 0xfe534d42, 0xff534d42, 0x517b, 0x01021997, 0x00c36400,
};

bool same_status(const struct stat& a, const struct stat& b) {
  return version_of(a) == version_of(b);
}

// The bytes from the start to the end, at most one past the size limit.
std::optional<std::string> read_from_start(int fd) {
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
    if (contents.size() > data_file_size_limit) return contents;
  }
}

}  // namespace

bool is_on_a_share(int fd) {
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return false;
  const auto type = static_cast<unsigned long>(system.f_type);
  for (const unsigned long shared : shared_file_systems) {
    if (type == shared) return true;
  }
  return false;
}

// Checks a file against an earlier version in two stages. The stat fields are compared first, and
// the contents are read only when those agree. version_of leaves bytes unset, so its result equals
// a version with contents only once bytes is filled in.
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

bool fresh_status(int fd, struct stat& info) {
  struct statx fresh {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0) {
    // A kernel or a sandbox without statx: what fstat shows is all there is.
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM) return false;
    return ::fstat(fd, &info) == 0;
  }
  info = {};
  info.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
  info.st_ino = static_cast<ino_t>(fresh.stx_ino);
  info.st_mode = fresh.stx_mode;
  info.st_nlink = static_cast<nlink_t>(fresh.stx_nlink);
  info.st_uid = fresh.stx_uid;
  info.st_gid = fresh.stx_gid;
  info.st_rdev = makedev(fresh.stx_rdev_major, fresh.stx_rdev_minor);
  info.st_size = static_cast<off_t>(fresh.stx_size);
  info.st_blksize = static_cast<blksize_t>(fresh.stx_blksize);
  info.st_blocks = static_cast<blkcnt_t>(fresh.stx_blocks);
  info.st_atim = {fresh.stx_atime.tv_sec, fresh.stx_atime.tv_nsec};
  info.st_mtim = {fresh.stx_mtime.tv_sec, fresh.stx_mtime.tv_nsec};
  info.st_ctim = {fresh.stx_ctime.tv_sec, fresh.stx_ctime.tv_nsec};
  return true;
}

OpenFileReading read_open_file(int fd) {
  const bool on_a_share = is_on_a_share(fd);
  std::optional<std::string> before;  // the reading before, where it held still
  for (int attempt = 0; attempt < reading_attempts; ++attempt) {
    OpenFileReading reading;
    struct stat start {};
    if (!fresh_status(fd, start)) return {std::nullopt, {}, errno};
    if (static_cast<std::uintmax_t>(start.st_size) > data_file_size_limit) return {};
    reading.bytes = read_from_start(fd);
    if (!reading.bytes) return {std::nullopt, {}, errno};
    if (reading.bytes->size() > data_file_size_limit) return {};
    if (!fresh_status(fd, reading.info)) return {std::nullopt, {}, errno};
    // Fewer bytes than the size is a reading cut short; more, read to the
    // end, is a file whose size tells less (as /proc's).
    const bool held_still = reading.bytes->size() >= static_cast<std::uintmax_t>(start.st_size) &&
                            same_status(start, reading.info);
    if (!held_still) {
      before.reset();
      continue;
    }
    if (!on_a_share || before == reading.bytes) return reading;
    before = std::move(reading.bytes);
  }
  return {std::nullopt, {}, EAGAIN};
}

std::optional<std::string> read_file_bytes(int fd, const struct stat& info,
                                           const std::string& path) {
  OpenFileReading reading = read_open_file(fd);
  // A descriptor opened only for writing (a file this saver may write but
  // not read) is read through a new one, if that is still the same file.
  if (!reading.bytes && reading.error == EBADF) {
    const OwnedDescriptor reader(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat seen {};
    if (reader.valid() && ::fstat(reader.get(), &seen) == 0 && seen.st_dev == info.st_dev &&
        seen.st_ino == info.st_ino) {
      reading = read_open_file(reader.get());
    }
  }
  return std::move(reading.bytes);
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
