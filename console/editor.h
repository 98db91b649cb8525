// The one-line field editor through which every value is typed.
#pragma once

#include <string>

#include "platform/pc/keys.h"

namespace console {

using platform::KeyCode;

// Editing types: which characters may be typed.
inline constexpr int edit_any = 0;
inline constexpr int edit_numeric = 1;  // "-+01234567890./e,"
inline constexpr int edit_name = 2;     // letters, digits and "?!,./[]()*%$"
inline constexpr int edit_yes_no = 5;   // "YyNn"

inline constexpr const char* supervisor_code = "QMV";

// True when a field of the editing type lets the operator type the key.
bool may_type(KeyCode key, int editing_type);

struct EditorState {
  bool insert_mode = false;       // kept from field to field, toggled by Ins
  std::string current_user_code;  // Alt-E ends an edit only for the supervisor
  bool masked = false;            // draw every character as an asterisk
};

extern EditorState editor_state;
void reset_editor();

// Edits text in place on row, from column, within width cells (1..79), in the
// current colours. Returns the key that ended the edit: an ending key, or 13
// when the field filled up. The cursor is hidden on return.
KeyCode edit_field(std::string& text, int row, int column, int width, int editing_type);

}  // namespace console
