// The one-line field editor: character filters, the key table and the drawing of a field.
#include "console/editor.h"

#include <algorithm>
#include <string_view>

#include "console/messages.h"
#include "console/screen.h"
#include "platform/pc/pc.h"

namespace console {

EditorState editor_state;

void reset_editor() {
  editor_state = EditorState{};
}

namespace {

// The edit buffers of both programs hold 79 characters and a terminator.
constexpr int widest_field = 79;

bool is_ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool contains(std::string_view set, char c) {
  return set.find(c) != std::string_view::npos;
}

bool ends_edit(KeyCode key) {
  using namespace platform;
  switch (key) {
    case key_tab:
    case key_enter:
    case key_shift_tab:
    case key_alt_q:
    case key_alt_t:
    case key_alt_z:
    case key_f1:
    case key_f3:
    case key_up:
    case key_pgup:
    case key_down:
    case key_pgdn:
      return true;
    case key_alt_e:
      return editor_state.current_user_code == supervisor_code;
    default:
      // F7 to F10 have consecutive codes.
      return key >= key_f7 && key <= key_f10;
  }
}

// The text followed by dots to the full width, in the colours already in force.
void draw_field(const std::string& text, int row, int column, int width) {
  hide_cursor();
  show_text(row, column, -1, -1, '.', width,
            editor_state.masked ? std::string(text.size(), '*') : text);
}

void type_character(std::string& text, std::size_t& cursor, std::size_t width, char c) {
  if (editor_state.insert_mode) {
    text.insert(cursor, 1, c);
    // A full field loses its last character rather than growing.
    if (text.size() > width) text.pop_back();
  } else if (cursor < text.size()) {
    text[cursor] = c;
  } else {
    text.push_back(c);
  }
  ++cursor;
}

// Acts on one key that does not end the edit at once.
void apply_key(std::string& text, std::size_t& cursor, std::size_t width, KeyCode key,
               int editing_type) {
  using namespace platform;
  switch (key) {
    case key_backspace:
      if (cursor > 0) text.erase(--cursor, 1);
      break;
    case key_del:
      if (cursor < text.size()) text.erase(cursor, 1);
      break;
    case key_alt_d:
      text.resize(cursor);
      break;
    case key_f2:
      text.clear();
      cursor = 0;
      break;
    case key_home:
      cursor = 0;
      break;
    case key_end:
      cursor = text.size();
      break;
    case key_left:
      if (cursor > 0) --cursor;
      break;
    case key_right:
      if (cursor < text.size()) ++cursor;
      break;
    case key_ins:
      editor_state.insert_mode = !editor_state.insert_mode;
      break;
    default: {
      const bool full_at_end = text.size() == width && cursor == text.size();
      if (may_type(key, editing_type) && !full_at_end) {
        type_character(text, cursor, width, static_cast<char>(key));
      }
      break;
    }
  }
}

}  // namespace

bool may_type(KeyCode key, int editing_type) {
  if (key < 32 || key > 126) return false;
  const char c = static_cast<char>(key);
  switch (editing_type) {
    case edit_numeric:
      return contains("-+01234567890./e,", c);
    case edit_name:
      return is_ascii_letter_or_digit(c) || contains("?!,./[]()*%$", c);
    case edit_yes_no:
      return contains("YyNn", c);
    default:
      return true;
  }
}

KeyCode edit_field(std::string& text, int row, int column, int width, int editing_type) {
  const std::size_t field_width = static_cast<std::size_t>(std::clamp(width, 0, widest_field));
  // Keeps 0 <= cursor <= length <= width from the start, even for a text longer
  // than its field.
  if (text.size() > field_width) text.resize(field_width);
  std::size_t cursor = 0;
  drop_typed_ahead();
  row = std::max(row, 1);
  column = std::max(column, 1);

  KeyCode key = 0;
  for (;;) {
    draw_field(text, row, column, static_cast<int>(field_width));
    if (editor_state.insert_mode) {
      set_cursor_shape(1, 5);
    } else {
      set_cursor_shape(6, 7);
    }
    const int cursor_column = column + static_cast<int>(cursor);
    platform::set_text_position(row, cursor_column);
    place_cursor(row - 1, cursor_column - 1, screen_state.active_page);

    const KeyOrPaste input = wait_key_or_paste();
    if (input.paste) {
      // A paste is typing that stays in its field: it stops where the field
      // is full and never ends the edit.
      for (const char c : *input.paste) {
        if (text.size() == field_width && cursor == text.size()) break;
        apply_key(text, cursor, field_width, static_cast<unsigned char>(c), editing_type);
      }
      continue;
    }
    key = input.key;
    if (ends_edit(key)) break;
    apply_key(text, cursor, field_width, key, editing_type);

    // A field ends by itself, as if Enter had been pressed, once its text fills
    // the width with the cursor after the last character.
    if (text.size() == field_width && cursor == text.size()) {
      draw_field(text, row, column, static_cast<int>(field_width));
      if (key != platform::key_esc) key = platform::key_enter;
      break;
    }
    if (key == platform::key_esc) break;
  }
  hide_cursor();
  return key;
}

}  // namespace console
