// Appending to the office log, and reading it back.
#include "platform/files/office_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/group_shared.h"
#include "platform/pc/descriptor.h"

namespace platform {

namespace {

constexpr int append_flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// The log open for appending; a link at its name is never followed, and a
// log made meanwhile by another workstation is opened, never replaced.
OwnedDescriptor open_for_appending(const char* path) {
  OwnedDescriptor fd(::open(path, append_flags, 0));
  if (fd.valid() || errno != ENOENT) return fd;
  fd.reset(::open(path, append_flags | O_CREAT | O_EXCL, 0666));
  if (fd.valid()) {
    if (in_group_shared_folder(path)) open_to_group(fd.get());
    return fd;
  }
  if (errno == EEXIST) fd.reset(::open(path, append_flags, 0));
  return fd;
}

// A FUSE file system (sshfs) sends a buffered write to its server in pieces
// at page boundaries, and with O_APPEND each piece goes to the end of the
// file by itself: another workstation's record can land between two of
// them. Written directly, the record goes as one request, which the server
// appends whole.
void write_whole_on_fuse(int fd) {
  constexpr decltype(statfs::f_type) fuse_magic = 0x65735546;
  struct statfs file_system {};
  if (::fstatfs(fd, &file_system) != 0 || file_system.f_type != fuse_magic) return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_DIRECT);
}

}  // namespace

OfficeLogState office_log_state;

void reset_office_log() {
  office_log_state = OfficeLogState{};
}

int append_office_log(std::string_view record) {
  const std::string path(office_log_path);
  OwnedDescriptor fd = open_for_appending(path.c_str());
  if (!fd.valid()) return errno;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  write_whole_on_fuse(fd.get());
  std::string line(record);
  line += '\n';
  // One write: a second one could land after another workstation's record.
  // A short write is a full disk's.
  for (;;) {
    const ssize_t wrote = office_log_state.write(fd.get(), line.data(), line.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (static_cast<std::size_t>(wrote) != line.size()) return ENOSPC;
    break;
  }
  if (::close(fd.release()) != 0) return errno;
  return 0;
}

OfficeLogRead read_office_log() {
  const std::string path(office_log_path);
  const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return {std::nullopt, errno};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {std::nullopt, errno};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, EINVAL};
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {std::nullopt, errno};
    if (got == 0) return {std::move(text), 0};
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace platform
