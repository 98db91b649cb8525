// Loading, creating and saving the key file.
#include "installer/key_file.h"

#include "console/form.h"
#include "console/messages.h"
#include "console/save_records.h"
#include "console/screen.h"
#include "console/text.h"
#include "installer/default_key_file.h"
#include "installer/installer.h"
#include "platform/files/files.h"
#include "platform/pc/pc.h"

namespace installer {

// Finds, creates, reads and saves the key file, keeping its lines and its version in one shared
// state. Loading asks the operator about a missing file and writes the default one if told to,
// then reads the lines into the table; a separate step copies them into the form's value slots.
// Failures are passed on through console::error_code, and a save hands over the version kept in
// the state.
KeyFileState key_file_state;

void reset_key_file() {
  key_file_state = KeyFileState{};
}

platform::FileRead load_key_file(std::string_view application_code) {
  for (;;) {
    platform::FileRead read = read_key_file(application_code);
    // Only a file that is not there is offered for creation: one that cannot
    // be read is told as such, and never replaced by a new one.
    if (read.problem != platform::ReadProblem::missing || !ask_create("Key File")) return read;
    const std::optional<std::string> path =
        console::data_file_path(key_file_description, application_code);
    if (!path) return read;
    if (!create_key_file(*path)) console::report_error(console::ErrorCode::data_file_write);
    console::report_record_problem();
  }
}

platform::FileRead read_key_file(std::string_view application_code) {
  return console::load_data_file(key_file_description, application_code, key_file_state.version);
}

bool ask_create(std::string_view name) {
  console::show_status("The Called " + std::string(name) +
                       " Was Not Found - Please Press A Key OR C To Create");
  // Keys typed before the message appeared are dropped, so that only a C pressed in answer to it
  // creates the file.
  console::drop_all_typed_ahead();
  const console::KeyCode key = console::wait_key();
  console::clear_status();
  return key == 'C' || key == 'c';
}

bool create_key_file(const std::string& path) {
  // Never over a file another program made meanwhile: that one is then read.
  const std::string bytes = console::new_file_bytes(key_file_description);
  const platform::FileVersion none;
  const platform::ReplaceResult result =
      console::replace_recorded({key_file_description, path, bytes}, &none, nullptr, nullptr);
  return result == platform::ReplaceResult::replaced || result == platform::ReplaceResult::changed;
}

console::SaveResult save_key_file(std::string* reason) {
  return console::save_data_file(key_file_description, installer_state.application_code,
                                 key_file_state.version, reason);
}

}  // namespace installer
