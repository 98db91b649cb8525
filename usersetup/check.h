// The user setup's check of a user file for scripts: vekuser --check UUU.
#pragma once

#include <string_view>

#include "console/file_check.h"

namespace usersetup {

// What a user file's lines must hold, from the line map and the two screens.
console::FileRules user_file_rules();

// Reads col-parm.<code> as choosing the user would and checks it; writes nothing.
console::FileCheck check_user_file(std::string_view user_code);

}  // namespace usersetup
