// The emulated PC's services over its one state and its backend.
#include "platform/pc/pc.h"

#include <algorithm>
#include <utility>

#include "platform/pc/deadline.h"

namespace platform {

PcState pc;

void reset_pc(Backend* backend) {
  pc = PcState{};
  pc.backend = backend;
}

namespace {

int clamp_row(int row) {
  return std::clamp(row, 0, screen_rows - 1);
}
int clamp_column(int column) {
  return std::clamp(column, 0, screen_columns - 1);
}

std::uint8_t text_attribute() {
  return static_cast<std::uint8_t>(((pc.background_color & 0x0F) << 4) | (pc.text_color & 0x0F) |
                                   ((pc.text_color & 0x10) << 3));
}

void scroll_rectangle(int lines, std::uint8_t attr, int top, int left, int bottom, int right,
                      bool up) {
  top = clamp_row(top);
  bottom = clamp_row(bottom);
  left = clamp_column(left);
  right = clamp_column(right);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  const Cell blank{' ', attr};
  for (int i = 0; i < height; ++i) {
    const int row = up ? top + i : bottom - i;
    const int source = up ? row + lines : row - lines;
    const bool from_inside = up ? source <= bottom : source >= top;
    for (int column = left; column <= right; ++column) {
      pc.video.at(row, column) = from_inside ? pc.video.at(source, column) : blank;
    }
  }
}

}  // namespace

VideoStateInfo bios_video_state() {
  return {pc.video_mode, screen_columns, pc.active_page};
}

void bios_set_cursor_position(int row, int column, int /*page*/) {
  pc.video.cursor.row = clamp_row(row);
  pc.video.cursor.column = clamp_column(column);
}

Cursor bios_cursor(int /*page*/) {
  return pc.video.cursor;
}

void bios_set_cursor_shape(int ch, int cl) {
  if (ch & 0x20) {
    pc.video.cursor.visible = false;
    return;
  }
  pc.video.cursor.visible = true;
  pc.video.cursor.start_line = ch & 0x1F;
  pc.video.cursor.end_line = cl & 0x1F;
}

void bios_scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right) {
  scroll_rectangle(lines, attr, top, left, bottom, right, true);
}

void bios_scroll_down(int lines, std::uint8_t attr, int top, int left, int bottom, int right) {
  scroll_rectangle(lines, attr, top, left, bottom, right, false);
}

void bios_write_char_attr(std::uint8_t ch, std::uint8_t attr, int count, int /*page*/) {
  // Consecutive cells from the cursor on, running on to the next rows, never
  // beyond the last cell of the screen.
  int index = pc.video.cursor.row * screen_columns + pc.video.cursor.column;
  const int size = screen_rows * screen_columns;
  for (; count > 0 && index < size; --count, ++index) pc.video.cells[index] = Cell{ch, attr};
}

Cell bios_read_char_attr(int /*page*/) {
  return pc.video.at(pc.video.cursor.row, pc.video.cursor.column);
}

void bios_select_page(int page) {
  pc.active_page = page & 7;
}

// Scroll Lock and the shift keys are not visible through a terminal.
std::uint8_t bios_shift_flags() {
  return 0;
}

TextPosition text_position() {
  return {pc.text_row, pc.text_column};
}

void set_text_position(int row, int column) {
  pc.text_row = std::clamp(row, 1, screen_rows);
  pc.text_column = std::clamp(column, 1, screen_columns);
  pc.video.cursor.row = pc.text_row - 1;
  pc.video.cursor.column = pc.text_column - 1;
}

void set_text_color(int color) {
  pc.text_color = color;
}

void set_background_color(long color) {
  pc.background_color = color;
}

void out_text(std::string_view text) {
  const std::uint8_t attr = text_attribute();
  for (const char byte : text) {
    pc.video.at(pc.text_row - 1, pc.text_column - 1) = Cell{static_cast<std::uint8_t>(byte), attr};
    if (++pc.text_column > screen_columns) {
      pc.text_column = 1;
      if (++pc.text_row > screen_rows) {
        // The library scrolls the whole screen when text runs off the last row.
        pc.text_row = screen_rows;
        scroll_rectangle(1, attr, 0, 0, screen_rows - 1, screen_columns - 1, true);
      }
    }
  }
  pc.video.cursor.row = pc.text_row - 1;
  pc.video.cursor.column = pc.text_column - 1;
}

namespace {

// Asks the backend once; a closed input ends the program. A paste is kept
// only where it is wanted, and never joins the keys.
bool fetch_key(std::optional<std::chrono::milliseconds> timeout, bool paste_wanted) {
  Input input = pc.backend->next_key(timeout);
  switch (input.kind) {
    case Input::Kind::key:
      pc.keys.push_back(input.key);
      return true;
    case Input::Kind::paste:
      // Dropped whole where no field takes it, with a bell as for a wrong key.
      if (!paste_wanted) {
        pc.backend->ring_bell();
        return false;
      }
      pc.paste = std::move(input.text);
      return true;
    case Input::Kind::timeout:
    case Input::Kind::ready:
      return false;
    case Input::Kind::closed:
      break;
  }
  throw ProgramExit{input.exit_status};
}

// One key that came during a wait: true when it ends the wait (Esc, where
// Esc stops it, is then put in the keyboard buffer).
bool takes_wait_key(const Wait& wait, KeyCode key) {
  if (!wait.esc_stops || key != key_esc) return false;
  pc.keys.push_back(key);
  return true;
}

// Drops the keys that came in up to now; true when one was an Esc that ends
// the wait.
bool drop_keys_of_wait(const Wait& wait) {
  for (;;) {
    const Input input = pc.backend->wait_for_descriptor(-1, 0, std::chrono::milliseconds{0});
    if (input.kind == Input::Kind::closed) throw ProgramExit{input.exit_status};
    if (input.kind == Input::Kind::paste) continue;
    if (input.kind != Input::Kind::key) return false;
    if (takes_wait_key(wait, input.key)) return true;
  }
}

}  // namespace

bool key_ready() {
  if (!pc.keys.empty()) return true;
  return fetch_key(std::chrono::milliseconds{0}, false);
}

KeyCode take_key() {
  while (pc.keys.empty()) wait_for_key(std::nullopt);
  const KeyCode key = pc.keys.front();
  pc.keys.pop_front();
  return key;
}

bool wait_for_key(std::optional<std::chrono::milliseconds> timeout) {
  if (!pc.keys.empty()) return true;
  pc.backend->present(pc.video);
  return fetch_key(timeout, false);
}

bool wait_for_key_or_paste(std::optional<std::chrono::milliseconds> timeout) {
  if (!pc.keys.empty() || pc.paste) return true;
  pc.backend->present(pc.video);
  return fetch_key(timeout, true);
}

std::optional<std::string> take_paste() {
  return std::exchange(pc.paste, std::nullopt);
}

void drop_typed_input() {
  pc.keys.clear();
  pc.paste.reset();
  pc.backend->drop_typed_input();
}

WaitEnd wait_for(const Wait& wait) {
  if (pc.backend == nullptr) {
    const Input input = wait_on_descriptor_alone(
        wait.fd, wait.events, std::chrono::milliseconds{milliseconds_until(wait.deadline)});
    return input.kind == Input::Kind::ready ? WaitEnd::ready : WaitEnd::timeout;
  }
  bool shown = false;
  for (;;) {
    // The wait's time-out is the sooner of the deadline and the moment the
    // screen is to be shown; which one passed is told by which was sooner.
    const bool show_first = !shown && wait.show_from && *wait.show_from < wait.deadline;
    const Wait::Clock::time_point until = show_first ? *wait.show_from : wait.deadline;
    const Input input = pc.backend->wait_for_descriptor(
        wait.fd, wait.events, std::chrono::milliseconds{milliseconds_until(until)});
    switch (input.kind) {
      case Input::Kind::key:
        if (takes_wait_key(wait, input.key)) return WaitEnd::esc;
        continue;
      case Input::Kind::paste:  // typed for no one
        continue;
      case Input::Kind::closed:
        throw ProgramExit{input.exit_status};
      case Input::Kind::timeout:
        if (show_first) {
          pc.backend->present(pc.video);
          shown = true;
          continue;
        }
        return drop_keys_of_wait(wait) ? WaitEnd::esc : WaitEnd::timeout;
      case Input::Kind::ready:
        return drop_keys_of_wait(wait) ? WaitEnd::esc : WaitEnd::ready;
    }
  }
}

LocalTime local_time() {
  return pc.backend->local_time();
}

void ring_bell() {
  pc.backend->ring_bell();
}

void write_standard_output(std::string_view text) {
  pc.backend->write_output(text);
}

void pause_briefly(std::chrono::milliseconds length) {
  pc.backend->present(pc.video);
  pc.backend->pause(length);
}

}  // namespace platform
