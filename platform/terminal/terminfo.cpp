// Terminfo read directly, apart from the other terminal files: <term.h> defines
// its capability names (key_f1 and the like) as macros, which would replace the
// PC key names there.
#include "platform/terminal/terminfo.h"

#include <string_view>

#include "platform/terminal/ncursesw.h"

#include <term.h>

namespace platform {

bool with_terminal_description(const std::string& term, const std::function<void()>& read) {
  TERMINAL* const saved = cur_term;
  int status = 0;
  if (setupterm(term.c_str(), -1, &status) != OK) return false;
  read();
  del_curterm(set_curterm(saved));
  return true;
}

// A terminfo string capability, or nothing when the terminal lacks it or the
// name is not a string capability (tigetstr(3X) returns (char*)-1 then).
const char* string_capability(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// A terminfo string without its padding ($<5>), which only tputs interprets.
void append_capability(std::string& out, const char* name) {
  const char* value = string_capability(name);
  if (value == nullptr) return;
  const std::string_view text = value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
}

}  // namespace platform
