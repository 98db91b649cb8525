// Records for the machine's system log.
#include "platform/pc/system_log.h"

#include <syslog.h>

namespace platform {

SystemLogState system_log_state;

void reset_system_log() {
  system_log_state = SystemLogState{};
}

std::string system_log_text(std::string_view text) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      escaped += "\\x";
      escaped += hex[byte >> 4];
      escaped += hex[byte & 0xf];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void write_system_log(LogLevel level, std::string_view text) {
  const std::string escaped = system_log_text(text);
  if (system_log_state.write != nullptr) {
    system_log_state.write(level, escaped);
    return;
  }
  const int priority = level == LogLevel::error     ? LOG_ERR
                       : level == LogLevel::warning ? LOG_WARNING
                                                    : LOG_INFO;
  // The identity is the program's own name; LOG_USER as for any user program.
  ::syslog(LOG_USER | priority, "%s", escaped.c_str());
}

}  // namespace platform
