// What reading a data file and saving it share: paths beside a file and links
// followed.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/files/files.h"

namespace platform {

// The folder a path names a file in ("." for none), the file's own name, and
// a name beside the file.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);
std::string beside(const std::string& path, const std::string& name);
std::optional<std::string> follow_links(std::string path);

}  // namespace platform
