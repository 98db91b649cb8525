// The user file: read and written whole through its description.
#include "usersetup/user_file.h"

#include "console/user_file_description.h"
#include "usersetup/user_setup.h"

namespace usersetup {

platform::FileRead load_user_file() {
  return console::load_data_file(console::user_file_description, user_setup_state.user_code,
                                 user_setup_state.file_version);
}

console::SaveResult save_user_file(std::string* reason) {
  return console::save_data_file(console::user_file_description, user_setup_state.user_code,
                                 user_setup_state.file_version, reason);
}

}  // namespace usersetup
