// A terminal type's terminfo description, read without opening a terminal.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Makes the description of `term` current for the tiget* calls while `read`
// runs, then puts back the one current before; false when terminfo does not
// know the type.
bool with_terminal_description(const std::string& term, const std::function<void()>& read);

}  // namespace platform
