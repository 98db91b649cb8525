// The application's key file keys\key.<AA>: one value per CR LF line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace installer {

inline constexpr int key_line_table_size = 300;
inline constexpr int key_lines_read = 298;  // lines beyond are not loaded

struct KeyFileState {
  std::array<std::string, key_line_table_size> lines;  // the file as read; line 0 unused
  platform::FileVersion version;                       // of the file as last read or saved
};

extern KeyFileState key_file_state;
void reset_key_file();

// "keys\key.<code>" as the Linux path of the file that exists, or would.
std::string key_file_path(std::string_view application_code);

// The bytes of a new key file.
std::string default_key_file();

// Fills the key line table, offering to create a missing file. error_code is
// 0 on success and 1 when there is no usable key file.
void load_key_file(std::string_view application_code);
bool ask_create(std::string_view name);
// error_code becomes 4 when the file cannot be written.
void create_key_file(const std::string& path);
// Writes value slots 1 to 283 as the key file of the current application.
void save_key_file();

}  // namespace installer
