// Keeping, pruning, listing and reading the earlier versions of a data file.
#include "platform/files/earlier_versions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/files/group_shared.h"
#include "platform/files/reading.h"
#include "platform/pc/descriptor.h"
#include "platform/pc/system_clock.h"
#include "platform/pc/write_all.h"

namespace platform {

namespace {

std::string versions_folder_of(const std::string& path) {
  const std::string folder = folder_of(path);
  return folder == "." ? std::string(earlier_versions_folder)
                       : std::string(earlier_versions_folder) + "/" + folder;
}

// The number of a version's name ("key.DM.~12~" for key.DM), or nothing.
std::optional<int> version_number(std::string_view entry, const std::string& base) {
  const std::string prefix = base + ".~";
  if (entry.size() <= prefix.size() + 1 || !entry.starts_with(prefix) || !entry.ends_with("~")) {
    return std::nullopt;
  }
  const std::string_view digits = entry.substr(prefix.size(), entry.size() - prefix.size() - 1);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(digits));
}

// The names in the folder that are versions of base, by number, and the
// temporary copies a crashed keeping left.
struct FolderEntries {
  std::vector<int> numbers;
  std::vector<std::string> stale;
};

FolderEntries folder_entries(const std::string& folder, const std::string& base) {
  FolderEntries found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  const std::string temporary_prefix = "." + base + ".~";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (const std::optional<int> number = version_number(name, base)) {
      found.numbers.push_back(*number);
    } else if (name.starts_with(temporary_prefix) && name.ends_with("~.new")) {
      found.stale.push_back(folder + "/" + std::string(name));
    }
  }
  ::closedir(dir);
  std::sort(found.numbers.begin(), found.numbers.end());
  return found;
}

// Makes the folders of the path up to the versions' own; in a folder shared
// by its group they are the group's, whatever the umask. 0 or the errno.
int make_folders(const std::string& folder) {
  std::size_t at = 0;
  for (;;) {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    const bool made = ::mkdir(part.c_str(), 0777) == 0;
    if (!made && errno != EEXIST) return errno;
    // A link planted at a folder's name is never followed.
    struct stat info {};
    if (::lstat(part.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (made && in_group_shared_folder(part)) {
      ::chmod(part.c_str(), (info.st_mode & 07777) | S_IRWXG | S_ISGID);
    }
    if (at == std::string::npos) return 0;
  }
}

// Writes the version to a copy of its own and renames it to its name, so
// that a version is whole or not there. 0 or the errno.
int write_version(const std::string& temporary, const std::string& name, std::string_view bytes,
                  mode_t mode, gid_t group) {
  OwnedDescriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return errno;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && info.st_gid != group && ::fchown(fd.get(), -1, group) != 0) {
    mode &= ~static_cast<mode_t>(S_IRWXG);
  }
  int error = 0;
  if (::fchmod(fd.get(), mode & 0777) != 0 || !write_all(fd.get(), bytes) ||
      ::fdatasync(fd.get()) != 0) {
    error = errno;
  }
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

std::string earlier_version_path(const std::string& path, int number) {
  return versions_folder_of(path) + "/" + base_of(path) + ".~" + std::to_string(number) + "~";
}

std::vector<EarlierVersion> earlier_versions(const std::string& path) {
  std::vector<EarlierVersion> versions;
  for (const int number : folder_entries(versions_folder_of(path), base_of(path)).numbers) {
    EarlierVersion version{number, earlier_version_path(path, number), 0, {}};
    struct stat info {};
    if (::lstat(version.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    version.size = static_cast<std::int64_t>(info.st_size);
    version.kept_at = iso_time_text(local_time_of(info.st_mtim.tv_sec));
    versions.push_back(std::move(version));
  }
  return versions;
}

KeptVersion keep_earlier_version(const std::string& path, std::string_view bytes, mode_t mode,
                                 gid_t group) {
  const std::string folder = versions_folder_of(path);
  KeptVersion kept;
  kept.path = folder;
  if (const int error = make_folders(folder); error != 0) {
    kept.error = error;
    return kept;
  }
  const std::string base = base_of(path);
  const FolderEntries entries = folder_entries(folder, base);
  for (const std::string& stale : entries.stale) ::unlink(stale.c_str());
  const int number = entries.numbers.empty() ? 1 : entries.numbers.back() + 1;
  kept.path = earlier_version_path(path, number);
  // Never through a link planted at the folder's name or on the way.
  if (!stays_in_current_folder(kept.path)) {
    kept.error = ELOOP;
    return kept;
  }
  const std::string temporary = folder + "/." + base + ".~" + std::to_string(number) + "~.new";
  if (const int error = write_version(temporary, kept.path, bytes, mode, group); error != 0) {
    kept.error = error;
    return kept;
  }
  kept.number = number;
  for (const int old : entries.numbers) {
    if (old <= number - earlier_versions_kept) ::unlink(earlier_version_path(path, old).c_str());
  }
  return kept;
}

FileRead read_earlier_version(const std::string& path, int number) {
  const std::string name = earlier_version_path(path, number);
  if (!stays_in_current_folder(name)) {
    FileRead refused;
    refused.problem = is_missing(name) ? ReadProblem::missing : ReadProblem::outside;
    return refused;
  }
  return read_file(name);
}

}  // namespace platform
