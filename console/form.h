// The form model: the descriptor table a screen builder fills, the value table
// the screens edit, the drawing of a screen, the field loop and the screen walk.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/text.h"
#include "platform/pc/keys.h"

namespace console {

using platform::KeyCode;

inline constexpr int descriptor_count = 100;
inline constexpr int value_slot_count = 1000;
inline constexpr int edit_buffer_width = 79;

struct FieldDescriptor {
  StringSlot label;  // drawn at the entry's position; a field's value follows it
  StringSlot help;   // shown on the status line while the field is current
  int column = 0;    // of the label's first character, 1-based; 0 is drawn as 1
  int row = 0;
  int width = 0;  // 0 makes a heading entry: drawn, never current
  int editing_type = 0;
  int style = 0;        // the user setup draws a heading with a negative style as a field
  int value_index = 0;  // slot of the value table; headings have 0
};

// What tells the two programs' forms apart.
struct FormVariant {
  bool user_setup_headings = false;  // heading colours by style instead of the bounce bar
  // A value slot shown as asterisks wherever it is drawn, edited or printed; 0 for none.
  int masked_value_index = 0;
  bool title_on_enter = false;  // redraw the title line whenever a field becomes current
};

using ScreenBuilder = void (*)();
// The form loop of one screen: the installer's run_form, or a program's own.
using FormLoop = KeyCode (*)(int screen, bool rebuild);

struct FormState {
  std::array<FieldDescriptor, descriptor_count> fields;  // field descriptor table
  int entry_count = 0;                                   // one past the last entry
  std::array<StringSlot, value_slot_count> values;       // field value table
  int current_entry = 0;
  int edit_row = 0;  // of the current entry, as enter_field copied them
  int edit_column = 0;
  int edit_width = 0;
  int edit_type = 0;
  std::array<ScreenBuilder, descriptor_count> builders{};  // by screen number
  int screen_count = 0;  // the program's screens are 1 to screen_count
  FormVariant variant;
  FormLoop form_loop = nullptr;  // run_form unless a program hands over its own
};

extern FormState form_state;
void reset_form();

void set_screen_builder(int screen, ScreenBuilder builder);

inline constexpr int default_entry_style = 4;

// Builder helpers. A screen's entries are numbered in the order they are
// added: the order Up and Down walk, and in which the screen and the report
// draw them. Each names the value slot it shows, apart from its number, so an
// entry added between two others moves no value.
// Starts a screen with no entries; entry 0 starts every search for a field,
// so it is never one.
void begin_screen();
// Adds the next entry.
void add_entry(std::string_view label, std::string_view help, int column, int row, int width,
               int editing_type, int value_index, int style = default_entry_style);

// One row of a screen builder's table of fixed entries.
struct EntryRow {
  int value_index;  // slot of the value table; 0 for a heading
  std::string_view label;
  int column;
  int row;
  int width;  // 0 for a heading
  int editing_type;
  std::string_view help;
  int style = default_entry_style;
};

// Adds each row's entry in turn.
void add_entries(std::span<const EntryRow> rows);

std::string_view value_text(int value_index);  // empty for an empty or unknown slot
void set_value(int value_index, std::string_view text);

// True for the value slot the form variant masks.
bool is_masked_value(int value_index);

void run_screens(std::string_view screen_list);
KeyCode run_form(int screen, bool rebuild);

// The steps of a form loop, composed by run_form and by a program's own loop.
// Runs the screen's builder, when it has one, and draws the screen afresh.
void build_and_show_screen(int screen);
// Makes the first field current and drops a key typed ahead. A screen without
// a field has nothing to edit: its ending key is returned at once.
std::optional<KeyCode> start_fields(std::string& edit_buffer);
void use_general_colours();
// The general colours swapped, for a text being typed that must stand out.
void use_inverse_general_colours();
// Edits the current field in the colours in force (the masked value as
// asterisks) and stores the buffer into its slot, whatever the ending key.
KeyCode edit_current_field(std::string& edit_buffer);
// Moves between fields for the key that ended an edit; the key when it ends
// the screen, nothing when the field loop goes on.
std::optional<KeyCode> act_on_key(KeyCode key, std::string& edit_buffer);

void show_all_fields();
void show_field(int entry, std::string_view value);
void enter_field(int entry, std::string& edit_buffer);
void store_field_value(int value_index, const std::string& edit_buffer);
// What a session that enters the nth field of a screen (1 for the first) and
// leaves it untouched does to its value: entering keeps what fits the field.
void pass_field(int screen, int nth_field);
int next_field(int entry, int direction);

}  // namespace console
