// The key capabilities of terminfo and the PC key each stands for.
#include "platform/terminal/terminfo_keys.h"

#include <string>

#include "platform/pc/keys.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"

namespace platform {

namespace {

// The terminfo key capabilities read, and the PC key of each.
struct TerminfoKeyName {
  const char* capability;
  KeyCode key;
};
constexpr TerminfoKeyName terminfo_key_names[] = {
    {"kf1", key_f1},         {"kf2", key_f1 + 1}, {"kf3", key_f1 + 2}, {"kf4", key_f1 + 3},
    {"kf5", key_f1 + 4},     {"kf6", key_f1 + 5}, {"kf7", key_f1 + 6}, {"kf8", key_f1 + 7},
    {"kf9", key_f1 + 8},     {"kf10", key_f10},   {"khome", key_home}, {"kend", key_end},
    {"kpp", key_pgup},       {"knp", key_pgdn},   {"kich1", key_ins},  {"kdch1", key_del},
    {"kcbt", key_shift_tab}, {"kcuu1", key_up},   {"kcud1", key_down}, {"kcuf1", key_right},
    {"kcub1", key_left},
};

}  // namespace

// The key strings of the terminal curses has current.
std::vector<TerminalKey> keys_of_current_terminal() {
  std::vector<TerminalKey> keys;
  for (const TerminfoKeyName& name : terminfo_key_names) {
    const char* value = string_capability(name.capability);
    if (value != nullptr && value[0] == '\x1b' && value[1] != '\0') {
      keys.push_back({value, name.key});
    }
  }
  return keys;
}

std::vector<TerminalKey> read_terminfo_keys(const std::string& term) {
  std::vector<TerminalKey> keys;
  with_terminal_description(term, [&keys] { keys = keys_of_current_terminal(); });
  return keys;
}

}  // namespace platform
