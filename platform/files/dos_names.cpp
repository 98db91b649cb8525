// DOS names on Linux: a name spelled as it exists under any letter case, and
// the codes that may stand in a file name.
#include "platform/files/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"

namespace platform {

namespace {

bool equal_without_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper_case_letter(x) == upper_case_letter(y);
         });
}

bool exists_no_follow(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The name of an entry of folder that equals part but for letter case; the
// first in byte order when several do, so the choice never depends on the
// order in which the folder lists them.
std::optional<std::string> read_other_case(const char* folder, const std::string& part) {
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> first;
  while (const dirent* entry = ::readdir(dir)) {
    if (equal_without_case(entry->d_name, part) && (!first || entry->d_name < *first)) {
      first = entry->d_name;
    }
  }
  ::closedir(dir);
  return first;
}

constexpr std::size_t found_names_kept = 8;
// A change within the clock tick of the reading leaves the folder's time as
// it was; a folder changed this recently is read again. Two seconds cover the
// coarse times of some file systems and a server's clock a little ahead.
constexpr std::int64_t settled_nanoseconds = 2'000'000'000;

std::int64_t nanoseconds_of(const timespec& time) {
  return time.tv_sec * 1'000'000'000 + time.tv_nsec;
}

// The same, from what the folder held when last read for part where it has
// not changed since: an entry made, removed or renamed changes its
// modification time.
std::optional<std::string> find_other_case(const std::string& folder, const std::string& part) {
  const char* folder_path = folder.empty() ? "." : folder.c_str();
  timespec now_time{};
  ::clock_gettime(CLOCK_REALTIME, &now_time);
  struct stat now {};
  if (::stat(folder_path, &now) != 0) return std::nullopt;
  FoundName looked_up{folder,
                      {},
                      static_cast<std::uint64_t>(now.st_dev),
                      static_cast<std::uint64_t>(now.st_ino),
                      nanoseconds_of(now.st_mtim),
                      nanoseconds_of(now_time),
                      std::nullopt};
  std::transform(part.begin(), part.end(), std::back_inserter(looked_up.part), upper_case_letter);
  std::vector<FoundName>& found = files_state.found_names;
  const auto kept = std::find_if(found.begin(), found.end(), [&looked_up](const FoundName& one) {
    return one.folder == looked_up.folder && one.part == looked_up.part;
  });
  if (kept != found.end()) {
    const bool unchanged = kept->device == looked_up.device && kept->inode == looked_up.inode &&
                           kept->modified == looked_up.modified &&
                           kept->read - kept->modified >= settled_nanoseconds;
    if (unchanged && (!kept->entry || exists_no_follow(folder + *kept->entry))) return kept->entry;
    found.erase(kept);
  }
  looked_up.entry = read_other_case(folder_path, part);
  if (found.size() == found_names_kept) found.pop_back();
  found.insert(found.begin(), looked_up);
  return looked_up.entry;
}
}  // namespace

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

bool is_missing(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}
}  // namespace platform
