// Loading, creating and saving the key file.
#include "installer/key_file.h"

#include "console/data_file.h"
#include "console/form.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/text.h"
#include "installer/installer.h"
#include "installer/line_map.h"
#include "platform/files.h"
#include "platform/pc.h"

namespace installer {

KeyFileState key_file_state;

void reset_key_file() {
  key_file_state = KeyFileState{};
}

namespace {

void append_line(std::string& bytes, std::string_view line) {
  bytes += line;
  bytes += "\r\n";
}

}  // namespace

std::string key_file_path(std::string_view application_code) {
  return platform::dos_path("keys\\key." + std::string(application_code));
}

std::string default_key_file() {
  std::string bytes;
  for (int line = 1; line <= default_key_file_line_count; ++line) {
    append_line(bytes, default_key_file_line(line));
  }
  return bytes;
}

void load_key_file(std::string_view application_code) {
  if (!platform::names_a_file(application_code)) {
    console::error_code = console::error_key_file;
    return;
  }
  std::string path = key_file_path(application_code);
  while (!platform::path_exists(path)) {
    if (!ask_create("Key File")) {
      console::error_code = console::error_key_file;
      return;
    }
    // An error left by an earlier attempt at log-in is not this creation's.
    console::error_code = 0;
    create_key_file(path);
    if (console::error_code != 0) console::report_error();
    path = key_file_path(application_code);
  }
  // A key file that a link takes out of the office is no key file of it.
  const std::optional<std::string> bytes =
      platform::stays_in_current_folder(path)
          ? platform::read_whole_file(path, &key_file_state.version)
          : std::nullopt;
  if (!bytes) {
    console::error_code = console::error_key_file;
    return;
  }
  console::TextReader reader{*bytes};
  for (int line = 1; line <= key_lines_read; ++line) {
    if (console::read_text_line(reader, key_file_state.lines[line]) == console::line_ended_by_end) {
      break;
    }
  }
  console::error_code = 0;
}

bool ask_create(std::string_view name) {
  console::show_status("The Called " + std::string(name) +
                       " Was Not Found - Please Press A Key OR C To Create");
  console::drop_typed_ahead();
  const console::KeyCode key = console::wait_key();
  console::clear_status();
  return key == 'C' || key == 'c';
}

void create_key_file(const std::string& path) {
  if (platform::replace_file(path, default_key_file()) != platform::ReplaceResult::replaced) {
    console::error_code = console::error_key_file_write;
  }
}

void save_key_file() {
  const std::string& code = installer_state.application_code;
  if (!platform::names_a_file(code)) {
    console::error_code = console::error_key_file_write;
    return;
  }
  std::string bytes;
  for (int line = 1; line <= key_file_line_count; ++line) {
    append_line(bytes, console::value_text(line));
  }
  if (console::save_data_file(key_file_path(code), bytes, key_file_state.version,
                              "Key File Has Changed Since It Was Read - Overwrite Y/N") ==
      console::SaveOutcome::failed) {
    console::error_code = console::error_key_file_write;
  }
}

}  // namespace installer
