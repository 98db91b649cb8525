// The check of a data file: each line read as the program reads it, then
// tested against the rules of the field that shows it.
#include "console/file_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "console/editor.h"
#include "console/text.h"

namespace console {

namespace {

constexpr int highest_colour = 15;
constexpr char ctrl_z = 26;

std::string_view line_end_name(bool carriage_return) {
  return carriage_return ? "CR LF" : "LF alone";
}

bool holds_only(std::string_view value, int editing_type) {
  return std::all_of(value.begin(), value.end(), [editing_type](char c) {
    return may_type(static_cast<unsigned char>(c), editing_type);
  });
}

// The colour the programs take from the line: the standard decimal
// conversion, kept as a 16-bit number as the colour table keeps it.
std::string colour_problem(std::string_view value) {
  const int number = static_cast<std::int16_t>(decimal_value(value));
  const std::string read = std::to_string(number);
  if (number < 0 || number > highest_colour) {
    return "read as " + read + ", which is not a colour from 0 to 15";
  }
  if (value != read) {
    return "read as colour " + read + "; written as a plain number it would be " + read;
  }
  return {};
}

// What the reader and the form cut from a value: the line buffer keeps 79
// characters, and entering a field keeps what fits its width.
std::string length_problem(std::string_view value, const LineRule& rule) {
  std::string problem;
  if (value.size() > line_length_limit) {
    problem = "only the first " + std::to_string(line_length_limit) + " are read";
  }
  const std::size_t width = static_cast<std::size_t>(std::min(rule.field_width, edit_buffer_width));
  if (width > 0 && std::min(value.size(), line_length_limit) > width) {
    const std::string cut = "cut to " + std::to_string(width) +
                            (rule.first_field ? " when screen " : " when its field on screen ") +
                            std::to_string(rule.screen) +
                            (rule.first_field ? " is shown" : " is entered");
    problem = problem.empty() ? cut : problem + ", then " + cut;
  }
  if (problem.empty()) return {};
  return std::to_string(value.size()) + " characters; " + problem;
}

// Why the value cannot be what its field holds; empty when it can.
std::string kind_problem(LineKind kind, std::string_view value) {
  if (value.empty()) return {};
  switch (kind) {
    case LineKind::numeric:
      if (!holds_only(value, edit_numeric)) return "numeric field holds " + quoted_bytes(value);
      break;
    case LineKind::yes_no:
      if (value.size() > 1 || !holds_only(value, edit_yes_no)) {
        return "Y/N field holds " + quoted_bytes(value);
      }
      break;
    case LineKind::colour:
      return colour_problem(value);
    case LineKind::text:
      break;
  }
  return {};
}

// How many of the byte there are in text, and the column of the first; 0 when none.
std::pair<std::size_t, std::size_t> count_of(std::string_view text, char byte) {
  const std::size_t first = text.find(byte);
  if (first == std::string_view::npos) return {0, 0};
  return {static_cast<std::size_t>(std::count(text.begin(), text.end(), byte)), first + 1};
}

// Bytes that the reader drops and a save therefore leaves out, each kind
// named once: "carriage return at column 4" or "3 Ctrl-Z bytes, the first at
// column 4".
void add_dropped(int number, std::string_view text, char byte, std::string_view one,
                 std::string_view many, std::vector<Finding>& findings) {
  const auto [count, column] = count_of(text, byte);
  if (count == 0) return;
  std::string what = count == 1 ? std::string(one) + " at column " + std::to_string(column)
                                : std::to_string(count) + " " + std::string(many) +
                                      ", the first at column " + std::to_string(column);
  findings.push_back({number, what + (count == 1 ? "; a save drops it" : "; a save drops them")});
}

// What a save leaves out of a line as the file holds it (its line end
// excluded): a NUL byte ends the value and takes the rest of the line with it,
// and carriage returns and Ctrl-Z bytes before it are dropped.
void check_dropped_bytes(int number, std::string_view line, std::vector<Finding>& findings) {
  constexpr std::size_t shown = 20;  // of the bytes after a NUL; a longer rest ends in "..."
  const std::size_t nul = line.find('\0');
  const std::string_view value = line.substr(0, nul);
  add_dropped(number, value, '\r', "carriage return", "carriage returns", findings);
  add_dropped(number, value, ctrl_z, "Ctrl-Z", "Ctrl-Z bytes", findings);
  if (nul == std::string_view::npos) return;
  const std::string_view rest = line.substr(nul + 1);
  std::string text =
      "NUL byte at column " + std::to_string(nul + 1) + " ends the value; a save drops it";
  if (!rest.empty()) {
    text += " and the " +
            (rest.size() == 1 ? std::string("byte") : std::to_string(rest.size()) + " bytes") +
            " after it, " + quoted_bytes(rest.substr(0, shown)) +
            (rest.size() > shown ? "..." : "");
  }
  findings.push_back({number, std::move(text)});
}

// The colour regions that the lines' values draw blank, each at the first of
// its two lines.
void check_colour_regions(const std::vector<std::string>& values, const FileRules& rules,
                          std::vector<Finding>& findings) {
  const auto value_of = [&values](int line) {
    return line < static_cast<int>(values.size()) ? std::string_view(values[line])
                                                  : std::string_view();
  };
  for (const ColourRegion& region : rules.colour_regions) {
    const std::string_view background = value_of(region.background_line);
    const std::string_view text = value_of(region.text_line);
    if (!draws_blank(background, text)) continue;
    findings.push_back({std::min(region.background_line, region.text_line),
                        std::string(region.name) +
                            " is drawn blank: its text and background are both colour " +
                            std::to_string(drawn_colour(background, text)) + " (lines " +
                            std::to_string(region.background_line) + " and " +
                            std::to_string(region.text_line) + ")"});
  }
}

void check_line(int number, std::string_view value, const FileRules& rules,
                std::vector<Finding>& findings) {
  const LineRule rule =
      number < static_cast<int>(rules.lines.size()) ? rules.lines[number] : LineRule{};
  if (std::string problem = length_problem(value, rule); !problem.empty()) {
    findings.push_back({number, std::move(problem)});
  }
  const auto control = std::find_if(value.begin(), value.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
  });
  if (control != value.end()) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*control));
    findings.push_back({number, std::string("control byte ") + byte + " at column " +
                                    std::to_string(control - value.begin() + 1) +
                                    " shows as a glyph"});
  }
  if (std::string problem = kind_problem(rule.kind, value); !problem.empty()) {
    findings.push_back({number, std::move(problem)});
  }
}

}  // namespace

FileRules file_rules(const DataFileDescription& file, std::span<const ScreenBuilder> builders) {
  std::vector<LineRule> slots(value_slot_count);
  for (std::size_t index = 0; index < builders.size(); ++index) {
    builders[index]();
    bool first = true;
    for (int entry = 1; entry < form_state.entry_count; ++entry) {
      const FieldDescriptor& field = form_state.fields[entry];
      if (field.width == 0) continue;
      const bool first_field = std::exchange(first, false);
      if (field.value_index <= 0 || field.value_index >= value_slot_count) continue;
      LineRule& rule = slots[field.value_index];
      rule.field_width = field.width;
      rule.screen = static_cast<int>(index) + 1;
      rule.first_field = first_field;
      if (field.editing_type == edit_numeric) rule.kind = LineKind::numeric;
      if (field.editing_type == edit_yes_no) rule.kind = LineKind::yes_no;
    }
  }
  FileRules rules;
  rules.line_counts = valid_line_counts(file);
  rules.colour_regions = file.colour_regions;
  rules.line_counts_text = std::to_string(file.line_count);
  for (const int older : file.older_line_counts) {
    rules.line_counts_text += ", or " + std::to_string(older) + " from an earlier version";
  }
  if (file.new_file_line_count != 0) {
    rules.line_counts_text +=
        ", or " + std::to_string(file.new_file_line_count) + " for a new " + std::string(file.name);
  }
  rules.lines.resize(static_cast<std::size_t>(file.line_count) + 1);
  for (int line = 1; line <= file.line_count; ++line) {
    rules.lines[line] = slots[line];
    if (colour_entry_of(file, line) != 0) rules.lines[line].kind = LineKind::colour;
  }
  return rules;
}

std::vector<Finding> check_file_bytes(std::string_view bytes, const FileRules& rules) {
  std::vector<Finding> findings;
  TextReader reader{bytes};
  std::string value;
  int number = 0;
  // The values of the lines the program writes, for the colour regions; a
  // line past the end of a short file reads as empty.
  std::vector<std::string> values(rules.lines.size());
  // The line end of the first line that has one; a later line with the other is a mix.
  int first_ended = 0;
  bool first_carriage_return = false;
  bool mix_found = false;
  while (reader.position < bytes.size()) {
    const std::size_t start = reader.position;
    const int ended_by = read_text_line(reader, value, std::numeric_limits<std::size_t>::max());
    // What follows the last line feed and reads as no text (a DOS editor's
    // closing Ctrl-Z) reads as the end of the file does: it is no line. A NUL
    // there hides bytes that a save drops all the same.
    if (ended_by == line_ended_by_end && value.empty()) {
      if (bytes.find('\0', start) != std::string_view::npos) {
        check_dropped_bytes(number + 1, bytes.substr(start), findings);
      }
      break;
    }
    ++number;
    // The line as the file holds it, without its line end: the line feed
    // and a carriage return just before it (or at the end of the file).
    std::string_view line = bytes.substr(start, reader.position - start);
    if (ended_by == line_ended_by_feed) line.remove_suffix(1);
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return) line.remove_suffix(1);
    check_dropped_bytes(number, line, findings);
    check_line(number, value, rules, findings);
    if (number < static_cast<int>(values.size())) values[number] = value;
    if (ended_by != line_ended_by_feed) continue;
    if (first_ended == 0) {
      first_ended = number;
      first_carriage_return = carriage_return;
    } else if (carriage_return != first_carriage_return && !mix_found) {
      mix_found = true;
      findings.push_back({number, "ends with " + std::string(line_end_name(carriage_return)) +
                                      ", line " + std::to_string(first_ended) + " with " +
                                      std::string(line_end_name(first_carriage_return))});
    }
  }
  check_colour_regions(values, rules, findings);
  // In the order of the lines, as a reader goes through the file.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  if (std::find(rules.line_counts.begin(), rules.line_counts.end(), number) ==
      rules.line_counts.end()) {
    findings.push_back({number, std::to_string(number) + " lines; the program writes " +
                                    std::string(rules.line_counts_text)});
  }
  return findings;
}

FileCheck check_data_file(const DataFileDescription& file, std::span<const ScreenBuilder> builders,
                          std::string_view code) {
  FileCheck check;
  check.path = data_file_name(file, code);
  // No code names no file, though the programs ask for one before reading.
  if (code.empty()) return check;
  const platform::FileRead read = read_data_file(file, code);
  if (!read) {
    check.problem = platform::read_problem_words(read);
    return check;
  }
  check.readable = true;
  check.findings = check_file_bytes(*read.bytes, file_rules(file, builders));
  return check;
}

std::string quoted_bytes(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F && c != '"' && c != '\\') {
      text += c;
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      text += escaped;
    }
  }
  return text + "\"";
}

}  // namespace console
