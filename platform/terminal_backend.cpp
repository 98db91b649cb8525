// The terminal backend: ncursesw output, raw input through the key decoder,
// signals through a self-pipe, and the terminal always handed back.
#include "platform/terminal_backend.h"

#define NCURSES_WIDECHAR 1
// The curses macros (erase, move, timeout ...) would capture member names here.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <utility>

#include "platform/cp437.h"
#include "platform/crash_cleanup.h"
#include "platform/key_decoder.h"
#include "platform/terminfo.h"
#include "platform/write_all.h"

namespace platform {

bool standard_streams_are_terminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

ColorScheme choose_color_scheme(int colors, int color_pairs) {
  // Pair 0 is the terminal's default colours, so pairs start at 1. Text in its
  // own background colour needs no pair (choose_cell_style draws a blank), so
  // sixteen colours need pairs 1 to 255 and eight colours pairs 1 to 63 or 64.
  if (colors >= 16 && color_pairs >= 256) return ColorScheme::sixteen;
  if (colors >= 8 && color_pairs >= 64) return ColorScheme::eight;
  return ColorScheme::monochrome;
}

// Bit 7 of the attribute is taken as a bright background, as on a PC with
// blinking switched off: the user setup offers all sixteen colours for the
// backgrounds, and each then shows as the colour chosen.
CellStyle choose_cell_style(std::uint8_t attr, ColorScheme scheme, int color_pairs) {
  const int foreground = attr & 0x0F;
  const int background = attr >> 4;
  CellStyle style;
  // Text in its own background colour is invisible on the PC too.
  style.blank = foreground == background;
  switch (scheme) {
    case ColorScheme::sixteen: {
      const int text = style.blank ? (background == 0 ? 7 : 0) : foreground;
      style.pair = 1 + text + 16 * background;
      break;
    }
    case ColorScheme::eight: {
      const int base_background = background & 7;
      int text = foreground & 7;
      style.bold = !style.blank && (foreground & 8) != 0;
      // With exactly 64 pairs the last one (white on white, made bright by bold or
      // by the background bit) does not exist; the cell then shows its background.
      if (style.blank || 1 + text + 8 * base_background >= color_pairs) {
        style.blank = true;
        style.bold = false;
        text = base_background == 0 ? 7 : 0;
      }
      style.pair = 1 + text + 8 * base_background;
      break;
    }
    case ColorScheme::monochrome:
      style.bold = !style.blank && (foreground & 8) != 0;
      style.reverse = background != 0;
      break;
  }
  return style;
}

int choose_default_pair(const CellPairs& pairs, int current) {
  std::array<int, 257> cells{};
  for (const int pair : pairs) ++cells[static_cast<std::size_t>(std::clamp(pair, 0, 256))];
  const auto most = std::max_element(cells.begin() + 1, cells.end());
  if (*most == 0) return 0;  // monochrome: no cell has a pair
  if (current != 0 && *most <= 2 * cells[static_cast<std::size_t>(current)]) return current;
  return static_cast<int>(most - cells.begin());
}

void hand_curses_pairs(const CellPairs& pairs, const CellFlags& changed,
                       const CellFlags& row_end_blanks, int default_pair, CellPairs& handed) {
  // Curses sends again the unchanged cells of a short gap between two changes
  // on a row rather than move the cursor over them (a gap up to the cost of a
  // cursor move, 5 bytes on xterm), and clears the blanks that end a row with
  // one erase when any of them changes. Such cells are handed a pair as the
  // changed cells are, so that they bring in no change of colour of their own
  // and the erase finds them all alike.
  constexpr int resent_gap = 5;
  CellFlags sent = changed;
  for (int row = 0; row < screen_rows; ++row) {
    const auto first = sent.begin() + row * screen_columns;
    int last_change = -1;
    bool end_changes = false;
    for (int column = 0; column < screen_columns; ++column) {
      const int i = row * screen_columns + column;
      if (!changed[i]) continue;
      if (last_change >= 0 && column - last_change - 1 <= resent_gap) {
        std::fill(first + last_change + 1, first + column, true);
      }
      last_change = column;
      end_changes = end_changes || row_end_blanks[i];
    }
    if (!end_changes) continue;
    for (int column = 0; column < screen_columns; ++column) {
      if (row_end_blanks[row * screen_columns + column]) first[column] = true;
    }
  }
  std::size_t tail = 0;  // the cell after the last one sent in another pair
  for (std::size_t i = pairs.size(); i-- > 0;) {
    if (sent[i] && pairs[i] != default_pair) {
      tail = i + 1;
      break;
    }
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (sent[i]) handed[i] = pairs[i] == default_pair && i >= tail ? 0 : pairs[i];
  }
}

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

// What the backend does with a signal it handles.
enum class SignalRole {
  ending,  // ends the program through the orderly exit at its next wait: 128 + the signal
  job,     // resize, stop, continue
  fatal,   // the process may be in an unknown state: restore the terminal at once, re-raise
};

// Signals whose default action ends the program and that can wait for its next
// wait, the real-time signals among them. With the fatal ones below they are
// every signal that would end the program but SIGKILL, which cannot be caught,
// and SIGPIPE and SIGXFSZ, which the program runner ignores so that the failing
// write reports the error.
constexpr int ending_signals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int job_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};
// Signals of a fault, or of a limit that is past: the program cannot be
// trusted to reach its next wait.
constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGILL,  SIGXCPU, SIGTRAP, SIGSYS};

// The backend's program-wide state: what the signal handlers need, set up
// before they are installed, and what they replaced.
struct TerminalState {
  int pipe_read = -1;             // next_key and pause poll this end
  int pipe_write = -1;            // the handlers write the signal number into this end
  termios saved_termios{};        // the terminal's modes as the program found them
  std::array<char, 256> reset{};  // attributes, cursor and main screen back, for a crash
  std::size_t reset_length = 0;
  std::array<struct sigaction, NSIG> original{};  // dispositions we replaced, by signal number
  bool open = false;                              // a session owns the terminal
  // Output. Curses and our own sequences go to a descriptor of their own (a
  // duplicate of standard output), so that a write a stalled terminal holds
  // can be let go: a termination signal then puts /dev/null in its place, the
  // write (restarted) ends, and the program goes on to its orderly exit. The
  // restore is written through a non-blocking descriptor of the terminal, as
  // far as the terminal takes it.
  int output = -1;                           // what curses writes to
  int null_output = -1;                      // /dev/null, put in place of `output`
  int restore_output = -1;                   // the terminal, non-blocking; -1 for none
  volatile std::sig_atomic_t writing = 0;    // a write to `output` may be under way (depth)
  volatile std::sig_atomic_t let_go = 0;     // `output` is /dev/null now
  volatile std::sig_atomic_t signalled = 0;  // a termination signal ends the program
};

TerminalState terminal_state;

// Marks a stretch in which the program may write to the terminal.
class TerminalWrite {
 public:
  // Only the program changes the depth; a handler only reads it.
  TerminalWrite() { terminal_state.writing = terminal_state.writing + 1; }
  ~TerminalWrite() { terminal_state.writing = terminal_state.writing - 1; }
  TerminalWrite(const TerminalWrite&) = delete;
  TerminalWrite& operator=(const TerminalWrite&) = delete;
};

void write_terminal(std::string_view bytes) {
  const TerminalWrite writing;
  write_all(terminal_state.output, bytes);
}

// Async-signal-safe: the output goes to /dev/null from now on.
void let_output_go() {
  if (terminal_state.let_go || terminal_state.output < 0) return;
  dup2(terminal_state.null_output, terminal_state.output);
  terminal_state.let_go = 1;
}

void forward_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  if (write(terminal_state.pipe_write, &byte, 1) < 0) {
    // A full pipe already holds enough to wake the loop.
  }
  const bool ends =
      signal_number != SIGWINCH && signal_number != SIGTSTP && signal_number != SIGCONT;
  if (ends) {
    terminal_state.signalled = 1;
    // A terminal that does not read would hold the write, and the program
    // with it, for as long as it likes.
    if (terminal_state.writing) let_output_go();
  }
  errno = saved_errno;
}

// The prebuilt reset, through the non-blocking descriptor where there is one.
void write_reset() {
  const int fd = terminal_state.restore_output >= 0 ? terminal_state.restore_output : STDOUT_FILENO;
  if (write(fd, terminal_state.reset.data(), terminal_state.reset_length) < 0) {
    // Nothing more can be done for the terminal.
  }
}

// Only async-signal-safe calls: the process is in an unknown state.
void restore_and_reraise(int signal_number) {
  run_crash_cleanups();
  let_output_go();
  write_reset();
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal_state.saved_termios);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  std::raise(signal_number);
}

template <typename Action>
void for_each_handled_signal(Action action) {
  for (const int number : ending_signals) action(number, SignalRole::ending);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) action(number, SignalRole::ending);
  for (const int number : job_signals) action(number, SignalRole::job);
  for (const int number : fatal_signals) action(number, SignalRole::fatal);
}

// Installed after newterm, so that ours replace the handlers curses installs. A
// signal that was ignored when the program started (nohup, a background job)
// would not have ended it, and stays ignored.
void install_handlers() {
  for_each_handled_signal([](int number, SignalRole role) {
    const struct sigaction& original = terminal_state.original[number];
    if (role != SignalRole::job && (original.sa_flags & SA_SIGINFO) == 0 &&
        original.sa_handler == SIG_IGN) {
      sigaction(number, &original, nullptr);
      return;
    }
    struct sigaction action {};
    action.sa_handler = role == SignalRole::fatal ? restore_and_reraise : forward_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = role == SignalRole::fatal ? 0 : SA_RESTART;
    sigaction(number, &action, nullptr);
  });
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

// The terminfo key capabilities read, and the PC key of each.
struct TerminfoKeyName {
  const char* capability;
  KeyCode key;
};
constexpr TerminfoKeyName terminfo_key_names[] = {
    {"kf1", key_f1},         {"kf2", key_f1 + 1}, {"kf3", key_f1 + 2}, {"kf4", key_f1 + 3},
    {"kf5", key_f1 + 4},     {"kf6", key_f1 + 5}, {"kf7", key_f1 + 6}, {"kf8", key_f1 + 7},
    {"kf9", key_f1 + 8},     {"kf10", key_f10},   {"khome", key_home}, {"kend", key_end},
    {"kpp", key_pgup},       {"knp", key_pgdn},   {"kich1", key_ins},  {"kdch1", key_del},
    {"kcbt", key_shift_tab}, {"kcuu1", key_up},   {"kcud1", key_down}, {"kcuf1", key_right},
    {"kcub1", key_left},
};

// The key strings of the terminal curses has current.
std::vector<TerminalKey> keys_of_current_terminal() {
  std::vector<TerminalKey> keys;
  for (const TerminfoKeyName& name : terminfo_key_names) {
    const char* value = string_capability(name.capability);
    if (value != nullptr && value[0] == '\x1b' && value[1] != '\0') {
      keys.push_back({value, name.key});
    }
  }
  return keys;
}

// How a code page 437 glyph reaches the terminal: a character of the locale,
// with the alternate character set where it is the terminal's line drawing.
struct Glyph {
  wchar_t text = L' ';
  attr_t attributes = A_NORMAL;
};

// The line drawing (curses' WACS table, the terminal's alternate character
// set) for a glyph the locale cannot show: double lines as single ones, the
// blocks and shades as the terminal's own.
const cchar_t* line_drawing_for(char32_t c) {
  switch (c) {
    case U'\u2500':
    case U'\u2550':
      return WACS_HLINE;
    case U'\u2502':
    case U'\u2551':
      return WACS_VLINE;
    case U'\u250C':
    case U'\u2552':
    case U'\u2553':
    case U'\u2554':
      return WACS_ULCORNER;
    case U'\u2510':
    case U'\u2555':
    case U'\u2556':
    case U'\u2557':
      return WACS_URCORNER;
    case U'\u2514':
    case U'\u2558':
    case U'\u2559':
    case U'\u255A':
      return WACS_LLCORNER;
    case U'\u2518':
    case U'\u255B':
    case U'\u255C':
    case U'\u255D':
      return WACS_LRCORNER;
    case U'\u251C':
    case U'\u255E':
    case U'\u255F':
    case U'\u2560':
      return WACS_LTEE;
    case U'\u2524':
    case U'\u2561':
    case U'\u2562':
    case U'\u2563':
      return WACS_RTEE;
    case U'\u252C':
    case U'\u2564':
    case U'\u2565':
    case U'\u2566':
      return WACS_TTEE;
    case U'\u2534':
    case U'\u2567':
    case U'\u2568':
    case U'\u2569':
      return WACS_BTEE;
    case U'\u253C':
    case U'\u256A':
    case U'\u256B':
    case U'\u256C':
      return WACS_PLUS;
    case U'\u2588':
    case U'\u2584':
    case U'\u258C':
    case U'\u2590':
    case U'\u2580':
    case U'\u25A0':
      return WACS_BLOCK;
    case U'\u2591':
      return WACS_BOARD;
    case U'\u2592':
    case U'\u2593':
      return WACS_CKBOARD;
    case U'\u2666':
      return WACS_DIAMOND;
    case U'\u00B0':
      return WACS_DEGREE;
    case U'\u00B1':
      return WACS_PLMINUS;
    case U'\u2219':
    case U'\u00B7':
    case U'\u2022':
      return WACS_BULLET;
    case U'\u2264':
      return WACS_LEQUAL;
    case U'\u2265':
      return WACS_GEQUAL;
    case U'\u03C0':
      return WACS_PI;
    case U'\u00A3':
      return WACS_STERLING;
    case U'\u2191':
      return WACS_UARROW;
    case U'\u2193':
      return WACS_DARROW;
    case U'\u2192':
    case U'\u25BA':
      return WACS_RARROW;
    case U'\u2190':
    case U'\u25C4':
      return WACS_LARROW;
    default:
      return nullptr;
  }
}

bool locale_can_show(char32_t c) {
  std::array<char, MB_LEN_MAX> bytes{};
  std::mbstate_t state{};
  return std::wcrtomb(bytes.data(), static_cast<wchar_t>(c), &state) !=
         static_cast<std::size_t>(-1);
}

// Each glyph as the locale and the terminal can show it: as it is where the
// locale has it, else the line drawing, else its letter without the accent
// (Latin-1's letters), else '?'. Made after newterm, which fills curses' WACS table.
std::array<Glyph, 256> make_glyphs() {
  // U+00C0 to U+00FF without their accents.
  constexpr std::string_view latin_letters =
      "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  std::array<Glyph, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = cp437_to_unicode[byte];
    Glyph& glyph = glyphs[byte];
    if (c == U'\u00A0') {
      glyph.text = L' ';
    } else if (locale_can_show(c)) {
      glyph.text = static_cast<wchar_t>(c);
    } else if (const cchar_t* drawing = line_drawing_for(c)) {
      std::array<wchar_t, CCHARW_MAX + 1> text{};
      short pair = 0;
      getcchar(drawing, text.data(), &glyph.attributes, &pair, nullptr);
      glyph.text = text[0];
    } else if (c >= U'\u00C0' && c <= U'\u00FF') {
      glyph.text = static_cast<wchar_t>(latin_letters[c - U'\u00C0']);
    } else {
      glyph.text = L'?';
    }
  }
  return glyphs;
}

int milliseconds_until(std::chrono::steady_clock::time_point when) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

std::vector<TerminalKey> read_terminfo_keys(const std::string& term) {
  std::vector<TerminalKey> keys;
  with_terminal_description(term, [&keys] { keys = keys_of_current_terminal(); });
  return keys;
}

// Everything from newterm to endwin: the curses screen, the terminal modes, the
// signal handlers, the colour pairs and the locale. Closing is idempotent.
class TerminalSession {
 public:
  static std::unique_ptr<TerminalSession> open(std::string& error);
  ~TerminalSession() { close(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void close();
  // The descriptors curses and the restore write to; false and a reason when
  // they cannot be had.
  bool open_output(std::string& error);
  // Where the terminal can be asked, asks once for a window large enough for
  // the screen; close() asks for the old size again if the window took it.
  void ask_for_screen_size(std::string_view term);
  // Where terminfo offers it (BE, BD), a paste comes marked as one, so it is
  // never taken for keys.
  void turn_on_bracketed_paste();
  void set_cursor_shape(bool block);
  // Job control: hands the terminal back, stops, and takes it again on continue.
  void suspend();

  // Makes curses draw its pair 0 in the colours of one of our pairs.
  void assume_default_pair(int pair);
  // Defines a pair the first time a cell is drawn in it: a screen uses a
  // handful of the 255, and each init_pair costs curses a search-tree update.
  void make_pair(int pair);
  // False where curses cannot set colours back to pair 0 (no op or oc in terminfo).
  bool default_pair_possible() const { return default_pair_possible_; }

  ColorScheme scheme() const { return scheme_; }
  int color_pairs() const { return color_pairs_; }
  bool cursor_shape_supported() const { return cursor_shape_supported_; }
  std::span<const TerminalKey> keys() const { return keys_; }
  const Glyph& glyph(std::uint8_t byte) const { return glyphs_[byte]; }

 private:
  TerminalSession() = default;
  void set_up_colors();
  void build_reset_string();
  void reset_cursor_shape();

  SCREEN* screen_ = nullptr;
  std::FILE* output_file_ = nullptr;  // curses' output, on terminal_state.output
  std::string paste_on_;              // bracketed paste on and off; empty where the
  std::string paste_off_;             // terminal does not offer it
  std::string saved_ctype_;           // LC_CTYPE before we asked for UTF-8
  ColorScheme scheme_ = ColorScheme::monochrome;
  int color_pairs_ = 0;
  bool default_pair_possible_ = false;
  std::bitset<256> made_pairs_;      // the pairs init_pair has defined
  std::vector<TerminalKey> keys_;    // the terminal's own key strings
  std::array<Glyph, 256> glyphs_{};  // by code page 437 byte
  bool cursor_shape_supported_ = false;
  bool cursor_shape_changed_ = false;  // the terminal's own shape needs restoring
  // The window's size in rows and columns before we asked for another, and
  // the size asked for; both empty when we did not ask.
  std::optional<std::pair<int, int>> old_size_;
  std::optional<std::pair<int, int>> asked_size_;
};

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
  // newterm installs ncurses' own handlers; the dispositions to restore are the
  // ones from before it.
  for_each_handled_signal(
      [](int number, SignalRole) { sigaction(number, nullptr, &terminal_state.original[number]); });
  terminal_state.open = true;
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
  install_handlers();
  return session;
}

void TerminalSession::set_up_colors() {
  if (!has_colors() || start_color() != OK) return;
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

void TerminalSession::assume_default_pair(int pair) {
  const int colors = scheme_ == ColorScheme::sixteen ? 16 : 8;
  const int text = (pair - 1) % colors;
  const int background = (pair - 1) / colors;
  assume_default_colors(ansi_from_bios(text), ansi_from_bios(background));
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

void TerminalSession::set_cursor_shape(bool block) {
  write_terminal(block ? block_cursor : underline_cursor);
  cursor_shape_changed_ = true;
}

void TerminalSession::reset_cursor_shape() {
  if (!cursor_shape_changed_) return;
  write_terminal(default_cursor);
  cursor_shape_changed_ = false;
}

void TerminalSession::suspend() {
  {
    const TerminalWrite writing;
    reset_cursor_shape();
    write_terminal(paste_off_);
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

namespace {

// The reset for a program that a signal ends: written as far as the terminal
// takes it within a moment, since the terminal may be what stopped. What it
// has not taken by then a child of ours writes once it reads again, so the
// program ends now and the terminal is still handed back.
void write_reset_without_waiting_long() {
  constexpr std::chrono::milliseconds patience{100};
  if (terminal_state.restore_output < 0) {
    write_reset();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string_view rest{terminal_state.reset.data(), terminal_state.reset_length};
  while (!rest.empty()) {
    const ssize_t written = write(terminal_state.restore_output, rest.data(), rest.size());
    if (written > 0) {
      rest.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd out{terminal_state.restore_output, POLLOUT, 0};
    const int wait = milliseconds_until(deadline);
    if (wait == 0 || poll(&out, 1, wait) == 0) break;
  }
  if (rest.empty() || fork() != 0) return;
  // The child: a blocking write, which ends when the terminal takes the bytes
  // or goes away.
  write_all(STDOUT_FILENO, rest);
  _exit(0);
}

}  // namespace

void TerminalSession::close() {
  if (!terminal_state.open) return;
  // Ended by a signal, the program does not wait on the terminal, which may
  // be what stopped reading: curses is let go and the reset written instead.
  const bool signalled = terminal_state.signalled != 0;
  if (signalled) let_output_go();
  if (screen_ != nullptr) {
    {
      const TerminalWrite writing;
      reset_cursor_shape();
      write_terminal(paste_off_);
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

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  std::unique_ptr<TerminalSession> session = TerminalSession::open(error);
  if (!session) return nullptr;
  return std::unique_ptr<TerminalBackend>{new TerminalBackend(std::move(session))};
}

TerminalBackend::TerminalBackend(std::unique_ptr<TerminalSession> session)
    : session_(std::move(session)) {}

TerminalBackend::~TerminalBackend() {
  session_.reset();
  if (!output_.empty()) {
    std::fwrite(output_.data(), 1, output_.size(), stdout);
    std::fflush(stdout);
  }
}

bool TerminalBackend::fits() const {
  return LINES >= screen_rows && COLS >= screen_columns;
}

void TerminalBackend::present(const VideoMemory& video) {
  video_ = video;
  presented_ = true;
  if (fits()) {
    draw();
  } else {
    show_size_note();
  }
}

void TerminalBackend::draw() {
  const TerminalWrite writing;
  std::array<CellStyle, screen_rows * screen_columns> styles;
  CellPairs pairs{};
  for (std::size_t i = 0; i < styles.size(); ++i) {
    styles[i] =
        choose_cell_style(video_.cells[i].attr, session_->scheme(), session_->color_pairs());
    pairs[i] = styles[i].pair;
  }
  const int default_pair =
      session_->default_pair_possible() ? choose_default_pair(pairs, default_pair_) : 0;
  if (default_pair != default_pair_) {
    // Cells curses holds in pair 0 change colour with it: repaint them all.
    session_->assume_default_pair(default_pair);
    default_pair_ = default_pair;
    clearok(curscr, TRUE);
    drawn_ = false;
  }
  if (!drawn_) werase(stdscr);
  CellFlags changed{};
  CellFlags row_end_blanks{};
  for (std::size_t i = 0; i < changed.size(); ++i) {
    changed[i] = !drawn_ || video_.cells[i] != shown_.cells[i];
  }
  for (int row = 0; row < screen_rows; ++row) {
    const int last = (row + 1) * screen_columns - 1;
    const Cell end = video_.cells[last];
    if (end.ch != ' ' && !styles[last].blank) continue;
    for (int i = last; i >= row * screen_columns && video_.cells[i] == end; --i) {
      row_end_blanks[i] = true;
    }
  }
  hand_curses_pairs(pairs, changed, row_end_blanks, default_pair_, handed_);
  std::array<cchar_t, screen_columns> line{};
  for (int row = 0; row < screen_rows; ++row) {
    const int first = row * screen_columns;
    if (!std::any_of(changed.begin() + first, changed.begin() + first + screen_columns,
                     [](bool cell) { return cell; })) {
      continue;
    }
    for (int column = 0; column < screen_columns; ++column) {
      const auto i = static_cast<std::size_t>(first) + static_cast<std::size_t>(column);
      const CellStyle& style = styles[i];
      const Glyph glyph = style.blank ? Glyph{} : session_->glyph(video_.cells[i].ch);
      const wchar_t text[2] = {glyph.text, L'\0'};
      const attr_t attributes = glyph.attributes | (style.bold ? A_BOLD : A_NORMAL) |
                                (style.reverse ? A_REVERSE : A_NORMAL);
      session_->make_pair(handed_[i]);
      setcchar(&line[column], text, attributes, static_cast<short>(handed_[i]), nullptr);
    }
    // mvadd_wchnstr neither wraps nor moves the cursor, so the bottom-right
    // cell is stored like any other; curses then writes it without scrolling
    // (curs_add_wchstr(3X)).
    mvadd_wchnstr(row, 0, line.data(), screen_columns);
  }
  shown_ = video_;
  drawn_ = true;
  ever_drawn_ = true;
  show_cursor();
}

void TerminalBackend::show_cursor() {
  const TerminalWrite writing;
  const Cursor& cursor = video_.cursor;
  if (!cursor.visible && cursor_visible_ != false) {
    curs_set(0);
    cursor_visible_ = false;
  }
  // A hidden cursor is left where the update ends: moving it costs bytes
  // and shows nothing.
  leaveok(stdscr, cursor.visible ? FALSE : TRUE);
  wmove(stdscr, std::clamp(cursor.row, 0, screen_rows - 1),
        std::clamp(cursor.column, 0, screen_columns - 1));
  wnoutrefresh(stdscr);
  doupdate();
  if (!cursor.visible) return;
  // Scan lines 1-5 are the insert mode's tall block, 6-7 the usual underline.
  const CursorShape shape = cursor.start_line < 6 ? CursorShape::block : CursorShape::underline;
  if (session_->cursor_shape_supported() && shape != cursor_shape_) {
    session_->set_cursor_shape(shape == CursorShape::block);
    cursor_shape_ = shape;
  }
  if (cursor_visible_ != true) {
    curs_set(1);
    cursor_visible_ = true;
  }
}

void TerminalBackend::show_size_note() {
  const TerminalWrite writing;
  drawn_ = false;
  werase(stdscr);
  // Before the first screen Esc leaves, as at a log-in prompt; after it Esc
  // would act on a screen the operator cannot see, and is dropped.
  const std::string note =
      "This program needs a terminal of at least 80 columns and 25 rows (now " +
      std::to_string(COLS) + "x" + std::to_string(LINES) + ").\n" +
      (ever_drawn_ ? "Enlarge the window to go on, or press Ctrl-C to leave without saving."
                   : "Enlarge the window to go on, or press Esc to leave.");
  mvaddnstr(0, 0, note.c_str(), static_cast<int>(note.size()));
  if (cursor_visible_ != false) {
    curs_set(0);
    cursor_visible_ = false;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::repaint() {
  clearok(curscr, TRUE);
  drawn_ = false;
  if (!presented_) return;
  if (fits()) {
    draw();
  } else {
    show_size_note();
  }
}

void TerminalBackend::resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  repaint();
}

void TerminalBackend::take_signals() {
  bool resized = false;
  bool stopped = false;
  bool continued = false;
  std::array<unsigned char, 64> numbers{};
  ssize_t count = 0;
  while ((count = read(terminal_state.pipe_read, numbers.data(), numbers.size())) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      switch (numbers[i]) {
        case SIGWINCH:
          resized = true;
          break;
        case SIGTSTP:
          stopped = true;
          break;
        case SIGCONT:
          continued = true;
          break;
        default:
          if (!exit_status_) exit_status_ = 128 + numbers[i];
          break;
      }
    }
  }
  if (exit_status_) return;
  if (stopped) {
    session_->suspend();
    cursor_shape_ = CursorShape::unknown;
    cursor_visible_.reset();
  }
  // The size may have changed while the program was stopped.
  if (stopped || resized) {
    resize();
  } else if (continued) {
    repaint();
  }
}

bool TerminalBackend::read_input(short events, std::chrono::steady_clock::time_point arrived) {
  std::array<char, 256> bytes{};
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count > 0) {
    pending_.add({bytes.data(), static_cast<std::size_t>(count)}, arrived);
    return true;
  }
  // Nothing to read is the end of input only where poll saw the terminal go.
  if (count == 0) return (events & (POLLHUP | POLLERR | POLLNVAL)) == 0;
  return errno == EINTR || errno == EAGAIN;
}

std::chrono::steady_clock::time_point input_arrival(
    std::chrono::steady_clock::time_point asked, std::chrono::steady_clock::time_point answered,
    std::chrono::steady_clock::time_point seen_empty) {
  constexpr std::chrono::milliseconds at_once{1};
  return answered - asked < at_once ? std::max(seen_empty, answered - escape_delay) : answered;
}

// The size note hides the screen that a key would act on, so keys typed behind
// it are dropped, each with a bell; a partial sequence waits for its end. Esc
// before the program's first screen ends the program with status 0.
void TerminalBackend::drop_keys_behind_note() {
  for (;;) {
    const Decoded decoded = pending_.take(std::chrono::steady_clock::now(), session_->keys());
    if (decoded.match == Match::partial) return;
    if (decoded.match == Match::paste) {
      pending_.take_paste();
      ring_bell();
      continue;
    }
    if (decoded.match != Match::complete) continue;
    if (decoded.key == key_esc && !ever_drawn_) {
      pending_.clear();
      exit_status_ = 0;
      return;
    }
    ring_bell();
  }
}

Input TerminalBackend::next_key(std::optional<std::chrono::milliseconds> timeout) {
  return wait_for_input(timeout, -1, 0);
}

Input TerminalBackend::wait_for_descriptor(int fd, short events,
                                           std::chrono::milliseconds timeout) {
  return wait_for_input(timeout, fd, events);
}

Input TerminalBackend::wait_for_input(std::optional<std::chrono::milliseconds> timeout, int fd,
                                      short events) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  bool polled = false;
  for (;;) {
    if (!fits() && !exit_status_) drop_keys_behind_note();
    if (exit_status_) return Input::closed(*exit_status_);
    bool waiting_for_more = false;
    if (!pending_.empty()) {
      const Decoded decoded = pending_.take(Clock::now(), session_->keys());
      if (decoded.match != Match::partial) {
        if (decoded.match == Match::complete) return Input::of_key(decoded.key);
        if (decoded.match == Match::paste) {
          return Input::of_paste(pending_.take_paste());
        }
        continue;
      }
      waiting_for_more = true;
    }
    int wait = -1;
    if (timeout) {
      if (polled && Clock::now() >= deadline) return Input::timed_out();
      wait = milliseconds_until(deadline);
    }
    if (waiting_for_more) {
      const int quiet_in = milliseconds_until(pending_.quiet_at());
      wait = wait < 0 ? quiet_in : std::min(wait, quiet_in);
    }
    std::array<pollfd, 3> fds{
        {{STDIN_FILENO, POLLIN, 0}, {terminal_state.pipe_read, POLLIN, 0}, {fd, events, 0}}};
    const Clock::time_point asked = Clock::now();
    const int ready = poll(fds.data(), fds.size(), wait);
    const Clock::time_point answered = Clock::now();
    polled = true;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Input::closed(1);
    }
    // A lost terminal (hang-up, end of input, read error) ends the program.
    const bool input_ready = fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL);
    if (!input_ready) input_seen_empty_ = answered;
    const bool lost = input_ready && !read_input(fds[0].revents,
                                                 input_arrival(asked, answered, input_seen_empty_));
    // Keys that came with a resize were typed behind the note, if it is shown:
    // drop them before the resize uncovers the screen.
    if (input_ready && !lost && !fits()) drop_keys_behind_note();
    if (fds[1].revents & POLLIN) take_signals();
    if (exit_status_) continue;
    if (lost) return Input::closed(1);
    if (fds[2].revents != 0) return Input::became_ready();
  }
}

LocalTime TerminalBackend::local_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1'000'000),
                   local.tm_wday};
}

void TerminalBackend::ring_bell() {
  const TerminalWrite writing;
  beep();
}

// Code page 437 text for the shell: control bytes (line ends, the bell) act as
// they did on the DOS console, every other byte becomes its glyph.
void TerminalBackend::write_output(std::string_view text) {
  output_ += output_text_as_utf8(text);
}

// Input that keeps coming without a pause as long as burst_gap is one burst:
// a paste from a terminal that does not mark one, or keys typed ahead while
// the program was busy. A bracketed paste under way is dropped to its end.
void TerminalBackend::drop_typed_input() {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds burst_gap{50};
  for (;;) {
    while (!pending_.empty()) {
      const Decoded decoded = pending_.take(Clock::now(), session_->keys());
      if (decoded.match == Match::partial) break;
      if (decoded.match == Match::paste) pending_.take_paste();
    }
    if (exit_status_) return;
    const Clock::time_point quiet =
        pending_.in_paste() ? pending_.quiet_at() : Clock::now() + burst_gap;
    std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {terminal_state.pipe_read, POLLIN, 0}}};
    const int ready = poll(fds.data(), fds.size(), std::max(milliseconds_until(quiet), 1));
    if (ready == 0 && !pending_.in_paste()) return;
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) take_signals();
    // A lost terminal is left for the next wait to find.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) &&
        !read_input(fds[0].revents, Clock::now())) {
      return;
    }
  }
}

// Keys typed during the pause stay queued, unless the size note hides the
// screen: those are dropped as in next_key, before a resize could uncover it.
// A lost terminal ends the pause; the next wait ends the program.
void TerminalBackend::pause(std::chrono::milliseconds length) {
  const auto deadline = std::chrono::steady_clock::now() + length;
  while (!exit_status_) {
    const int wait = milliseconds_until(deadline);
    if (wait == 0) return;
    const bool watch_input = !fits();
    std::array<pollfd, 2> fds{{{terminal_state.pipe_read, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    if (poll(fds.data(), watch_input ? 2 : 1, wait) <= 0) continue;
    if (watch_input && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      if (!read_input(fds[1].revents, std::chrono::steady_clock::now())) return;
      drop_keys_behind_note();
    }
    if (fds[0].revents & POLLIN) take_signals();
  }
}

}  // namespace platform
