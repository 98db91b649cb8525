// Naming, reading and saving a data file through its description.
#include "console/data_file.h"

#include "console/form.h"
#include "console/messages.h"

namespace console {

namespace {

SaveResult replace_unless_declined(const DataFileDescription& file, const std::string& path,
                                   std::string_view bytes, platform::FileVersion& version) {
  platform::FileVersion expected = version;
  for (;;) {
    // The version is compared under the file's lock, so no other save can come
    // between the check and the write.
    const platform::ReplaceResult result =
        platform::replace_file_version(path, bytes, expected, &version, file.new_file_mode);
    if (result == platform::ReplaceResult::replaced) return SaveResult::saved;
    if (result != platform::ReplaceResult::changed) return SaveResult::failed;
    if (!ask_yes_no(file.changed_question)) return SaveResult::declined;
    // Overwrite what is there now; should it change again meanwhile, ask again.
    expected = platform::file_version(path);
  }
}

}  // namespace

std::optional<std::string> data_file_path(const DataFileDescription& file, std::string_view code) {
  if (!platform::names_a_file(code)) return std::nullopt;
  return platform::dos_path(std::string(file.dos_name_prefix) + std::string(code));
}

std::string data_file_name(const DataFileDescription& file, std::string_view code) {
  if (std::optional<std::string> path = data_file_path(file, code)) return *path;
  // Such a code is shown as it stands and never looked up.
  return platform::dos_path(file.dos_name_prefix) + std::string(code);
}

std::optional<std::string> read_data_file(const DataFileDescription& file, std::string_view code,
                                          platform::FileVersion* version) {
  if (version != nullptr) *version = platform::FileVersion{};
  const std::optional<std::string> path = data_file_path(file, code);
  if (!path || !platform::stays_in_current_folder(*path)) return std::nullopt;
  return platform::read_whole_file(*path, version);
}

std::string data_file_bytes(const DataFileDescription& file) {
  std::string bytes;
  for (int line = 1; line <= saved_lines(file); ++line) {
    bytes += value_text(file.lines[line].slot);
    bytes += file.line_end;
  }
  return bytes;
}

SaveResult save_data_file(const DataFileDescription& file, std::string_view code,
                          platform::FileVersion& version) {
  const std::optional<std::string> path = data_file_path(file, code);
  if (!path) return SaveResult::failed;
  return replace_unless_declined(file, *path, data_file_bytes(file), version);
}

}  // namespace console
