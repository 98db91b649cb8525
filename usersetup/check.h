// The user setup's check of a user file for scripts: vekuser --check UUU.
#pragma once

#include <string_view>

#include "console/file_check.h"

namespace usersetup {

// Reads col-parm.<code> as choosing the user would and checks it against the
// two screens; writes nothing.
console::FileCheck check_user_file(std::string_view user_code);

}  // namespace usersetup
