// Tests of the code page 437 table and of the escaping of control bytes in
// messages.
#include "platform/pc/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace platform {
namespace {

TEST(cp437, every_byte_from_1_to_255_round_trips) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(cp437_from_unicode(cp437_to_unicode[byte]), byte);
  }
  EXPECT_EQ(cp437_from_unicode(U' '), 0x20);
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), std::nullopt);
}

// Whatever bytes a data file holds, the terminal is sent printable characters
// only: no C0 or C1 control code and no DEL that could start a sequence.
TEST(cp437, no_byte_is_shown_as_a_control_code) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = cp437_to_unicode[byte];
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << byte;
  }
}

TEST(cp437, control_bytes_in_a_message_are_escaped) {
  struct Case {
    std::string_view text, escaped;
  };
  constexpr Case cases[] = {
      {"xterm-256color", "xterm-256color"},
      {"x\x1b[2Jterm", "x\\x1B[2Jterm"},
      {"\x9b"
       "2J",
       "\\x9B2J"},  // 8-bit CSI
      {"a\x7f\x07\n", "a\\x7F\\x07\\x0A"},
      {"caf\xc3\xa9 \xa0", "caf\xc3\xa9 \xa0"},  // not controls: as they are
  };
  for (const Case& row : cases) EXPECT_EQ(escape_control_bytes(row.text), row.escaped);
}

}  // namespace
}  // namespace platform
