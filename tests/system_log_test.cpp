#include "platform/pc/system_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> sent;

void keep(platform::LogLevel, std::string_view text) {
  sent.emplace_back(text);
}

TEST(SystemLog, a_record_stays_one_line_whatever_bytes_it_carries) {
  struct Case {
    std::string text;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"saved keys/key.DM", "saved keys/key.DM"},
      {"line 1\nforged record", "line 1\\x0aforged record"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J\r\x7f", "\\x1b[2J\\x0d\\x7f"},
      {"C:\\VEK", "C:\\x5cVEK"},  // so that an escape in the log is never ambiguous
      {"Caf\xc3\xa9", "Caf\xc3\xa9"},
  };
  platform::system_log_state.write = keep;
  for (const Case& c : cases) {
    sent.clear();
    platform::write_system_log(platform::LogLevel::info, c.text);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0], c.sent);
  }
  platform::reset_system_log();
}

}  // namespace
