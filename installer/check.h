// The installer's readings of a key file for scripts: vekinstl --check AA,
// --report AA, --history AA and --restore AA VERSION.
#pragma once

#include <string_view>

#include "console/command_line.h"
#include "console/file_check.h"

namespace installer {

// Reads the key file of the application code the argument names, as the
// log-in would, and checks it against the eight screens; writes nothing.
console::FileCheck check_key_file(std::string_view argument);

// Resets the installer and reads that key file into the form's values, as
// the log-in does; nothing is asked and nothing is created.
console::LoadedFile load_key_file_for_report(std::string_view argument);

// Resets the installer and names the key file of the argument's application code.
console::DataFileCode key_file_code(std::string_view argument);

}  // namespace installer
