// Bytes with their control characters spelled out, for failure messages.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The bytes with control characters spelled out, for failure messages.
inline std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      out += "ESC ";
    } else if (byte < 0x20 || byte >= 0x7F) {
      constexpr char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
      out += ' ';
    } else {
      out += c;
      out += ' ';
    }
  }
  return out;
}

}  // namespace test_support
