// The backend on a real terminal, through ncursesw: the video memory shown in
// colour, keys decoded to PC codes, the terminal handed back as it was found.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

// True when standard input and standard output are both terminals; only then
// may a program open the terminal backend.
bool standard_streams_are_terminals();

// How the sixteen PC colours reach the terminal.
enum class ColorScheme {
  sixteen,     // every colour as it is
  eight,       // bright text as bold, bright backgrounds at their base colour
  monochrome,  // the work area plain, what differs from it reverse or bold
};

ColorScheme choose_color_scheme(int colors, int color_pairs);

// Whether NO_COLOR (its value, or nullptr when unset) asks for no colours
// (no-color.org): set and not empty. The terminal is then drawn on as a
// monochrome one.
bool no_color_requested(const char* no_color);

// BIOS colour order (blue in bit 0) to ANSI order (red in bit 0): red and blue swap.
constexpr int ansi_from_bios(int c) {
  return (c & 0b1010) | ((c & 1) << 2) | ((c >> 2) & 1);
}

// How one attribute byte is drawn: a colour pair and video attributes. A blank
// cell shows only its background: its text is in the background colour, or (8
// colours, 64 pairs) bright white on white, whose pair the terminal lacks.
// Bit 7 of the attribute is a bright background. In monochrome a cell's look
// comes from its colours beside the work area's (`work_attr`), which is drawn
// plain, as the PC's monochrome adapter showed its normal text; the colour
// schemes do not use it.
struct CellStyle {
  int pair = 0;
  bool bold = false;
  bool reverse = false;
  bool blank = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

CellStyle choose_cell_style(std::uint8_t attr, ColorScheme scheme, int color_pairs,
                            std::uint8_t work_attr);

// The style of every attribute byte, by the byte: a draw looks each cell up
// rather than work out the same few styles two thousand times.
using CellStyles = std::array<CellStyle, 256>;
CellStyles choose_cell_styles(ColorScheme scheme, int color_pairs, std::uint8_t work_attr);

// One value per cell of the screen, in row order.
using CellPairs = std::array<int, screen_rows * screen_columns>;
using CellFlags = std::array<bool, screen_rows * screen_columns>;

// The colour pair drawn as curses' pair 0, from the pair of every cell: the
// one most cells use, normally the work area's; 0 when no cell has a pair
// (monochrome). An update in pair 0 costs the terminal no colour change, and
// curses ends every update in pair 0, so a typed character is one byte.
// `current` (0 for none yet) stays unless another pair covers more than twice
// as many cells, since a change repaints the whole screen.
int choose_default_pair(const CellPairs& pairs, int current);

// The attribute of the work area, for monochrome: the one most cells have;
// `current` stays as a default pair does.
std::uint8_t choose_work_attribute(const VideoMemory& video, std::uint8_t current);

// The cells curses sends for an update, from the cells it changes and the
// blanks that end each row: the changed ones, the unchanged cells of a short
// gap between two changes on a row (sent again rather than moved over), and
// all the blanks that end a row when any of them changes (one erase).
CellFlags choose_sent_cells(const CellFlags& changed, const CellFlags& row_end_blanks);

// The default pair for an update that repaints nothing, from our pair of each
// cell, the cells it sends and the cell under a visible cursor: where the
// update ends in the cursor's pair and that is not the default (typing in a
// field in other colours than most of its screen), the cursor's pair, since
// curses would pay its return to pair 0 after every key; otherwise `current`.
int choose_typing_pair(const CellPairs& pairs, const CellFlags& sent,
                       std::optional<std::size_t> cursor, int current);

// The curses pair each cell is handed as, from our pair of each cell (`pairs`)
// and the cells this update sends (`sent`); `handed` holds what the last
// update handed and is brought up to date. Curses ends every update in its
// pair 0 but enters pair 0 by resetting every attribute (sgr0, op and both
// colours: 24 bytes on xterm), where a change between two other pairs is 10.
// So a sent cell in the default pair is pair 0 only when no sent cell in
// another pair comes after it, which is where the update ends anyway; before
// that it is the default pair's own number, drawn in the same colours. Every
// sent cell is handed a pair, so that the cells curses sends anyway bring in
// no change of colour of their own and an erase finds them all alike; a cell
// not sent keeps what it was handed, or curses would send it again.
void hand_curses_pairs(const CellPairs& pairs, const CellFlags& sent, int default_pair,
                       CellPairs& handed);

// Whether the terminal takes DECSCUSR (ESC [ n SP q) to change the cursor shape.
bool supports_cursor_shape(bool has_ss_capability, std::string_view term);

// When input that a poll reported came, for the Esc delay, from when the poll
// was asked and answered and when the input was last seen empty. A poll that
// waited and woke for the input saw it come. One that found it at once found
// it waiting since it was last seen empty: an ESC that waited while the
// program was busy is the Esc key at once, never taken for the start of a
// sequence and left to answer what comes next (a terminal sends a sequence in
// one piece).
std::chrono::steady_clock::time_point input_arrival(
    std::chrono::steady_clock::time_point asked, std::chrono::steady_clock::time_point answered,
    std::chrono::steady_clock::time_point seen_empty);

// Whether the terminal type takes the window operation that sets the size of
// its window in characters (CSI 8 ; rows ; columns t, xterm control
// sequences): xterm, the VTE-based terminals, konsole, rxvt, PuTTY and mintty.
// tmux, screen and the Linux console ignore it; they are not asked.
bool takes_window_size_request(std::string_view term);

// That request, for a window of the given size.
std::string window_size_request(int rows, int columns);

// The key strings terminfo gives for the terminal type: function keys, the
// editing keys, back-tab and the cursor keys. Only those that begin with ESC:
// a single byte such as DEL keeps its built-in meaning (Backspace), whatever
// a description calls it. Empty for a type terminfo does not know.
std::vector<TerminalKey> read_terminfo_keys(const std::string& term);

class TerminalSession;

class TerminalBackend final : public Backend {
 public:
  // Takes over the terminal on standard input and output; nullptr and a reason
  // in `error` when it cannot (no usable TERM, a terminal already open).
  static std::unique_ptr<TerminalBackend> open(std::string& error);
  // Hands the terminal back as it was, then writes the program's output.
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const VideoMemory& video) override;
  Input next_key(std::optional<std::chrono::milliseconds> timeout) override;
  Input wait_for_descriptor(int fd, short events, std::chrono::milliseconds timeout) override;
  LocalTime local_time() override;
  void ring_bell() override;
  void write_output(std::string_view text) override;
  void pause(std::chrono::milliseconds length) override;
  void drop_typed_input() override;

 private:
  enum class CursorShape { unknown, block, underline };

  explicit TerminalBackend(std::unique_ptr<TerminalSession> session);
  bool fits() const;
  void draw();
  void show_size_note();
  void show_cursor();
  void repaint();
  // Acts on what the signal handlers sent: resize, suspend, or the end of the program.
  void take_signals();
  void resize();
  // Reads what the terminal has sent, which came at `arrived`. `events` are
  // what poll reported for it.
  enum class InputRead { bytes, nothing, lost };
  InputRead read_input(short events, std::chrono::steady_clock::time_point arrived);
  void drop_keys_behind_note();
  void drop_waiting_input();
  // The loop of every wait: keys, signals, the terminal's loss, and fd (none
  // when negative) ready for events.
  Input wait_for_input(std::optional<std::chrono::milliseconds> timeout, int fd, short events);

  std::unique_ptr<TerminalSession> session_;
  VideoMemory video_;        // the last video memory presented
  bool presented_ = false;   // video_ holds one
  VideoMemory shown_;        // what the curses screen holds
  int default_pair_ = 0;     // our colour pair that curses draws as its pair 0; 0 for none
  int work_pair_ = 0;        // the pair most cells use, the default pair of a repaint
  CellPairs handed_{};       // the curses pair of each cell of shown_
  bool drawn_ = false;       // shown_ is on the terminal (not the size note)
  bool ever_drawn_ = false;  // a screen of the program has been on the terminal
  CursorShape cursor_shape_ = CursorShape::unknown;
  std::optional<bool> cursor_visible_;  // unknown until first set
  PendingInput pending_;                // bytes read but not yet decoded
  bool drop_due_ = false;  // drop_typed_input was called: drop at the next present or wait
  // A question or message is shown: until a key answers it, only a key that
  // comes alone is taken.
  bool answer_wanted_ = false;
  // When a poll last found no input waiting.
  std::chrono::steady_clock::time_point input_seen_empty_ = std::chrono::steady_clock::now();
  // Set by a termination signal, or by Esc at the size note before the first
  // screen; every wait then ends.
  std::optional<int> exit_status_;
  std::string output_;  // for standard output once the terminal is restored (UTF-8)
  // The attribute of the work area, which monochrome draws plain.
  std::uint8_t work_attr_ = 0x07;
  CellStyles styles_{};       // each attribute's look, for work_attr_
  bool styles_made_ = false;  // styles_ is up to date
};

}  // namespace platform
