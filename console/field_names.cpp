// Naming the lines of a data file from the screens' entries.
#include "console/field_names.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "console/form.h"
#include "console/screen.h"

namespace console {

namespace {

bool has_letter_or_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A label's words: runs of blanks made one, without the marks that end a
// label (":", ">") and without a legend before a vertical line.
std::string label_words(std::string_view label) {
  if (const std::size_t line = label.rfind(static_cast<char>(vertical_line));
      line != std::string_view::npos) {
    label.remove_prefix(line + 1);
  }
  std::string words;
  for (const char c : label) {
    if (c == ' ') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  while (!words.empty() && (words.back() == ' ' || words.back() == ':' || words.back() == '>')) {
    words.pop_back();
  }
  return words;
}

int first_column(const FieldDescriptor& entry) {
  return std::max(entry.column, 1);
}

// A word group of a heading: words parted by single blanks, and its columns.
struct HeadingGroup {
  int first;
  int last;
  std::string text;
};

// A table heading's groups, parted by two blanks or more; none for a
// heading of one group, which is a title and heads no column.
std::vector<HeadingGroup> heading_groups(const FieldDescriptor& heading) {
  const std::string_view label = slot_text(heading.label);
  std::vector<HeadingGroup> groups;
  std::size_t at = 0;
  while (at < label.size()) {
    if (label[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < label.size() &&
           !(label[end] == ' ' && (end + 1 >= label.size() || label[end + 1] == ' '))) {
      ++end;
    }
    const int first = first_column(heading) + static_cast<int>(at);
    groups.push_back(
        {first, first + static_cast<int>(end - at) - 1, std::string(label.substr(at, end - at))});
    at = end;
  }
  if (groups.size() < 2) groups.clear();
  return groups;
}

// The words of the nearest label to the field's left on its row.
std::string row_words(const std::vector<FieldDescriptor>& entries, const FieldDescriptor& field) {
  std::string words;
  int nearest = 0;
  for (const FieldDescriptor& entry : entries) {
    const std::string these = label_words(slot_text(entry.label));
    if (entry.row == field.row && entry.column < field.column && entry.column > nearest &&
        has_letter_or_digit(these)) {
      nearest = entry.column;
      words = these;
    }
  }
  return words;
}

// The group of the nearest table heading above that stands over the field's value.
std::string column_words(const std::vector<FieldDescriptor>& entries,
                         const FieldDescriptor& field) {
  const FieldDescriptor* nearest = nullptr;
  for (const FieldDescriptor& entry : entries) {
    if (entry.width == 0 && entry.row < field.row && !heading_groups(entry).empty() &&
        (nearest == nullptr || entry.row > nearest->row)) {
      nearest = &entry;
    }
  }
  if (nearest == nullptr) return {};
  const int first = first_column(field) + static_cast<int>(slot_text(field.label).size());
  const int last = first + field.width - 1;
  for (const HeadingGroup& group : heading_groups(*nearest)) {
    if (group.first <= last && group.last >= first && has_letter_or_digit(group.text)) {
      return group.text;
    }
  }
  return {};
}

std::string field_name(const std::vector<FieldDescriptor>& entries, const FieldDescriptor& field) {
  std::string name = label_words(slot_text(field.label));
  if (!has_letter_or_digit(name)) name = row_words(entries, field);
  const std::string column = column_words(entries, field);
  if (!column.empty()) name = name.empty() ? column : name + " " + column;
  return name;
}

}  // namespace

std::vector<FieldName> field_names() {
  std::vector<FieldName> names(value_slot_count);
  // The screen's table as the form holds it, put back after the builders ran:
  // kept on the heap, for the table is some 50 KB.
  const std::vector<FieldDescriptor> kept_fields(form_state.fields.begin(),
                                                 form_state.fields.end());
  const int kept_count = form_state.entry_count;
  for (int screen = 1; screen <= form_state.screen_count; ++screen) {
    if (form_state.builders[screen] == nullptr) continue;
    form_state.builders[screen]();
    if (form_state.entry_count < 1) continue;
    const std::vector<FieldDescriptor> entries(form_state.fields.begin() + 1,
                                               form_state.fields.begin() + form_state.entry_count);
    for (const FieldDescriptor& field : entries) {
      if (field.width == 0 || field.value_index <= 0 || field.value_index >= value_slot_count ||
          names[field.value_index].screen != 0) {
        continue;
      }
      names[field.value_index] = {screen, field_name(entries, field)};
    }
  }
  std::copy(kept_fields.begin(), kept_fields.end(), form_state.fields.begin());
  form_state.entry_count = kept_count;
  return names;
}

}  // namespace console
