// The frame of every screen: title line with the clock, status line, base line;
// the Y/N question, the key wait that keeps the clock going, and the error cell
// with its numbered messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/keys.h"

namespace console {

using platform::KeyCode;

// The failures the operator is told of, by their numbers in the message
// table of the DOS programs; each program words them in its own table.
enum class ErrorCode : std::int16_t {
  key_file = 1,         // no usable key file
  user_file = 2,        // the user file does not open
  data_file_write = 4,  // the data file cannot be written; it stays as it was
  printer = 19,         // the printer is not ready
};

struct MessageEntry {
  ErrorCode code;
  std::string_view text;
};

struct MessagesState {
  // The codes in which the program's messages differ from the other's; the
  // codes both word alike are the library's own.
  std::span<const MessageEntry> table;
  std::string application_name;                  // left of the title line
  std::array<std::string, 5> display_variables;  // 1..4: slot numbers as text; unset is empty
};

extern MessagesState messages_state;
void reset_messages();

void set_message_table(std::span<const MessageEntry> table);
void set_application_name(std::string_view name);

// Shows the code's message on the status line, and the reason, when given,
// on the base line below it, and waits for a key, which is left for the
// caller (the printer's asks whether it was Esc); a code without a message is
// a plain wait. The status and base lines are then as before.
void report_error(ErrorCode code, std::string_view reason = {});
// The same for a message of the program's own that no code numbers.
void report_message(std::string_view text, std::string_view reason = {});
// Shows a reason on the base line, centred, until the base line is drawn again.
void show_reason(std::string_view reason);
void show_status(std::string_view text);
void clear_status();
void show_base_line();
void show_title_line(std::string_view title);
void show_clock();
KeyCode wait_key();
// What the field editor waits for: a key, or a paste for the field.
struct KeyOrPaste {
  KeyCode key = 0;
  std::optional<std::string> paste;  // code page 437 printable characters
};
KeyOrPaste wait_key_or_paste();
bool ask_yes_no(std::string_view question);  // true for Y or y
void clear_work_area();
void show_status_right(std::string_view text);

}  // namespace console
