// The smallest full-screen ncursesw program worth comparing with: an 80x25
// screen in two colours, typed characters echoed, Backspace taken back.
// It ends on Esc or on a signal.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_CYAN);
  bkgd(COLOR_PAIR(1));
  attron(COLOR_PAIR(2));
  mvaddstr(0, 0,
           "  minimal ncursesw echo                                                         ");
  attroff(COLOR_PAIR(2));
  mvaddstr(2, 2, "Type: ");
  refresh();
  for (;;) {
    const int key = getch();
    if (key == 27 || key == ERR) break;
    if (key == 127 || key == 8) {
      int row = 0;
      int column = 0;
      getyx(stdscr, row, column);
      if (column > 8) {
        mvaddch(row, column - 1, ' ');
        move(row, column - 1);
      }
    } else if (key >= 32 && key < 127) {
      addch(static_cast<chtype>(key));
    }
    refresh();
  }
  endwin();
  return 0;
}
