// Whether a file is still the version a program read: its stat fields first,
// since any change seen there is one, then its bytes, since a file server's
// attribute cache can show the fields of the version before.
#pragma once

#include <sys/stat.h>

#include "platform/files/files.h"

namespace platform {

// The version an open file's stat shows; its bytes are not read.
FileVersion version_of(const struct stat& info);

// The bytes of the open file from its start, or nothing when it cannot be read
// or holds more than data_file_size_limit.
std::optional<std::string> read_open_file(int fd);

// The bytes of the file open at fd, whose stat is info; where fd was opened
// for writing only, read through path where it names the same file.
std::optional<std::string> read_file_bytes(int fd, const struct stat& info,
                                           const std::string& path);

// True when the file open at fd (-1: there is none), whose stat is info, is
// the version expected: the same stat fields and the same bytes. path names
// the same file, to read it where fd was opened for writing only.
bool is_still_version(const FileVersion& expected, int fd, const struct stat& info,
                      const std::string& path);

}  // namespace platform
