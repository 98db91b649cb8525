// Reading a data file whole, and the path safety that keeps reads and saves
// in the office folder.
#include "platform/files/reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/files/file_version.h"
#include "platform/files/files.h"
#include "platform/files/lock_file.h"
#include "platform/pc/descriptor.h"

namespace platform {

namespace {

constexpr int link_hops_limit = 40;  // as the kernel's own limit for a path

}  // namespace

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string beside(const std::string& path, const std::string& name) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// The path a save writes: the file itself, or the file a chain of symbolic
// links ends at (which need not exist yet); nothing for a loop (errno ELOOP)
// or a link that cannot be read.
std::optional<std::string> follow_links(std::string path) {
  for (int hop = 0; hop < link_hops_limit; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : beside(path, target);
  }
  errno = ELOOP;
  return std::nullopt;
}
bool stays_in_current_folder(const std::string& path) {
  const std::optional<std::string> target = follow_links(path);
  if (!target) return false;
  std::unique_ptr<char, decltype(&std::free)> here(::realpath(".", nullptr), &std::free);
  // The file itself where it exists (its name may be ".."), else its folder.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(target->c_str(), nullptr),
                                                   &std::free);
  if (!real) real.reset(::realpath(folder_of(*target).c_str(), nullptr));
  if (!here || !real) return false;
  const std::string_view folder(here.get());
  const std::string_view file(real.get());
  if (folder == "/") return true;
  return file == folder || (file.size() > folder.size() &&
                            file.substr(0, folder.size()) == folder && file[folder.size()] == '/');
}

FileVersion file_version(const std::string& path) {
  FileVersion version;
  if (read_whole_file(path, &version)) return version;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return version_of(info);
}

namespace {

FileRead read_file_once(const std::string& path, FileVersion* version) {
  FileRead read;
  const auto fail = [&read](ReadProblem problem, int error = 0) {
    read.problem = problem;
    read.error = error;
    return read;
  };
  // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
  const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return fail(ReadProblem::missing, error);
    if (error == EACCES || error == EPERM) {
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0) read.type = info.st_mode & S_IFMT;
      return fail(ReadProblem::denied, error);
    }
    return fail(ReadProblem::failed, error);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(ReadProblem::failed, errno);
  read.type = info.st_mode & S_IFMT;
  if (!S_ISREG(info.st_mode)) return fail(ReadProblem::not_a_file);
  if (static_cast<std::uintmax_t>(info.st_size) > data_file_size_limit) {
    return fail(ReadProblem::too_large);
  }
  OpenFileReading reading = read_open_file(fd.get());
  if (!reading.bytes) {
    if (reading.error == 0) return fail(ReadProblem::too_large);
    return fail(ReadProblem::failed, reading.error);
  }
  if (version != nullptr) {
    *version = version_of(reading.info);
    version->bytes = reading.bytes;
  }
  read.bytes = std::move(reading.bytes);
  return read;
}

bool is_folder_on_a_share(const std::string& path) {
  const OwnedDescriptor folder(
      ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  return folder.valid() && is_on_a_share(folder.get());
}

}  // namespace

// A share's client that replaces a file by removing it and renaming the new
// copy to its name (smbnetfs) shows the file missing for a moment while
// another workstation saves it. A missing file on a share is looked for
// again while its lock file stands, until that save is done, for a couple of
// seconds at most (a save that crashed leaves its lock file, and the file is
// missing then). Missing with no lock file is looked for once more: the save
// may have ended between the reading and the look at its lock file; missing
// twice so is missing indeed. A file removed while it is read is gone too:
// smbnetfs asks the server for an open file's status by its name.
FileRead read_file(const std::string& path, FileVersion* version) {
  FileRead read = read_file_once(path, version);
  const auto missing = [&read] {
    return read.error == ENOENT &&
           (read.problem == ReadProblem::missing || read.problem == ReadProblem::failed);
  };
  if (!missing() || !is_folder_on_a_share(path)) return read;
  bool missing_unlocked = false;
  try_while_in_use(
      [&] {
        read = read_file_once(path, version);
        if (!missing()) return true;
        struct stat lock {};
        if (::lstat(lock_file_path(path).c_str(), &lock) == 0) {
          missing_unlocked = false;
          return false;
        }
        if (missing_unlocked) return true;
        missing_unlocked = true;
        return false;
      },
      [](int) { return true; });
  return read;
}

std::optional<std::string> read_whole_file(const std::string& path, FileVersion* version) {
  return read_file(path, version).bytes;
}

}  // namespace platform
