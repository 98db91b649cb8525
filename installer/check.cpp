// The key file's check and report: its description and the installer's
// eight screens.
#include "installer/check.h"

#include <string>

#include "console/form.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "installer/screens.h"

namespace installer {

console::FileCheck check_key_file(std::string_view argument) {
  return console::check_data_file(key_file_description, install_screen_builders,
                                  application_code_argument(argument));
}

console::LoadedFile load_key_file_for_report(std::string_view argument) {
  reset_installer();
  const std::string code = application_code_argument(argument);
  console::LoadedFile loaded{console::data_file_name(key_file_description, code), false, {}};
  const platform::FileRead read = read_key_file(code);
  loaded.read = static_cast<bool>(read);
  if (!read) loaded.problem = platform::read_problem_words(read);
  // The session enters the first field of screen 1 as soon as it shows it.
  if (read) console::pass_field(1, 1);
  return loaded;
}

console::DataFileCode key_file_code(std::string_view argument) {
  reset_installer();
  return {&key_file_description, application_code_argument(argument)};
}

}  // namespace installer
