// The user setup's readings of a user file for scripts: vekuser --check UUU,
// --report UUU, --history UUU and --restore UUU VERSION.
#pragma once

#include <string_view>

#include "console/command_line.h"
#include "console/file_check.h"

namespace usersetup {

// Reads col-parm.<code> as choosing the user would and checks it against the
// two screens; writes nothing.
console::FileCheck check_user_file(std::string_view user_code);

// Resets the user setup and reads that user file into the form's values, as
// choosing the user does.
console::LoadedFile load_user_file_for_report(std::string_view user_code);

// Resets the user setup and names the user file of the code.
console::DataFileCode user_file_code(std::string_view user_code);

}  // namespace usersetup
