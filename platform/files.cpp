// DOS-style data files on Linux.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace platform {

namespace {

ssize_t system_write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
int system_fsync(int fd) {
  return ::fsync(fd);
}
int system_close(int fd) {
  return ::close(fd);
}
int system_rename(const char* from, const char* to) {
  return ::rename(from, to);
}

constexpr FileCalls system_calls{system_write, system_fsync, system_close, system_rename};

char fold_case(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool equal_without_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return fold_case(x) == fold_case(y);
         });
}

bool exists_no_follow(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The name of an entry of folder that equals part but for letter case; the
// first in byte order when several do, so the choice never depends on the
// order in which the folder lists them.
std::optional<std::string> find_other_case(const std::string& folder, const std::string& part) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (equal_without_case(entry->d_name, part)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = files_state.calls.write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable; the new contents are in place either way.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FilesState files_state{system_calls};

void reset_files() {
  files_state = FilesState{system_calls};
}

std::string dos_path(std::string_view dos_name) {
  std::string name(dos_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string resolved;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    std::string candidate = resolved + part;
    if (!part.empty() && part != "." && part != ".." && !exists_no_follow(candidate)) {
      if (auto other = find_other_case(resolved, part)) candidate = resolved + *other;
    }
    resolved = candidate;
    if (end == name.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

bool is_plain_name_part(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return std::none_of(part.begin(), part.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 32 || byte == 127;
  });
}

bool names_a_file(std::string_view code) {
  return code.empty() || is_plain_name_part(code);
}

bool path_exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string contents;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return contents;
}

std::string temporary_path_for(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + ".new";
}

ReplaceResult replace_file(const std::string& path, std::string_view bytes, mode_t new_file_mode) {
  struct stat old_file {};
  const bool had_file = ::stat(path.c_str(), &old_file) == 0;
  if (had_file) {
    if (!S_ISREG(old_file.st_mode)) return ReplaceResult::cannot_create;
    // A file without any write bit is read-only for everyone, root included,
    // although the rename below could replace it.
    if ((old_file.st_mode & 0222) == 0) return ReplaceResult::read_only;
    if (::access(path.c_str(), W_OK) != 0) return ReplaceResult::read_only;
  }

  const std::string temporary = temporary_path_for(path);
  ::unlink(temporary.c_str());  // a copy left by a crash
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        new_file_mode);
  if (fd < 0) return ReplaceResult::cannot_create;

  if (had_file && ::fchown(fd, old_file.st_uid, old_file.st_gid) != 0) {
    // Only root may give the copy away; anyone else's save keeps their own
    // name on it, as a copy made by them would have.
  }
  bool ok = !had_file || ::fchmod(fd, old_file.st_mode & 07777) == 0;
  ok = ok && write_all(fd, bytes);
  // One fsync only: after a failure the kernel may have dropped the dirty
  // pages, and a second fsync could report success for data that is lost.
  ok = ok && files_state.calls.fsync(fd) == 0;
  const bool closed = files_state.calls.close(fd) == 0;
  ok = ok && closed;
  ok = ok && files_state.calls.rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return ReplaceResult::write_failed;
  }
  sync_folder(folder_of(path));
  return ReplaceResult::replaced;
}

}  // namespace platform
