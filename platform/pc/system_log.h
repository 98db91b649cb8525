// The machine's system log (syslog(3): journald and rsyslog both take it),
// through a seam that tests replace so that no test writes the machine's log.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { info, warning, error };

// Where records go: the system's syslog unless a test set its own.
using SystemLogWriter = void (*)(LogLevel level, std::string_view text);

struct SystemLogState {
  SystemLogWriter write = nullptr;  // nothing: syslog(3)
};
extern SystemLogState system_log_state;

void reset_system_log();

// Sends one record, its control bytes written as \xNN so that no byte of a
// file or a message can start a record of its own or move a terminal's cursor.
void write_system_log(LogLevel level, std::string_view text);

// The text as write_system_log sends it.
std::string system_log_text(std::string_view text);

}  // namespace platform
