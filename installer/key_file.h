// The application's key file keys\key.<AA>: one value per CR LF line.
#pragma once

#include <string>
#include <string_view>

#include "console/data_file.h"
#include "console/messages.h"
#include "installer/default_key_file.h"
#include "installer/line_map.h"
#include "platform/files/files.h"

namespace installer {

// A load reads line after line until the end of the file; the lines after it
// keep the form's values.
inline constexpr console::ReadGroup key_file_read_groups[] = {{1, key_file_line_count, true}};

inline constexpr console::DataFileDescription key_file_description = {
    .name = "key file",
    .dos_name_prefix = "keys\\key.",
    .line_count = key_file_line_count,
    .read_groups = key_file_read_groups,
    .new_file_line_count = default_key_file_line_count,
    .new_file_lines = default_key_file_lines,
    .line_end = "\r\n",
    .new_file_mode = 0666,
    .changed_question = "Key File Has Changed Since It Was Read - Overwrite Y/N",
    .failed_message = "The Key File Could Not Be Written... Please Hit Any Key",
};

struct KeyFileState {
  platform::FileVersion version;  // of the file as last read or saved
};

extern KeyFileState key_file_state;
void reset_key_file();

// Reads the key file into the form, offering to create a missing file; what
// the last read found.
platform::FileRead load_key_file(std::string_view application_code);
// Reads the key file into the form, asking nothing.
platform::FileRead read_key_file(std::string_view application_code);
bool ask_create(std::string_view name);
// Writes a new key file, unless another program made one meanwhile; false
// when it cannot be written.
bool create_key_file(const std::string& path);
// Writes the form's values as the key file of the current application;
// reason, when given, says why a save failed.
console::SaveResult save_key_file(std::string* reason = nullptr);

}  // namespace installer
