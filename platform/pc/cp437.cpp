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

std::string printer_text_as_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\f') {
      out += c;
    } else {
      append_utf8(out, cp437_to_unicode[static_cast<unsigned char>(c)]);
    }
  }
  return out;
}

namespace {

bool is_control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void append_escaped(std::string& out, std::uint8_t byte) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// The character that starts the text and its length in bytes; nothing for a
// byte that starts no well-formed UTF-8 sequence (overlong forms, surrogates
// and values past U+10FFFF included).
std::optional<std::pair<char32_t, std::size_t>> decode_utf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return std::nullopt;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{c, length};
}

}  // namespace

std::string message_as_cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const auto decoded = decode_utf8(utf8);
    if (!decoded) {
      append_escaped(out, static_cast<std::uint8_t>(utf8[0]));
      utf8.remove_prefix(1);
      continue;
    }
    const auto [c, length] = *decoded;
    utf8.remove_prefix(length);
    if (is_control_character(c)) {
      append_escaped(out, static_cast<std::uint8_t>(c));
    } else {
      out += static_cast<char>(cp437_from_unicode(c).value_or('?'));
    }
  }
  return out;
}

std::string escape_control_bytes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control_character(byte)) {
      append_escaped(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform
