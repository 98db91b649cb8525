// Naming, reading and saving a data file through its description.
#include "console/data_file.h"

#include <algorithm>
#include <cstdint>

#include "console/form.h"
#include "console/messages.h"
#include "console/save_records.h"
#include "console/screen.h"
#include "console/text.h"

namespace console {

namespace {

// Tells the operator whose save this one waits for, until it is given up
// with Esc or the lock comes free.
void show_lock_wait(const platform::LockHolder& holder) {
  show_status("Waiting For Another Save Of The File - Hit Esc To Give Up");
  show_reason(platform::lock_holder_words(holder));
}

SaveResult replace_unless_declined(const DataFileDescription& file, const std::string& path,
                                   std::string_view bytes, platform::FileVersion& version,
                                   std::string* reason) {
  platform::FileVersion expected = version;
  for (;;) {
    // The version is compared under the file's lock, so no other save can come
    // between the check and the write.
    platform::ReplaceCause cause;
    platform::files_state.on_lock_wait = show_lock_wait;
    const platform::ReplaceResult result =
        replace_recorded({file, path, bytes}, &expected, &version, &cause);
    platform::files_state.on_lock_wait = nullptr;
    if (result == platform::ReplaceResult::replaced) return SaveResult::saved;
    if (result != platform::ReplaceResult::changed) {
      if (reason != nullptr) *reason = path + ": " + platform::replace_cause_words(result, cause);
      return SaveResult::failed;
    }
    // Yes overwrites the file as it was when asked: a change made while the
    // question waits is asked about again, never overwritten unseen.
    expected = platform::file_version(path);
    const bool overwrite = ask_yes_no(file.changed_question);
    record_overwrite_answer(path, overwrite);
    if (!overwrite) return SaveResult::declined;
  }
}

}  // namespace

std::vector<int> valid_line_counts(const DataFileDescription& file) {
  std::vector<int> counts = {file.line_count};
  counts.insert(counts.end(), file.older_line_counts.begin(), file.older_line_counts.end());
  if (file.new_file_line_count != 0) counts.push_back(file.new_file_line_count);
  return counts;
}

int colour_entry_of(const DataFileDescription& file, int line) {
  const auto found = std::find_if(file.colour_lines.begin(), file.colour_lines.end(),
                                  [line](const ColourLine& colour) { return colour.line == line; });
  return found == file.colour_lines.end() ? 0 : found->colour_entry;
}

namespace {

// The attribute of a cell in these colours: the numbers kept as the colour
// table keeps them, background x 16 + text colour to a byte.
std::uint8_t cell_attribute(std::string_view background_value, std::string_view text_value) {
  return attribute_of(static_cast<std::int16_t>(decimal_value(background_value)),
                      static_cast<std::int16_t>(decimal_value(text_value)));
}

}  // namespace

bool draws_blank(std::string_view background_value, std::string_view text_value) {
  const std::uint8_t attribute = cell_attribute(background_value, text_value);
  return attribute >> 4 == (attribute & 0x0F);
}

int drawn_colour(std::string_view background_value, std::string_view text_value) {
  return cell_attribute(background_value, text_value) & 0x0F;
}

std::vector<std::string_view> blank_colour_regions(const DataFileDescription& file) {
  std::vector<std::string_view> blank;
  for (const ColourRegion& region : file.colour_regions) {
    if (draws_blank(value_text(region.background_line), value_text(region.text_line))) {
      blank.push_back(region.name);
    }
  }
  return blank;
}

std::string new_file_bytes(const DataFileDescription& file) {
  std::vector<std::string_view> lines(static_cast<std::size_t>(file.new_file_line_count) + 1);
  for (const NewFileLine& line : file.new_file_lines) {
    if (line.line >= 1 && line.line <= file.new_file_line_count) lines[line.line] = line.text;
  }
  std::string bytes;
  for (int line = 1; line <= file.new_file_line_count; ++line) {
    bytes += lines[line];
    bytes += file.line_end;
  }
  return bytes;
}

std::optional<std::string> data_file_path(const DataFileDescription& file, std::string_view code) {
  if (!platform::names_a_file(code)) return std::nullopt;
  return platform::dos_path(std::string(file.dos_name_prefix) + std::string(code));
}

std::string data_file_name(const DataFileDescription& file, std::string_view code) {
  if (std::optional<std::string> path = data_file_path(file, code)) return *path;
  // Such a code is shown as it stands and never looked up.
  return platform::dos_path(file.dos_name_prefix) + std::string(code);
}

platform::FileRead read_data_file(const DataFileDescription& file, std::string_view code,
                                  platform::FileVersion* version) {
  if (version != nullptr) *version = platform::FileVersion{};
  const std::optional<std::string> path = data_file_path(file, code);
  platform::FileRead refused;
  if (!path) {
    refused.problem = platform::ReadProblem::no_name;
    return refused;
  }
  // A file in a folder that is not there yet cannot be placed, and is missing.
  if (!platform::stays_in_current_folder(*path)) {
    refused.problem = platform::is_missing(*path) ? platform::ReadProblem::missing
                                                  : platform::ReadProblem::outside;
    return refused;
  }
  return platform::read_file(*path, version);
}

std::string read_problem_text(const DataFileDescription& file, std::string_view code,
                              const platform::FileRead& read) {
  return data_file_name(file, code) + ": " + platform::read_problem_words(read);
}

std::string no_file_text(const DataFileDescription& file, std::string_view code) {
  platform::FileRead refused;
  refused.problem = platform::ReadProblem::no_name;
  return read_problem_text(file, code, refused);
}

void take_data_file_values(const DataFileDescription& file, std::string_view bytes) {
  TextReader reader{bytes};
  std::string text;
  for (const ReadGroup& group : file.read_groups) {
    for (int line = group.first_line; line <= group.last_line; ++line) {
      const int ended_by = read_text_line(reader, text);
      set_value(line, text);
      if (const int entry = colour_entry_of(file, line); entry != 0) {
        set_colour(entry, decimal_value(text));
      }
      if (group.stops_at_end && ended_by == line_ended_by_end) break;
    }
  }
}

platform::FileRead load_data_file(const DataFileDescription& file, std::string_view code,
                                  platform::FileVersion& version) {
  platform::FileRead read = read_data_file(file, code, &version);
  if (read) take_data_file_values(file, *read.bytes);
  return read;
}

std::string data_file_bytes(const DataFileDescription& file) {
  std::string bytes;
  for (int line = 1; line <= file.line_count; ++line) {
    bytes += value_text(line);
    bytes += file.line_end;
  }
  return bytes;
}

SaveResult save_data_file(const DataFileDescription& file, std::string_view code,
                          platform::FileVersion& version, std::string* reason) {
  const std::optional<std::string> path = data_file_path(file, code);
  if (!path) {
    if (reason != nullptr) *reason = no_file_text(file, code);
    return SaveResult::failed;
  }
  return replace_unless_declined(file, *path, data_file_bytes(file), version, reason);
}

}  // namespace console
