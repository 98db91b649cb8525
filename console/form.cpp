// Drawing of a screen's entries, the field loop and the walk through a list of screens.
#include "console/form.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "platform/pc/pc.h"

namespace console {

// Shows a screen of labelled fields and lets the operator edit them until a key ends the screen. A
// builder fills the descriptor table, the drawing reads it together with the value slots, and the
// field loop then alternates between editing the current field and acting on the key that ended
// the edit. The ending key goes up to the screen walk, which picks the next screen by it. These
// steps share form_state, and a field has to be entered before it is edited, because entering
// loads its text and copies its position.
FormState form_state;

void reset_form() {
  // Made anew where it stands: an assignment would first build the whole table
  // (50 KB) on the stack, which a process keeps for its life.
  std::destroy_at(&form_state);
  std::construct_at(&form_state);
}

void set_screen_builder(int screen, ScreenBuilder builder) {
  if (screen >= 0 && screen < static_cast<int>(form_state.builders.size())) {
    form_state.builders[screen] = builder;
  }
}

void begin_screen() {
  form_state.fields[0] = FieldDescriptor{};
  form_state.entry_count = 1;
}

void add_entry(std::string_view label, std::string_view help, int column, int row, int width,
               int editing_type, int value_index, int style) {
  if (form_state.entry_count < 1) begin_screen();
  if (form_state.entry_count >= descriptor_count) return;
  FieldDescriptor& field = form_state.fields[form_state.entry_count++];
  replace_string(field.label, label);
  replace_string(field.help, help);
  field.column = column;
  field.row = row;
  field.width = width;
  field.editing_type = editing_type;
  field.value_index = value_index;
  field.style = style;
}

void add_entries(std::span<const EntryRow> rows) {
  for (const EntryRow& r : rows) {
    add_entry(r.label, r.help, r.column, r.row, r.width, r.editing_type, r.value_index, r.style);
  }
}

bool is_masked_value(int value_index) {
  // Headings have value slot 0, the same number that means no masking, so without the first test
  // they would count as masked in a variant that masks nothing.
  return form_state.variant.masked_value_index != 0 &&
         value_index == form_state.variant.masked_value_index;
}

std::string_view value_text(int value_index) {
  if (value_index < 0 || value_index >= value_slot_count) return {};
  return slot_text(form_state.values[value_index]);
}

void set_value(int value_index, std::string_view text) {
  if (value_index < 0 || value_index >= value_slot_count) return;
  replace_string(form_state.values[value_index], text);
}

namespace {

// Two characters make a number: "010203" gives 1, 2 and 3. With an odd length the last number has
// one character, so "01025" gives 1, 2 and 5. Reading stops after descriptor_count numbers.
std::vector<int> screen_numbers(std::string_view list) {
  std::vector<int> numbers;
  for (std::size_t at = 0; at < list.size() && numbers.size() < descriptor_count; at += 2) {
    numbers.push_back(static_cast<int>(decimal_value(list.substr(at, 2))));
  }
  return numbers;
}

void run_builder(int screen) {
  if (screen >= 0 && screen < static_cast<int>(form_state.builders.size()) &&
      form_state.builders[screen] != nullptr) {
    form_state.builders[screen]();
  }
}

KeyCode run_screen(int screen, bool rebuild) {
  return form_state.form_loop ? form_state.form_loop(screen, rebuild) : run_form(screen, rebuild);
}

bool ends_screen(KeyCode key) {
  return key == platform::key_tab || key == platform::key_enter || key == platform::key_esc ||
         key == platform::key_pgup || key == platform::key_pgdn;
}

}  // namespace

void run_screens(std::string_view screen_list) {
  const std::vector<int> screens = screen_numbers(screen_list);
  if (screens.empty()) return;
  std::size_t current = 0;
  bool rebuild = true;
  for (;;) {
    const KeyCode key = run_screen(screens[current], rebuild);
    const bool last = current + 1 == screens.size();
    if (key == platform::key_tab || key == platform::key_enter) {
      if (last) return;
      ++current;
      rebuild = true;
    } else if (key == platform::key_pgdn) {
      // On the last screen PgDn goes nowhere and the same screen runs again without a rebuild:
      // run_form skips the builder and the drawing but starts again at the first field. PgUp on
      // the first screen does the same.
      rebuild = !last;
      if (!last) ++current;
    } else if (key == platform::key_pgup) {
      rebuild = current > 0;
      if (current > 0) --current;
    } else if (key == platform::key_esc) {
      return;
    }
  }
}

KeyCode run_form(int screen, bool rebuild) {
  if (rebuild) build_and_show_screen(screen);
  std::string buffer;
  if (const std::optional<KeyCode> end = start_fields(buffer)) return *end;
  for (;;) {
    use_general_colours();
    const KeyCode key = edit_current_field(buffer);
    if (const std::optional<KeyCode> end = act_on_key(key, buffer)) return *end;
  }
}

void build_and_show_screen(int screen) {
  run_builder(screen);
  clear_work_area();
  show_title_line("");
  show_all_fields();
}

std::optional<KeyCode> start_fields(std::string& edit_buffer) {
  // next_field gives back 0 when no entry has a width, and the test below then reads entry 0.
  // Builders therefore have to leave entry 0 unused, with width 0.
  form_state.current_entry = next_field(0, 1);
  clear_status();
  if (form_state.fields[form_state.current_entry].width == 0) {
    // A screen without a field still has to be left somehow.
    for (;;) {
      const KeyCode key = wait_key();
      if (ends_screen(key)) return key;
    }
  }
  enter_field(form_state.current_entry, edit_buffer);
  drop_typed_ahead();
  return std::nullopt;
}

void use_general_colours() {
  platform::set_text_color(colour(general_text));
  platform::set_background_color(colour(general_background));
}

void use_inverse_general_colours() {
  platform::set_text_color(colour(general_background));
  platform::set_background_color(colour(general_text));
}

KeyCode edit_current_field(std::string& edit_buffer) {
  const int value_index = form_state.fields[form_state.current_entry].value_index;
  editor_state.masked = is_masked_value(value_index);
  const KeyCode key = edit_field(edit_buffer, form_state.edit_row, form_state.edit_column,
                                 form_state.edit_width, form_state.edit_type);
  // Reset at once, so that a later edit_field call from elsewhere does not inherit the masking.
  editor_state.masked = false;
  store_field_value(value_index, edit_buffer);
  return key;
}

std::optional<KeyCode> act_on_key(KeyCode key, std::string& edit_buffer) {
  const int current = form_state.current_entry;
  switch (key) {
    case platform::key_tab:
    case platform::key_esc:
    case platform::key_pgup:
    case platform::key_pgdn:
      return key;
    case platform::key_enter: {
      const int next = next_field(current, 1);
      // next_field returns the entry it was given when no field lies beyond, so Enter on the last
      // field ends the screen, while Down there enters the same field again.
      if (next == current) return key;
      form_state.current_entry = next;
      enter_field(next, edit_buffer);
      break;
    }
    case platform::key_down:
    case platform::key_up:
      form_state.current_entry = next_field(current, key == platform::key_down ? 1 : -1);
      enter_field(form_state.current_entry, edit_buffer);
      break;
    default:
      break;
  }
  return std::nullopt;
}

void show_all_fields() {
  for (int entry = 1; entry < form_state.entry_count; ++entry) {
    show_field(entry, value_text(form_state.fields[entry].value_index));
  }
  show_title_line("");
}

void show_field(int entry, std::string_view value) {
  const FieldDescriptor& field = form_state.fields[entry];
  const int row = field.row == 0 ? 1 : field.row;
  const int column = field.column == 0 ? 1 : field.column;
  const std::string_view label = slot_text(field.label);
  const int label_width = static_cast<int>(label.size());
  // Label and value are drawn as one text padded with dots. For the label "Name: ", width 10 and
  // the value "Ann", 6 + 10 = 16 cells are asked for; the text takes 9 and dots fill the other 7.
  if (field.width != 0) {
    std::string text(label);
    if (is_masked_value(field.value_index)) {
      text.append(value.size(), '*');
    } else {
      text += value;
    }
    // A label's leading blanks leave a character already there: where two
    // entries share a cell (the installer's soft menu function 10, whose
    // number runs into its command label), the other entry's character shows.
    int covered = 0;
    // Columns count from 1 and the video cells from 0, hence the - 1. Take a label of two blanks
    // and a letter at column 10, with a character already in column 10 and a blank in 11: covered
    // ends at 1, and drawing starts at column 11 with one cell less, so the right edge stays where
    // it was.
    while (covered < label_width && label[covered] == ' ' && column + covered <= 80 &&
           platform::pc.video.at(row - 1, column + covered - 1).ch != ' ') {
      ++covered;
    }
    show_text(row, column + covered, colour(general_text), colour(general_background), '.',
              field.width + label_width - covered, std::string_view(text).substr(covered));
    return;
  }
  int text_colour = colour(bounce_bar_text);
  int background = colour(bounce_bar_background);
  if (form_state.variant.user_setup_headings) {
    const bool as_field = field.style < 0;
    text_colour = colour(as_field ? general_text : base_line_text);
    background = colour(as_field ? general_background : base_line_background);
  }
  show_text(row, column, text_colour, background, '.', label_width, label);
}

namespace {

int edit_width_of(const FieldDescriptor& field) {
  return std::min(field.width, edit_buffer_width);
}

}  // namespace

void enter_field(int entry, std::string& edit_buffer) {
  const FieldDescriptor& field = form_state.fields[entry];
  form_state.edit_row = field.row;
  form_state.edit_column = field.column + static_cast<int>(slot_text(field.label).size());
  form_state.edit_width = edit_width_of(field);
  form_state.edit_type = field.editing_type;
  edit_buffer = std::string(value_text(field.value_index).substr(0, form_state.edit_width));
  if (form_state.variant.title_on_enter) show_title_line("");
  const std::string_view help = slot_text(field.help);
  if (!help.empty()) {
    show_status(help);
  } else {
    clear_status();
  }
}

void store_field_value(int value_index, const std::string& edit_buffer) {
  set_value(value_index, edit_buffer);
}

void pass_field(int screen, int nth_field) {
  run_builder(screen);
  int entry = 0;
  for (int passed = 0; passed < nth_field; ++passed) entry = next_field(entry, 1);
  if (entry == 0 || form_state.fields[entry].width == 0) return;
  const FieldDescriptor& field = form_state.fields[entry];
  const std::string kept(value_text(field.value_index).substr(0, edit_width_of(field)));
  store_field_value(field.value_index, kept);
}

int next_field(int entry, int direction) {
  if (direction > 0) {
    for (int i = entry + 1; i < form_state.entry_count; ++i) {
      if (form_state.fields[i].width != 0) return i;
    }
  } else {
    for (int i = entry - 1; i >= 1; --i) {
      if (form_state.fields[i].width != 0) return i;
    }
  }
  return entry;
}

}  // namespace console
