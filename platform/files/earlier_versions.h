// Earlier versions of a data file: the bytes each save replaced, the last few
// kept per file for a restore, as GNU numbered backups are named.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace platform {

// A folder of the office folder that holds no data file: the other programs
// of the office look for theirs in the office folder and in keys/. A data
// file's versions are "vek-versions/<its path>.~N~", N counting up.
inline constexpr std::string_view earlier_versions_folder = "vek-versions";
inline constexpr int earlier_versions_kept = 10;

struct EarlierVersion {
  int number = 0;
  std::string path;
  std::int64_t size = 0;
  std::string kept_at;  // when the save that replaced it ran, with its zone
};

// The versions of the data file at path (relative to the office folder) that
// are kept, the oldest first.
std::vector<EarlierVersion> earlier_versions(const std::string& path);

struct KeptVersion {
  int number = 0;    // 0 where it was not kept
  int error = 0;     // why not
  std::string path;  // the version's, or the one it could not be written at
};

// Keeps bytes, which a save of the file at path replaced, as its next
// version, with the file's mode and group (where the group cannot be kept,
// the group's permissions are dropped: the version is never more open than
// the file), and in the same step removes those beyond the last
// earlier_versions_kept. The caller holds the file's lock, so no other save
// keeps a version of it meanwhile.
KeptVersion keep_earlier_version(const std::string& path, std::string_view bytes, mode_t mode,
                                 gid_t group);

// The bytes of version number of the file at path, or why not.
FileRead read_earlier_version(const std::string& path, int number);

// Where version number of the file at path is kept.
std::string earlier_version_path(const std::string& path, int number);

}  // namespace platform
