// The contents of a newly created key file, by line.
#include "installer/default_key_file.h"

#include "installer/key_file.h"
#include "installer/line_map.h"

namespace installer {

namespace {

// Builds a new key file from a sparse table that lists only the lines with a starting value. The
// builder walks the line numbers from 1, looks each one up and adds the file's line end, so a line
// not in the table comes out empty.
struct DefaultLine {
  int line;
  std::string_view text;
};

constexpr DefaultLine default_lines[] = {
    {program_path_line, "\\VEK\\"},    {database_path_line, "\\VEK\\data\\"},
    {lines_per_page_line, "65"},       {page_feed_code_line, "12"},
    {characters_per_line_line, "80"},  {display_variable_line(1), "001"},
    {display_variable_line(2), "002"}, {display_variable_line(3), "003"},
    {display_variable_line(4), "004"},
};

}  // namespace

std::string_view default_key_file_line(int line) {
  for (const DefaultLine& entry : default_lines) {
    if (entry.line == line) return entry.text;
  }
  return {};
}

std::string default_key_file() {
  std::string bytes;
  // A table entry with a line number above created_lines would never be written.
  for (int line = 1; line <= key_file_description.created_lines; ++line) {
    bytes += default_key_file_line(line);
    bytes += key_file_description.line_end;
  }
  return bytes;
}

}  // namespace installer
