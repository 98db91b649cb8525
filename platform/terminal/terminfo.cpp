// Apart from the backend: <term.h> defines its capability names (key_f1 and
// the like) as macros, which would replace the PC key names there.
#include "platform/terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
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

}  // namespace platform
