// DOS names on Linux: a name spelled as it exists under any letter case, and
// the codes that may stand in a file name.
#include "platform/files/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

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
}  // namespace platform
