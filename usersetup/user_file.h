// Reading and writing the user file col-parm.<UUU> of the user being edited.
#pragma once

#include <string>
#include <string_view>

#include "console/data_file.h"

namespace usersetup {

// Reads the file of the user code over the form's values and the colour
// table; nothing is emptied first. Where it was not read, the form is as it
// was: a missing file is a new user.
platform::FileRead load_user_file();

// Told after a save whose colours draw a region blank; the line below names them.
inline constexpr std::string_view blank_region_warning =
    "Text Colour Same As BackGround... Please Hit Any Key";

// Writes the user file from the form's values, replacing the
// file atomically; a new file is readable by its owner only, since it holds
// the password. A save that leaves a region drawn blank then says so and
// waits for a key.
console::SaveResult save_user_file(std::string* reason = nullptr);

}  // namespace usersetup
