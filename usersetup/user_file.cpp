// The user file: read and written whole through its description.
#include "usersetup/user_file.h"

#include <string>
#include <string_view>
#include <vector>

#include "console/messages.h"
#include "console/user_file_description.h"
#include "usersetup/user_setup.h"

namespace usersetup {

platform::FileRead load_user_file() {
  return console::load_data_file(console::user_file_description, user_setup_state.user_code,
                                 user_setup_state.file_version);
}

namespace {

// A region whose text is in the colour of its background shows nothing, in
// the user setup as in the installer: the operator is told once, after the
// save, which regions they are.
void warn_of_blank_regions() {
  const std::vector<std::string_view> blank =
      console::blank_colour_regions(console::user_file_description);
  if (blank.empty()) return;
  std::string names = "drawn blank: ";
  for (std::size_t n = 0; n < blank.size(); ++n) {
    if (n > 0) names += ", ";
    names += blank[n];
  }
  console::report_message(blank_region_warning, names);
}

}  // namespace

console::SaveResult save_user_file(std::string* reason) {
  const console::SaveResult result =
      console::save_data_file(console::user_file_description, user_setup_state.user_code,
                              user_setup_state.file_version, reason);
  if (result == console::SaveResult::saved) warn_of_blank_regions();
  return result;
}

}  // namespace usersetup
