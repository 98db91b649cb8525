// Terminfo: a terminal type's description read without opening a terminal,
// and the string capabilities of the one curses has current.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Makes the description of `term` current for the tiget* calls while `read`
// runs, then puts back the one current before; false when terminfo does not
// know the type.
bool with_terminal_description(const std::string& term, const std::function<void()>& read);

// A string capability; the same without its padding, appended to out.
const char* string_capability(const char* name);
void append_capability(std::string& out, const char* name);

}  // namespace platform
