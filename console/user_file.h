// The user file col-parm.<UUU> as both programs see it: which line holds which
// value slot and colour-table entry, its name, and the reading of its colours.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace console {

inline constexpr int user_file_line_count = 60;    // a saved file has exactly these
inline constexpr int user_file_colour_lines = 42;  // the installer reads no further

// One line of the file: the value slot of the user setup's form that holds it,
// and the colour-table entry it also gives (0 for none).
struct UserFileLine {
  int slot = 0;
  int colour_entry = 0;
};

// Lines 1 to 60 at their own index; index 0 is unused.
using UserFileMap = std::array<UserFileLine, user_file_line_count + 1>;
extern const UserFileMap user_file_map;

// The Linux path of prefix and code ("col-parm." and ABC), found under any
// letter case; nothing when the code cannot name a file.
std::optional<std::string> user_file_path(std::string_view prefix, std::string_view code);

// The file's bytes; nothing when the code names no file or the file does not open.
// version, when given, becomes the version read, or that of no file when none was.
std::optional<std::string> read_user_file(std::string_view prefix, std::string_view code,
                                          platform::FileVersion* version = nullptr);

// For a colour line, stores the line's number in its colour-table entry.
void take_colour_line(int line, std::string_view text);

}  // namespace console
