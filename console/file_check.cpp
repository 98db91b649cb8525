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
  // The line end of the first line that has one; a later line with the other is a mix.
  int first_ended = 0;
  bool first_carriage_return = false;
  bool mix_found = false;
  while (reader.position < bytes.size()) {
    const std::size_t start = reader.position;
    const int ended_by = read_text_line(reader, value, std::numeric_limits<std::size_t>::max());
    // What follows the last line feed and reads as no text (a DOS editor's
    // closing Ctrl-Z) reads as the end of the file does: it is no line.
    if (ended_by == line_ended_by_end && value.empty()) break;
    ++number;
    check_line(number, value, rules, findings);
    if (ended_by != line_ended_by_feed) continue;
    const std::size_t feed = reader.position - 1;
    const bool carriage_return = feed > start && bytes[feed - 1] == '\r';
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
