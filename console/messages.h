// The frame of every screen: title line with the clock, status line, base line;
// the Y/N question, the key wait that keeps the clock going, and the error cell
// with its numbered messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/keys.h"

namespace console {

using platform::KeyCode;

// The error codes the programs set.
inline constexpr int error_key_file = 1;        // no usable key file
inline constexpr int error_user_file = 2;       // the user file does not open
inline constexpr int error_key_file_write = 4;  // the key file cannot be written
// In the user setup: the user file cannot be written; the old file stays as it was.
inline constexpr int error_user_file_write = 4;
inline constexpr int error_printer = 19;  // the printer is not ready

// How report_error treats a code.
enum class MessageKind { silent, message, plain };

struct MessageEntry {
  int code;
  MessageKind kind;
  const char* text;  // for MessageKind::message
};

// Each program hands over the codes in which it differs from the other; the
// codes both treat alike are the library's own. Codes in neither are plain.
struct MessageTable {
  const MessageEntry* entries = nullptr;
  std::size_t size = 0;
};

struct MessagesState {
  std::int16_t error_code = 0;
  MessageTable table;
  std::string application_name;                  // left of the title line
  std::array<std::string, 5> display_variables;  // 1..4: slot numbers as text; unset is empty
};

extern MessagesState messages_state;
void reset_messages();

inline std::int16_t& error_code = messages_state.error_code;

void set_message_table(const MessageEntry* entries, std::size_t size);
void set_application_name(std::string_view name);

void report_error();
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
