// The user file's check and report: its description and the user setup's
// two screens.
#include "usersetup/check.h"

#include <string>

#include "console/form.h"
#include "console/messages.h"
#include "console/user_file_description.h"
#include "usersetup/screens.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

namespace usersetup {

console::FileCheck check_user_file(std::string_view user_code) {
  return console::check_data_file(console::user_file_description, user_screen_builders, user_code);
}

console::LoadedFile load_user_file_for_report(std::string_view user_code) {
  reset_user_setup();
  user_setup_state.user_code = std::string(user_code);
  const platform::FileRead read = load_user_file();
  // The initials read the file, and the session goes on into the field after
  // them, the user's name.
  if (read) console::pass_field(1, 2);
  return {console::data_file_name(console::user_file_description, user_code),
          static_cast<bool>(read), read ? std::string() : platform::read_problem_words(read)};
}

console::DataFileCode user_file_code(std::string_view user_code) {
  reset_user_setup();
  return {&console::user_file_description, std::string(user_code)};
}

}  // namespace usersetup
