// The user file: read through its description, written whole.
#include "usersetup/user_file.h"

#include <optional>
#include <string>

#include "console/data_file.h"
#include "console/form.h"
#include "console/messages.h"
#include "console/text.h"
#include "console/user_file_description.h"
#include "usersetup/user_setup.h"

namespace usersetup {

namespace {

// Lines 1 to 44 always come in; of the two groups after them, each ends with
// the read that met the end of the file, so a short file leaves the form's
// later values as they were.
constexpr int always_read_lines = 44;
constexpr int second_data_matter_lines_end = 51;

int read_into_slot(console::TextReader& reader, int line) {
  std::string text;
  const int ended_by = console::read_text_line(reader, text);
  console::set_value(console::user_file_description.lines[line].slot, text);
  console::take_colour_line(line, text);
  return ended_by;
}

void read_group(console::TextReader& reader, int first_line, int last_line) {
  for (int line = first_line; line <= last_line; ++line) {
    if (read_into_slot(reader, line) == console::line_ended_by_end) return;
  }
}

}  // namespace

bool load_user_file() {
  const std::optional<std::string> bytes = console::read_data_file(
      console::user_file_description, user_setup_state.user_code, &user_setup_state.file_version);
  if (!bytes) return false;
  console::TextReader reader{*bytes};
  for (int line = 1; line <= always_read_lines; ++line) read_into_slot(reader, line);
  read_group(reader, always_read_lines + 1, second_data_matter_lines_end);
  read_group(reader, second_data_matter_lines_end + 1,
             console::saved_lines(console::user_file_description));
  return true;
}

console::SaveResult save_user_file() {
  return console::save_data_file(console::user_file_description, user_setup_state.user_code,
                                 user_setup_state.file_version);
}

}  // namespace usersetup
