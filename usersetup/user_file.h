// Reading and writing the user file col-parm.<UUU> of the user being edited.
#pragma once

#include <string_view>

namespace usersetup {

// The user file cannot be written: the old file, if any, stays as it was.
inline constexpr int error_user_file_write = 4;

// Reads the file named by prefix and the user code over the form's values and
// the colour table; nothing is emptied first. error_code is 0 on success and
// 2 when the file does not open (a new user).
void load_user_file(std::string_view prefix);

// Writes the 60 lines of the user file from the form's values, replacing the
// file atomically; a new file is readable by its owner only, since it holds
// the password. error_code is 0 on success and 4 when it cannot be written.
void save_user_file(std::string_view prefix);

}  // namespace usersetup
