// Title line, status line, base line, the Y/N question, the key wait with the
// running clock, and the error messages.
#include "console/messages.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "console/form.h"
#include "console/screen.h"
#include "console/text.h"
#include "platform/pc/pc.h"

namespace console {

// Draws the title line on row 1, the status line on row 24 and the base line on row 25, and waits
// for the operator's keys. wait_key and wait_key_or_paste share one loop that wakes when the
// minute changes to redraw the clock. An error arrives as a number in the shared state;
// report_error looks it up, shows its text if it has one, waits for a key unless the code is
// silent, and sets the number back to 0.
MessagesState messages_state;

void reset_messages() {
  // error_code is a reference into this object. Assigning a fresh state over it keeps the
  // reference good and sets the code to 0.
  messages_state = MessagesState{};
}

void set_message_table(std::span<const MessageEntry> table) {
  messages_state.table = table;
}

void set_application_name(std::string_view name) {
  messages_state.application_name = std::string(name);
}

namespace {

constexpr MessageEntry shared_messages[] = {
    {ErrorCode::printer, "Printer Error - Hit Any Key To Continue Or Esc to Quit"},
};

const MessageEntry* find_message(ErrorCode code) {
  for (const MessageEntry& entry : messages_state.table) {
    if (entry.code == code) return &entry;
  }
  for (const MessageEntry& entry : shared_messages) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// The text of the value slot a display variable names; empty when unset or
// outside the table.
std::string_view display_variable_text(int variable) {
  // Two lookups: the variable holds a slot number as text, so "12" shows what value slot 12 holds
  // at this moment.
  const long slot = decimal_value(messages_state.display_variables[variable]);
  if (slot < 0 || slot >= value_slot_count) return {};
  return value_text(static_cast<int>(slot));
}

// The text centred on a line of 80 columns, as the status line shows it.
std::string centred(std::string_view text) {
  const std::size_t blanks = text.size() < 80 ? (80 - text.size()) / 2 : 0;
  std::string line(blanks, ' ');
  line += text;
  return line;
}

std::string fitted(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

bool starts_with_edit_mark(std::string_view text) {
  constexpr std::string_view mark = "**EDIT";
  if (text.size() < mark.size()) return false;
  return upper_case(text.substr(0, mark.size())) == mark;
}

std::chrono::milliseconds until_next_minute() {
  const platform::LocalTime now = platform::local_time();
  // At 58 seconds and 250 milliseconds this gives 2 * 1000 - 250 = 1750. A second reported as 60
  // counts as 59, so the wait stays above zero.
  const int left =
      (60 - std::clamp(now.second, 0, 59)) * 1000 - std::clamp(now.millisecond, 0, 999);
  return std::chrono::milliseconds{std::max(left, 1)};
}

}  // namespace

void report_error(ErrorCode code, std::string_view reason) {
  const MessageEntry* entry = find_message(code);
  report_message(entry != nullptr ? entry->text : std::string_view{}, reason);
}

void report_message(std::string_view text, std::string_view reason) {
  if (!text.empty()) show_status(text);
  if (!reason.empty()) show_reason(reason);
  wait_any_key();
  clear_status();
}

void show_reason(std::string_view reason) {
  show_text(25, 1, colour(base_line_text), colour(base_line_background), ' ', 80, centred(reason));
}

void show_status(std::string_view text) {
  show_text(24, 1, colour(base_line_text), colour(base_line_background), ' ', 80, centred(text));
  if (!starts_with_edit_mark(text)) show_base_line();
}

void clear_status() {
  show_text(24, 1, colour(base_line_text), colour(base_line_background), ' ', 80, "");
  show_base_line();
}

void show_base_line() {
  // The parts add up to the row, 40 + 2 + 1 + 25 + 1 + 10 + 1 = 80, which puts the vertical lines
  // in columns 43, 69 and 80.
  std::string line = fitted(display_variable_text(1), 40);
  line += "  ";
  line += static_cast<char>(vertical_line);
  line += fitted(display_variable_text(2), 25);
  line += static_cast<char>(vertical_line);
  line += fitted(display_variable_text(3), 10);
  line += static_cast<char>(vertical_line);
  show_text(25, 1, colour(base_line_text), colour(base_line_background), ' ', 80, line);
}

void show_title_line(std::string_view title) {
  const std::string_view text = title.empty() ? display_variable_text(4) : title;
  std::string line = fitted(messages_state.application_name, 10);
  line += static_cast<char>(vertical_line);
  line += fitted(text, 50);
  line += "   ";
  line += static_cast<char>(vertical_line);
  show_text(1, 1, colour(top_line_text), colour(top_line_background), ' ', 65, line);
  show_clock();
}

void show_clock() {
  int row = 0;
  int column = 0;
  // The clock is also redrawn in the middle of an edit, so the cursor is noted here and put back
  // after the drawing.
  read_cursor(row, column, screen_state.active_page);
  const platform::LocalTime now = platform::local_time();
  show_text_format(1, 66, colour(top_line_text), colour(top_line_background), ' ', 15,
                   "%02u:%02u%c%02u/%02u/%02u%c", static_cast<unsigned>(now.hour) % 100,
                   static_cast<unsigned>(now.minute) % 100, vertical_line,
                   static_cast<unsigned>(now.day) % 100, static_cast<unsigned>(now.month) % 100,
                   static_cast<unsigned>(now.year) % 100, vertical_line);
  place_cursor(row, column, screen_state.active_page);
  platform::set_text_color(colour(general_text));
  platform::set_background_color(colour(general_background));
}

namespace {

// Sleeps until input comes or the minute changes, and only then redraws the
// clock; the colours of the field being edited are kept across the redraw.
template <typename Wait>
void wait_keeping_the_clock(Wait wait) {
  while (!wait(until_next_minute())) {
    // show_clock ends with the general colours in force; without this, a text being typed in the
    // inverse colours would change its look when the minute turns.
    const int text_colour = platform::pc.text_color;
    const long background = platform::pc.background_color;
    show_clock();
    platform::set_text_color(text_colour);
    platform::set_background_color(background);
  }
}

}  // namespace

KeyCode wait_key() {
  wait_keeping_the_clock(platform::wait_for_key);
  return read_key();
}

KeyOrPaste wait_key_or_paste() {
  wait_keeping_the_clock(platform::wait_for_key_or_paste);
  // A paste is handed over with key 0 and goes before a waiting key, which is left for a later
  // call.
  if (std::optional<std::string> paste = platform::take_paste()) return {0, std::move(paste)};
  return {read_key(), std::nullopt};
}

bool ask_yes_no(std::string_view question) {
  show_status(question);
  bool yes = false;
  for (;;) {
    drop_all_typed_ahead();
    const KeyCode key = wait_key();
    if (key == 'Y' || key == 'y') {
      yes = true;
      break;
    }
    if (key == 'N' || key == 'n' || key == platform::key_esc) break;
    // A wrong key may be the first of a burst (a paste): the drop above
    // keeps the rest of it from answering.
    platform::ring_bell();
  }
  show_status("");
  return yes;
}

void clear_work_area() {
  // Rows count from 0 here, so 1 to 23 are screen rows 2 to 24: the title and base lines stay, but
  // the status line is wiped too.
  clear_window(1, 0, 23, 79, colour_attribute(general_background, general_text));
}

void show_status_right(std::string_view text) {
  if (text.empty() || text.size() > 80) return;
  const int width = static_cast<int>(text.size());
  // Ten characters start in column 71 and end in column 80. The width passed is the text's own, so
  // what stands further left on the row stays.
  show_text(24, 81 - width, colour(base_line_text), colour(base_line_background), ' ', width, text);
}

}  // namespace console
