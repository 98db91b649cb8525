// The installer's check of a key file for scripts: vekinstl --check AA.
#pragma once

#include <string_view>

#include "console/file_check.h"

namespace installer {

// Reads the key file of the application code the argument names, as the
// log-in would, and checks it against the eight screens; writes nothing.
console::FileCheck check_key_file(std::string_view argument);

}  // namespace installer
