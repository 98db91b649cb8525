// The text screen and keyboard: positioned coloured text, the video BIOS
// operations, the video state and the key reader.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc/keys.h"

namespace console {

using platform::KeyCode;

// Colour table entries 1 to 12 in the order the user file stores them.
enum ColourEntry : int {
  general_background = 1,
  general_text = 2,
  top_line_text = 3,
  top_line_background = 4,
  message_background = 5,
  yes_no_background = 6,
  yes_no_text = 7,
  message_text = 8,
  bounce_bar_text = 9,
  bounce_bar_background = 10,
  base_line_text = 11,
  base_line_background = 12,
};

struct ScreenState {
  int video_mode = 0;  // read once at start by get_video_state
  int active_page = 0;
  // Colour table, entries 1..12 (0 unused): 16-bit numbers, as the PC's int.
  std::array<std::int16_t, 13> colours{};
};

extern ScreenState screen_state;
void reset_screen();

// Colour table: starts with 7 in odd and 0 in even entries.
int colour(int entry);
// Stores the 16-bit number the value becomes: a colour number read from a
// user file is passed on unchecked, as on the PC.
void set_colour(int entry, long value);
// Entries 1, 3 and 11 black, 2, 4 and 12 white: the colours before a user file is read.
void set_default_colours();

inline constexpr std::uint8_t vertical_line = 179;  // code page 437

// A cell's attribute, background x 16 + text colour, kept to its byte; the
// sum is taken without overflow whatever numbers a user file held.
std::uint8_t attribute_of(long background, long text_colour);
// The same for two entries of the colour table.
std::uint8_t colour_attribute(int background_entry, int text_entry);

// Writes text at (row, column) (1-based; below 1 means the current position),
// in the given colours (negative leaves a colour as it is), padded with fill
// to exactly width characters and cut at width. Returns the text's length.
int show_text(int row, int column, int text_colour, long background, char fill, int width,
              std::string_view text);
// The same with a printf format; only ever called with literal formats.
int show_text_format(int row, int column, int text_colour, long background, char fill, int width,
                     const char* format, ...) __attribute__((format(printf, 7, 8)));

KeyCode read_key();
// Waits for a key typed after the wait began; the key stays to be read.
void wait_any_key();
// Drops one key typed ahead, so that it does not act on what comes next: a
// field's first key, as on the PC.
void drop_typed_ahead();
// Drops every key typed before the question or message that the screen shows
// next, once it is drawn; until a key answers it, a burst of keys still
// coming and keys that arrive together (a paste, marked or not) are dropped
// too. A question or a message is answered only by a key typed once it is
// shown: keys typed before it (ahead, during a wait, in a paste) could
// otherwise answer it unseen.
void drop_all_typed_ahead();

// Video BIOS operations, 0-based positions.
void get_video_state();
void read_cursor(int& row, int& column, int page);
void place_cursor(int row, int column, int page);
void set_cursor_shape(int start_line, int end_line);
void hide_cursor();
void clear_screen(int attribute);
void clear_screen_plain();
// The exit path's screen: bright white on black, the underline cursor visible again.
void leave_to_shell();
void clear_window(int top, int left, int bottom, int right, int attribute);
void put_cell(std::uint8_t ch, int attribute, int count, int page);

// Offered beside the above; neither program needs them.
int select_page(int page);
void read_cell(std::uint8_t& ch, std::uint8_t& attribute, int page);
void read_cursor_shape(int& start_line, int& end_line, int page);
void scroll_work_area(int direction, int attribute);
int scroll_lock_state();
int put_string(std::string_view text, int attribute);
int put_text_at(int row, int column, int attribute, char fill, int width, std::string_view text);

}  // namespace console
