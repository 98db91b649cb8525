// The terminal session, which owns the terminal from newterm to endwin.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/glyphs.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/ncursesw.h"
#include "platform/terminal/terminal.h"

namespace platform {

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
  // Shows the cursor, as a block or an underline where `block` is given, or
  // hides it. Curses is not told: it never changes the cursor's look itself.
  void set_cursor_look(std::optional<bool> block, bool visible);
  // Job control: hands the terminal back, stops, and takes it again on continue.
  void suspend();

  // Makes curses draw its pair 0 in the colours of one of our pairs.
  void assume_default_pair(int pair);
  // Makes curses draw its pair 0 in the colours of `pair` without a repaint:
  // the cells it holds in pair 0, on the terminal in the colours of
  // `previous`, are held in `previous` from now on.
  void switch_default_pair(int previous, int pair);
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
  void hand_back_cursor_and_paste();
  // The text and background of one of our pairs, in BIOS order.
  std::pair<int, int> colors_of(int pair) const;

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

}  // namespace platform
