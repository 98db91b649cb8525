// The application's key file keys\key.<AA>: one value per CR LF line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/data_file.h"
#include "console/messages.h"
#include "installer/default_key_file.h"
#include "installer/line_map.h"
#include "platform/files/files.h"

namespace installer {

inline constexpr int key_line_table_size = 300;
inline constexpr int key_lines_read = 298;  // lines beyond are not loaded

// Line n is value slot n.
using KeyFileMap = std::array<console::DataFileLine, key_file_line_count + 1>;

constexpr KeyFileMap make_key_file_map() {
  KeyFileMap map{};
  for (int line = 1; line <= key_file_line_count; ++line) map[line].slot = line;
  return map;
}

inline constexpr KeyFileMap key_file_map = make_key_file_map();

inline constexpr console::DataFileDescription key_file_description = {
    .name = "key file",
    .dos_name_prefix = "keys\\key.",
    .lines = key_file_map,
    .created_lines = default_key_file_line_count,
    .line_end = "\r\n",
    .new_file_mode = 0666,
    .changed_question = "Key File Has Changed Since It Was Read - Overwrite Y/N",
    .failed_message = "The Key File Could Not Be Written... Please Hit Any Key",
};

struct KeyFileState {
  std::array<std::string, key_line_table_size> lines;  // the file as read; line 0 unused
  platform::FileVersion version;                       // of the file as last read or saved
};

extern KeyFileState key_file_state;
void reset_key_file();

// Fills the key line table, offering to create a missing file; false when
// there is no usable key file.
bool load_key_file(std::string_view application_code);
// Fills the key line table from the file, asking nothing; false when it
// cannot be read.
bool read_key_file(std::string_view application_code);
// Copies the key line table into the form's value slots.
void take_key_file_values();
bool ask_create(std::string_view name);
// Writes a new key file; false when it cannot be written.
bool create_key_file(const std::string& path);
// Writes the form's values as the key file of the current application.
console::SaveResult save_key_file();

}  // namespace installer
