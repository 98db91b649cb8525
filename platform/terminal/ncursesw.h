// ncursesw as the terminal's files use it: wide characters, and none of the
// curses macros (erase, move, timeout ...), which would capture member names.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
