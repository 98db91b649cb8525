// The user file's check: its description and the user setup's two screens.
#include "usersetup/check.h"

#include "console/user_file_description.h"
#include "usersetup/screens.h"

namespace usersetup {

console::FileCheck check_user_file(std::string_view user_code) {
  return console::check_data_file(console::user_file_description, user_screen_builders, user_code);
}

}  // namespace usersetup
