// Appending to the office log, and reading it back.
#include "platform/files/office_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_version.h"
#include "platform/files/group_shared.h"
#include "platform/files/lock_file.h"
#include "platform/files/reading.h"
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
  struct statfs file_system {};
  if (::fstatfs(fd, &file_system) != 0 ||
      static_cast<unsigned long>(file_system.f_type) != fuse_file_system)
    return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_DIRECT);
}

}  // namespace

OfficeLogState office_log_state;

void reset_office_log() {
  office_log_state = OfficeLogState{};
}

namespace {

// Writes the line whole with one call; 0 or the errno. A short write is a
// full disk's.
int write_line(int fd, const std::string& line) {
  for (;;) {
    const ssize_t wrote = office_log_state.write(fd, line.data(), line.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (static_cast<std::size_t>(wrote) != line.size()) return ENOSPC;
    return 0;
  }
}

// The type of the mount that holds files of the device, as
// /proc/self/mountinfo gives it ("fuse.smbnetfs"); empty where not told.
std::string mount_type_of(dev_t device) {
  const OwnedDescriptor fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return {};
  std::string table;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd.get(), buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    table.append(buffer, static_cast<std::size_t>(got));
  }
  // Each line: id, parent id, major:minor, root, mount point, options, then
  // optional fields up to " - ", the type and the source.
  const std::string wanted =
      " " + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + " ";
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    const std::string_view line(table.data() + start, end - start);
    start = end + 1;
    const std::size_t numbers = line.find(wanted);
    const std::size_t type = line.find(" - ");
    if (numbers == std::string_view::npos || type == std::string_view::npos || numbers > type) {
      continue;
    }
    const std::string_view rest = line.substr(type + 3);
    return std::string(rest.substr(0, rest.find(' ')));
  }
  return {};
}

// A share's client that opens no file for appending: smbnetfs fails such an
// open with EIO, and then refuses every call to the server for seconds.
bool refuses_appending(const std::string& path) {
  struct statfs file_system {};
  struct stat folder {};
  const std::string folder_path = folder_of(path);
  return ::statfs(folder_path.c_str(), &file_system) == 0 &&
         static_cast<unsigned long>(file_system.f_type) == fuse_file_system &&
         ::stat(folder_path.c_str(), &folder) == 0 &&
         mount_type_of(folder.st_dev) == "fuse.smbnetfs";
}

// The line goes at the end as the server tells it, while the log's own lock
// file keeps other workstations' records from that end.
int append_under_lock_file(const std::string& path, const std::string& line) {
  const LockFile lock(path, files_state.lock_file_patience, in_group_shared_folder(path));
  if (lock.result() == LockFileResult::busy || lock.result() == LockFileResult::given_up) {
    return EWOULDBLOCK;
  }
  constexpr int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  OwnedDescriptor fd(::open(path.c_str(), flags | O_CREAT, 0666));
  if (!fd.valid()) return errno;
  struct stat info {};
  if (!fresh_status(fd.get(), info)) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (!lock.is_still_held()) return EWOULDBLOCK;
  if (::lseek(fd.get(), info.st_size, SEEK_SET) < 0) return errno;
  if (const int error = write_line(fd.get(), line); error != 0) return error;
  if (::close(fd.release()) != 0) return errno;
  return 0;
}

}  // namespace

int append_office_log(std::string_view record) {
  const std::string path(office_log_path);
  std::string line(record);
  line += '\n';
  if (refuses_appending(path)) return append_under_lock_file(path, line);
  OwnedDescriptor fd = open_for_appending(path.c_str());
  if (!fd.valid()) return errno;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  write_whole_on_fuse(fd.get());
  // One write: a second one could land after another workstation's record.
  if (const int error = write_line(fd.get(), line); error != 0) return error;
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
