// Positioned coloured text, the video BIOS operations and the key reader.
#include "console/screen.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/pc/pc.h"

namespace console {

// Turns the console's drawing and key requests into calls on the platform layer, with one shared
// state that holds the video mode, the active page and the colour table. Two ways of writing exist
// side by side: show_text goes through the platform's text position, counted from 1, and its
// current colours, while the cell routines count from 0 and carry an explicit attribute byte.
// get_video_state has to run before the page and mode in the state mean anything, since until then
// both are 0.
ScreenState screen_state;

void reset_screen() {
  // The assignment clears the whole state, colours included, so the table has to be filled after
  // it.
  screen_state = ScreenState{};
  for (int entry = 1; entry <= 12; ++entry) screen_state.colours[entry] = (entry % 2) ? 7 : 0;
}

int colour(int entry) {
  return (entry >= 1 && entry <= 12) ? screen_state.colours[entry] : 0;
}

void set_colour(int entry, long value) {
  // The cast keeps the low 16 bits, so 65543 is stored as 7. An entry outside 1 to 12 is ignored,
  // which protects the array's bounds.
  if (entry >= 1 && entry <= 12) screen_state.colours[entry] = static_cast<std::int16_t>(value);
}

// Sets six entries and leaves 5 to 10 as they are, so the message, yes/no and bounce bar colours
// keep their earlier values.
void set_default_colours() {
  for (const int entry : {general_background, top_line_text, base_line_text}) set_colour(entry, 0);
  for (const int entry : {general_text, top_line_background, base_line_background}) {
    set_colour(entry, 7);
  }
}

// Background 1 with text 7 gives 23. Neither number is masked first: a text colour of 16 carries
// into the background half, and a background of 16 drops out of the byte.
std::uint8_t attribute_of(long background, long text_colour) {
  // Unsigned arithmetic wraps where the signed sum could overflow; the low
  // byte is the same.
  return static_cast<std::uint8_t>(static_cast<unsigned long>(background) * 16u +
                                   static_cast<unsigned long>(text_colour));
}

std::uint8_t colour_attribute(int background_entry, int text_entry) {
  return attribute_of(colour(background_entry), colour(text_entry));
}

namespace {

__attribute__((format(printf, 1, 0))) std::string format_text(const char* format, va_list args) {
  va_list copy;
  // The measuring pass uses up the list it is given, so it gets a copy and args stays usable for
  // the real pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return {};
  // The extra byte is room for the terminator vsnprintf writes; the resize below takes it off
  // again.
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(needed));
  return text;
}

// The library keeps no state of its own for the mode: only the ones the mode
// table knows are looked up.
platform::VideoModeInfo mode_info() {
  const int mode = screen_state.video_mode;
  if (mode >= 0 && mode < static_cast<int>(platform::video_mode_table.size())) {
    return platform::video_mode_table[mode];
  }
  // An unknown mode is treated as 25 by 80. Its page count of 0 makes select_page skip its range
  // check.
  return {25, 80, 0};
}

}  // namespace

int show_text(int row, int column, int text_colour, long background, char fill, int width,
              std::string_view text) {
  const platform::TextPosition now = platform::text_position();
  if (row < 1) row = now.row;
  if (column < 1) column = now.column;
  platform::set_text_position(row, column);
  if (text_colour >= 0) platform::set_text_color(text_colour);
  if (background >= 0) platform::set_background_color(background);

  // Counted before the cut: "ABCDE" at width 3 shows "ABC" but returns 5. At width 8 three fill
  // characters follow it.
  const int count = static_cast<int>(text.size());
  std::string shown(text.substr(0, width < 0 ? 0 : static_cast<std::size_t>(width)));
  if (static_cast<int>(shown.size()) < width) shown.append(width - shown.size(), fill);

  // Text that runs into the bottom-right corner would scroll the whole screen
  // when its last character moves the position on; that character is written
  // as a cell instead, which leaves the position where it is.
  if (!shown.empty() && row == 25 && (width == 80 || column + width >= 80)) {
    const auto last = static_cast<std::uint8_t>(shown.back());
    shown.pop_back();
    platform::out_text(shown);
    // A cell write takes an attribute instead of the current colours, so it is built from those in
    // force now, including any a negative argument left unchanged.
    platform::bios_write_char_attr(
        last, attribute_of(platform::pc.background_color, platform::pc.text_color), 1,
        screen_state.active_page);
  } else {
    platform::out_text(shown);
  }
  return count;
}

int show_text_format(int row, int column, int text_colour, long background, char fill, int width,
                     const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  return show_text(row, column, text_colour, background, fill, width, text);
}

KeyCode read_key() {
  return platform::take_key();
}

void wait_any_key() {
  drop_all_typed_ahead();
  while (!platform::wait_for_key(std::nullopt)) {
  }
}

void drop_typed_ahead() {
  if (platform::key_ready()) read_key();
}

void drop_all_typed_ahead() {
  platform::drop_typed_input();
}

void get_video_state() {
  const platform::VideoStateInfo state = platform::bios_video_state();
  screen_state.video_mode = state.mode;
  screen_state.active_page = state.page;
}

void read_cursor(int& row, int& column, int page) {
  const platform::Cursor cursor = platform::bios_cursor(page);
  row = cursor.row;
  column = cursor.column;
}

void place_cursor(int row, int column, int page) {
  platform::bios_set_cursor_position(row & 0xFF, column & 0xFF, page & 7);
}

void set_cursor_shape(int start_line, int end_line) {
  // A start line of 15 or more in the low byte is refused before masking, because masking would
  // turn 16 into 0, a visible shape.
  if ((start_line & 0xFF) >= 15) return;  // the shape stays as it was
  platform::bios_set_cursor_shape(start_line & 15, end_line & 15);
}

void hide_cursor() {
  // Bit 5 of the start line is what hides a BIOS cursor. The call goes straight to the platform
  // because set_cursor_shape would refuse 0x20.
  platform::bios_set_cursor_shape(0x20, 0);
}

void clear_screen(int attribute) {
  const platform::VideoModeInfo info = mode_info();
  // A scroll by 0 lines blanks the whole window. Corners are inclusive and 0-based, so 25 by 80
  // ends at row 24, column 79.
  platform::bios_scroll_up(0, static_cast<std::uint8_t>(attribute), 0, 0, info.rows - 1,
                           info.columns - 1);
}

void clear_screen_plain() {
  clear_screen(0x0F);
}

void leave_to_shell() {
  clear_screen_plain();
  set_cursor_shape(6, 7);
}

void clear_window(int top, int left, int bottom, int right, int attribute) {
  platform::bios_scroll_up(0, static_cast<std::uint8_t>(attribute), top, left, bottom, right);
}

void put_cell(std::uint8_t ch, int attribute, int count, int page) {
  platform::bios_write_char_attr(ch, static_cast<std::uint8_t>(attribute), count, page);
}

int select_page(int page) {
  const int pages = mode_info().pages;
  // A count of 0 means the number of pages is unknown, and the page is passed on unchecked.
  if (pages > 0 && (page < 0 || page >= pages)) return -1;
  platform::bios_select_page(page);
  return 0;
}

void read_cell(std::uint8_t& ch, std::uint8_t& attribute, int page) {
  // The BIOS reads the cell under that page's cursor, so place the cursor first.
  const platform::Cell cell = platform::bios_read_char_attr(page);
  ch = cell.ch;
  attribute = cell.attr;
}

void read_cursor_shape(int& start_line, int& end_line, int page) {
  const platform::Cursor cursor = platform::bios_cursor(page);
  start_line = cursor.start_line & 15;
  end_line = cursor.end_line & 15;
}

void scroll_work_area(int direction, int attribute) {
  const platform::VideoModeInfo info = mode_info();
  const auto attr = static_cast<std::uint8_t>(attribute);
  if (direction < 0) {
    // Rows 0 and 1 and the last two rows stay put: with 25 rows, rows 2 to 22 move.
    platform::bios_scroll_up(1, attr, 2, 0, info.rows - 3, info.columns - 1);
  } else {
    platform::bios_scroll_down(1, attr, 2, 0, info.rows - 3, info.columns - 1);
  }
}

int scroll_lock_state() {
  // The result is 0 or 16, so test it for nonzero and not against 1.
  return platform::bios_shift_flags() & 0x10;
}

// Writing a cell does not move the cursor, so it is placed before every character and put back at
// the start afterwards. A second call therefore overwrites the first one's text.
int put_string(std::string_view text, int attribute) {
  int row = 0;
  int column = 0;
  read_cursor(row, column, screen_state.active_page);
  int at = column;
  for (const char ch : text) {
    place_cursor(row, at++, screen_state.active_page);
    put_cell(static_cast<std::uint8_t>(ch), attribute, 1, screen_state.active_page);
  }
  place_cursor(row, column, screen_state.active_page);
  return static_cast<int>(text.size());
}

// Unlike put_string, this leaves the cursor on the last cell written and returns the column after
// it: column 10 with width 5 returns 15. A width of 0 or less writes nothing and returns column.
int put_text_at(int row, int column, int attribute, char fill, int width, std::string_view text) {
  std::string shown(text.substr(0, width < 0 ? 0 : static_cast<std::size_t>(width)));
  if (static_cast<int>(shown.size()) < width) shown.append(width - shown.size(), fill);
  int at = column;
  for (const char ch : shown) {
    place_cursor(row, at, screen_state.active_page);
    put_cell(static_cast<std::uint8_t>(ch), attribute, 1, screen_state.active_page);
    ++at;
  }
  return shown.empty() ? column : at;
}

}  // namespace console
