// Reverse lookup of the code page 437 table and UTF-8 encoding.
#include "platform/pc/cp437.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

struct ReverseEntry {
  char32_t unicode;
  std::uint8_t byte;
};

std::array<ReverseEntry, 255> build_reverse_table() {
  std::array<ReverseEntry, 255> table{};
  for (int byte = 1; byte < 256; ++byte) {
    table[byte - 1] = {cp437_to_unicode[byte], static_cast<std::uint8_t>(byte)};
  }
  std::sort(table.begin(), table.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.unicode < b.unicode; });
  return table;
}

const std::array<ReverseEntry, 255> reverse_table = build_reverse_table();

}  // namespace

std::optional<std::uint8_t> cp437_from_unicode(char32_t c) {
  const auto it = std::lower_bound(
      reverse_table.begin(), reverse_table.end(), c,
      [](const ReverseEntry& entry, char32_t value) { return entry.unicode < value; });
  if (it == reverse_table.end() || it->unicode != c) return std::nullopt;
  return it->byte;
}

char upper_case_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string output_text_as_utf8(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += c;
    } else {
      append_utf8(out, cp437_to_unicode[byte]);
    }
  }
  return out;
}

std::string escape_control_bytes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
      constexpr char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform
