// The session: the terminal taken over, set up, suspended and handed back,
// and what the terminal type takes (cursor shape, window size).
#include "platform/terminal/session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/signals.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/terminfo_keys.h"

namespace platform {

bool supports_cursor_shape(bool has_ss_capability, std::string_view term) {
  return has_ss_capability || term.starts_with("xterm") || term.starts_with("tmux") ||
         term.starts_with("screen");
}

bool takes_window_size_request(std::string_view term) {
  constexpr std::string_view families[] = {"xterm", "vte",   "gnome", "konsole",
                                           "rxvt",  "putty", "mintty"};
  return std::any_of(std::begin(families), std::end(families),
                     [term](std::string_view family) { return term.starts_with(family); });
}

std::string window_size_request(int rows, int columns) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}
namespace {

// DECSCUSR (xterm control sequences): 2 steady block, 4 steady underline, 0 the
// terminal's own default. The terminfo Se of xterm forces a steady block
// instead, which may not be what the user had.
constexpr std::string_view block_cursor = "\x1b[2 q";
constexpr std::string_view underline_cursor = "\x1b[4 q";
constexpr std::string_view default_cursor = "\x1b[0 q";
}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::open(std::string& error) {
  if (terminal_state.open) {
    error = "the terminal is already in use";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> session{new TerminalSession};
  if (tcgetattr(STDIN_FILENO, &terminal_state.saved_termios) != 0) {
    error = std::string{"cannot read the terminal settings: "} + std::strerror(errno);
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string{"cannot create a pipe: "} + std::strerror(errno);
    return nullptr;
  }
  terminal_state.pipe_read = fds[0];
  terminal_state.pipe_write = fds[1];
  // The screen is drawn in the character set of the user's locale, which is
  // the terminal's: a UTF-8 one shows every glyph, another falls back to the
  // line drawing. LC_CTYPE alone, so that number formatting stays untouched.
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) session->saved_ctype_ = current;
  std::setlocale(LC_CTYPE, "");
  for_each_handled_signal(
      [](int number, SignalRole) { sigaction(number, nullptr, &terminal_state.original[number]); });
  terminal_state.open = true;
  // Ours come before newterm, which then installs none of its own: curses
  // takes only a signal left at its default. Its SIGTSTP handler would
  // otherwise be switched off and on again around every update, two system
  // calls each time.
  install_handlers();
  // The terminal's own size wins over LINES and COLUMNS in the environment,
  // which count only where the terminal cannot tell its size: a stale or
  // wrong setting would otherwise hide a screen that fits, or draw one that
  // does not.
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    use_env(FALSE);
    use_tioctl(TRUE);
  }
  if (!session->open_output(error)) return nullptr;
  session->screen_ = newterm(term, session->output_file_, stdin);
  if (session->screen_ == nullptr) {
    error = std::string{"cannot use the terminal type \""} + term + "\"";
    return nullptr;
  }
  set_term(session->screen_);
  // Every screen of the programs stands at fixed places.
  if (string_capability("cup") == nullptr) {
    error = std::string{"the terminal type \""} + term + "\" cannot place the cursor";
    return nullptr;
  }
  // Until the screen has once been left and taken again (endwin, then an
  // update), curses writes its output after every cursor move; after that,
  // once at the end of each update. Done before anything is drawn, so that
  // every update reaches the terminal in one write.
  endwin();
  doupdate();
  // Keys are read as raw bytes and decoded by us (keypad off), so no curses
  // escape delay applies; typeahead off, or curses leaves a screen half drawn
  // while a key waits.
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  typeahead(-1);
  // The terminal modes beyond raw():
  // - Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning on a Linux terminal: the
  //   terminal turns them into SIGINT, SIGQUIT and SIGTSTP, which end or
  //   suspend the program through the handlers below. Flow control stays off,
  //   so Ctrl-S never freezes the screen.
  // - A read returns at once, with nothing when nothing is there (VMIN 0): a
  //   Ctrl-C empties the input queue, and one that comes between poll's report
  //   of a key and its read would otherwise leave the read blocked, deaf to
  //   the signal, until the next key.
  // - UTF-8 needs all eight bits. meta() is not used: it sends smm, which
  //   turns xterm's Alt from an ESC prefix into the eighth bit.
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_lflag |= ISIG;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }
  session->set_up_colors();
  session->keys_ = keys_of_current_terminal();
  session->glyphs_ = make_glyphs();
  session->cursor_shape_supported_ =
      supports_cursor_shape(string_capability("Ss") != nullptr, term);
  session->ask_for_screen_size(term);
  session->turn_on_bracketed_paste();
  session->build_reset_string();
  return session;
}

void TerminalSession::set_up_colors() {
  // With NO_COLOR the terminal's colours are never started, as on a
  // terminal that has none.
  if (no_color_requested(std::getenv("NO_COLOR")) || !has_colors() || start_color() != OK) return;
  scheme_ = choose_color_scheme(COLORS, COLOR_PAIRS);
  color_pairs_ = COLOR_PAIRS;
  default_pair_possible_ =
      scheme_ != ColorScheme::monochrome &&
      (string_capability("op") != nullptr || string_capability("oc") != nullptr);
}

void TerminalSession::make_pair(int pair) {
  if (pair <= 0 || pair >= color_pairs_ || pair >= static_cast<int>(made_pairs_.size()) ||
      made_pairs_[pair])
    return;
  made_pairs_[pair] = true;
  const int colors = scheme_ == ColorScheme::sixteen ? 16 : 8;
  init_pair(static_cast<short>(pair), static_cast<short>(ansi_from_bios((pair - 1) % colors)),
            static_cast<short>(ansi_from_bios((pair - 1) / colors)));
}

std::pair<int, int> TerminalSession::colors_of(int pair) const {
  const int colors = scheme_ == ColorScheme::sixteen ? 16 : 8;
  return {(pair - 1) % colors, (pair - 1) / colors};
}

void TerminalSession::assume_default_pair(int pair) {
  const auto [text, background] = colors_of(pair);
  assume_default_colors(ansi_from_bios(text), ansi_from_bios(background));
}

namespace {

// Every cell of the window in pair 0 put in `pair`, which has the same colours,
// the window's cursor left where it was.
void hold_pair_zero_as(WINDOW* window, int pair) {
  int cursor_row = 0;
  int cursor_column = 0;
  getyx(window, cursor_row, cursor_column);
  const int columns = getmaxx(window);
  std::vector<cchar_t> line(static_cast<std::size_t>(columns) + 1);
  for (int row = 0; row < getmaxy(window); ++row) {
    mvwin_wchnstr(window, row, 0, line.data(), columns);
    bool held = false;
    for (int column = 0; column < columns; ++column) {
      cchar_t& cell = line[static_cast<std::size_t>(column)];
      std::array<wchar_t, CCHARW_MAX + 1> text{};
      attr_t attributes = A_NORMAL;
      short cell_pair = 0;
      getcchar(&cell, text.data(), &attributes, &cell_pair, nullptr);
      if (cell_pair != 0) continue;
      setcchar(&cell, text.data(), attributes, static_cast<short>(pair), nullptr);
      held = true;
    }
    if (held) mvwadd_wchnstr(window, row, 0, line.data(), columns);
  }
  wmove(window, cursor_row, cursor_column);
}

}  // namespace

void TerminalSession::switch_default_pair(int previous, int pair) {
  // curscr is what curses takes to be on the terminal, stdscr what it is to
  // draw: with no cell of either in pair 0, the change of pair 0 leaves
  // nothing for curses to send again. Curses forgets the colours it set last
  // when their pair changes, so its next update sets pair 0's anew.
  make_pair(previous);
  hold_pair_zero_as(curscr, previous);
  hold_pair_zero_as(stdscr, previous);
  assume_default_pair(pair);
}

void TerminalSession::ask_for_screen_size(std::string_view term) {
  if ((LINES >= screen_rows && COLS >= screen_columns) || !takes_window_size_request(term)) {
    return;
  }
  old_size_ = {LINES, COLS};
  asked_size_ = {std::max(LINES, screen_rows), std::max(COLS, screen_columns)};
  write_terminal(window_size_request(asked_size_->first, asked_size_->second));
}

void TerminalSession::turn_on_bracketed_paste() {
  const char* on = string_capability("BE");
  const char* off = string_capability("BD");
  if (on == nullptr || off == nullptr) return;
  paste_on_ = on;
  paste_off_ = off;
  write_terminal(paste_on_);
}

void TerminalSession::build_reset_string() {
  std::string reset = paste_off_;
  append_capability(reset, "sgr0");
  append_capability(reset, "cnorm");
  if (cursor_shape_supported_) reset += default_cursor;
  append_capability(reset, "rmcup");
  if (old_size_) reset += window_size_request(old_size_->first, old_size_->second);
  terminal_state.reset_length = std::min(reset.size(), terminal_state.reset.size());
  std::copy_n(reset.begin(), terminal_state.reset_length, terminal_state.reset.begin());
}

// Curses offers no way to put bytes of ours in the write of its update:
// putp writes to standard output, curs_set at once. The cursor's look goes
// in a write of its own, and only where it changes.
void TerminalSession::set_cursor_look(std::optional<bool> block, bool visible) {
  std::string bytes;
  if (block) {
    bytes += *block ? block_cursor : underline_cursor;
    cursor_shape_changed_ = true;
  }
  append_capability(bytes, visible ? "cnorm" : "civis");
  write_terminal(bytes);
}

// Before endwin: the terminal's own cursor shape, the end of bracketed paste,
// and the cursor shown (endwin shows it only where curs_set hid it).
void TerminalSession::hand_back_cursor_and_paste() {
  std::string bytes;
  if (cursor_shape_changed_) bytes += default_cursor;
  cursor_shape_changed_ = false;
  bytes += paste_off_;
  append_capability(bytes, "cnorm");
  write_terminal(bytes);
}

void TerminalSession::suspend() {
  {
    const TerminalWrite writing;
    hand_back_cursor_and_paste();
    endwin();
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  reset_prog_mode();
  write_terminal(paste_on_);
}

bool TerminalSession::open_output(std::string& error) {
  terminal_state.output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  terminal_state.null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (terminal_state.output >= 0) output_file_ = fdopen(terminal_state.output, "w");
  if (output_file_ == nullptr || terminal_state.null_output < 0) {
    error = std::string{"cannot open the terminal's output: "} + std::strerror(errno);
    return false;
  }
  // A descriptor of the terminal of its own, whose O_NONBLOCK the shell's
  // standard output does not share.
  std::array<char, 256> name{};
  if (ttyname_r(STDOUT_FILENO, name.data(), name.size()) == 0) {
    terminal_state.restore_output =
        ::open(name.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  return true;
}

void TerminalSession::close() {
  if (!terminal_state.open) return;
  // Ended by a signal, the program does not wait on the terminal, which may
  // be what stopped reading: curses is let go and the reset written instead.
  const bool signalled = terminal_state.signalled != 0;
  if (signalled) let_output_go();
  if (screen_ != nullptr) {
    {
      const TerminalWrite writing;
      hand_back_cursor_and_paste();
      endwin();
    }
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (terminal_state.let_go) write_reset_without_waiting_long();
  tcsetattr(STDIN_FILENO, signalled ? TCSANOW : TCSADRAIN, &terminal_state.saved_termios);
  // A window the operator sized since is left as it is; the reset asks for
  // the old size itself.
  winsize size{};
  if (!terminal_state.let_go && asked_size_ && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      std::pair<int, int>{size.ws_row, size.ws_col} == *asked_size_) {
    write_terminal(window_size_request(old_size_->first, old_size_->second));
  }
  if (output_file_ != nullptr) {
    std::fclose(output_file_);  // and with it terminal_state.output
    output_file_ = nullptr;
    terminal_state.output = -1;
  }
  for (int* fd :
       {&terminal_state.output, &terminal_state.null_output, &terminal_state.restore_output}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  terminal_state.let_go = 0;
  terminal_state.signalled = 0;
  for_each_handled_signal(
      [](int number, SignalRole) { sigaction(number, &terminal_state.original[number], nullptr); });
  ::close(terminal_state.pipe_read);
  ::close(terminal_state.pipe_write);
  terminal_state.pipe_read = terminal_state.pipe_write = -1;
  terminal_state.open = false;
  if (!saved_ctype_.empty()) std::setlocale(LC_CTYPE, saved_ctype_.c_str());
}

}  // namespace platform
