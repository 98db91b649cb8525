// Data files with DOS names on Linux: name mapping, whole-file reading and
// atomic whole-file replacement.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system calls a replacement makes, as a seam through which tests inject
// failures. The defaults are the real calls.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

struct FilesState {
  FileCalls calls;  // the system calls in use
};

extern FilesState files_state;
void reset_files();

// A DOS name (backslashes, any letter case) as a Linux path relative to the
// current directory: backslashes become slashes, and each part that exists
// under another letter case is spelled as it exists.
std::string dos_path(std::string_view dos_name);

// True when a name part can stand in a file name without leaving its folder:
// not empty, not "." or "..", no slash, backslash or control character.
bool is_plain_name_part(std::string_view part);

// True when a user or application code can stand in a file name without
// leaving the data folder: empty (no name yet) or a plain name part.
bool names_a_file(std::string_view code);

bool path_exists(const std::string& path);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

enum class ReplaceResult {
  replaced,
  read_only,      // the file exists and may not be written
  cannot_create,  // no folder, no permission or no space for the new copy
  write_failed,   // a write, the flush to disk, the close or the rename failed
};

// Replaces the file's contents with bytes, or creates it, so that a reader
// sees the old file or the new one and never a torn one: a temporary file
// beside it is written, flushed to disk and renamed over it; the old file's
// permission bits are kept, and so are its owner and group where we may set
// them. On any failure the old file stays as it was and the temporary file is
// removed.
// A file that does not exist yet is created with new_file_mode (less the umask).
ReplaceResult replace_file(const std::string& path, std::string_view bytes,
                           mode_t new_file_mode = 0666);

// The temporary name a replacement of path writes first; at most one per file.
std::string temporary_path_for(const std::string& path);

}  // namespace platform
