// The check of a data file for scripts: what the programs will cut, show as
// control glyphs or read as something else than the line's text says.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_file.h"
#include "console/form.h"

namespace console {

// What a line's value must look like, from the field that edits it.
enum class LineKind {
  text,     // any text: only the checks that apply to every line
  numeric,  // only characters a numeric field lets the operator type
  yes_no,   // empty, or one of Y y N n
  colour,   // empty, or a colour number 0 to 15 written as a plain number
};

// What the form does with one line's value.
struct LineRule {
  LineKind kind = LineKind::text;
  int field_width = 0;       // of the field that shows it; 0 when none does, and nothing cuts it
  int screen = 0;            // that field's
  bool first_field = false;  // entered, and so cut to its width, as soon as the screen is shown
};

struct FileRules {
  // The line counts the program writes, and how a finding names them.
  std::vector<int> line_counts;
  std::string line_counts_text;
  // Rule of line 1, 2, ... at index 1, 2, ...; lines beyond are text in no field.
  std::vector<LineRule> lines;
  // The regions whose colours the lines give, found blank where they are equal.
  std::span<const ColourRegion> colour_regions;
};

// The rules of a data file's lines: each line takes the field that shows its
// value slot on the screens the builders fill (screen n at index n - 1), and a
// line that gives a colour-table entry holds a colour number. Runs the
// builders, so the field descriptor table is left as the last built.
FileRules file_rules(const DataFileDescription& file, std::span<const ScreenBuilder> builders);

struct Finding {
  int line;
  std::string message;
  friend bool operator==(const Finding&, const Finding&) = default;
};

// The findings in a file's bytes, by line number.
std::vector<Finding> check_file_bytes(std::string_view bytes, const FileRules& rules);

// The outcome of checking one program's data file by its code.
struct FileCheck {
  std::string path;  // as the program would open it
  bool readable = false;
  std::string problem;  // why it is not, in a few words
  std::vector<Finding> findings;
};

// Reads the file the code names as the program does and checks it against
// the rules from the builders; writes nothing.
FileCheck check_data_file(const DataFileDescription& file, std::span<const ScreenBuilder> builders,
                          std::string_view code);

// A text for a finding: printable ASCII as it is, every other byte as \xNN,
// in double quotes.
std::string quoted_bytes(std::string_view bytes);

}  // namespace console
