// The key file's check: its description and the installer's eight screens.
#include "installer/check.h"

#include "installer/installer.h"
#include "installer/key_file.h"
#include "installer/screens.h"

namespace installer {

console::FileCheck check_key_file(std::string_view argument) {
  return console::check_data_file(key_file_description, install_screen_builders,
                                  application_code_argument(argument));
}

}  // namespace installer
