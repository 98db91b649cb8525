// Line and string utilities: the line reader, string slots and small text tests.
#include "console/text.h"

#include <algorithm>
#include <climits>

#include "platform/pc/cp437.h"

namespace console {

using platform::upper_case_letter;

namespace {

constexpr char ctrl_z = 26;

// Reads one line that ends at a line feed or at stop; characters beyond limit
// are read and dropped, so the next call starts on the next line. The line is
// found whole and copied in runs, since a data file may be a megabyte.
int read_line(TextReader& reader, std::string& line, std::size_t limit, char stop,
              bool keep_ctrl_z) {
  line.clear();
  const std::string_view rest = reader.bytes.substr(reader.position);
  const std::size_t feed = rest.find('\n');
  const std::size_t end = stop == '\n' ? feed : std::min(feed, rest.substr(0, feed).find(stop));
  reader.position += end == std::string_view::npos ? rest.size() : end + 1;
  // As in a C string on the PC, a NUL byte ends the value; the rest of the
  // line is read and dropped.
  std::string_view value = rest.substr(0, end);
  value = value.substr(0, value.find('\0'));
  // Each search stops where the last one found something, so that a line of
  // carriage returns takes no longer than any other.
  while (!value.empty() && line.size() < limit) {
    const std::size_t carriage = std::min(value.find('\r'), value.size());
    const std::size_t run =
        keep_ctrl_z ? carriage : std::min(carriage, value.substr(0, carriage).find(ctrl_z));
    line.append(value.substr(0, std::min(run, limit - line.size())));
    value.remove_prefix(std::min(run + 1, value.size()));
  }
  return end == std::string_view::npos ? line_ended_by_end : static_cast<unsigned char>(rest[end]);
}

bool is_control(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

}  // namespace

int read_text_line(TextReader& reader, std::string& line, std::size_t limit) {
  return read_line(reader, line, limit, '\n', false);
}

int read_text_until(TextReader& reader, char stop, std::string& line, std::size_t limit) {
  return read_line(reader, line, limit, stop, true);
}

void replace_string(StringSlot& slot, std::optional<std::string_view> text) {
  if (text) slot.emplace(*text);
}

std::string_view slot_text(const StringSlot& slot) {
  return slot ? std::string_view(*slot) : std::string_view();
}

bool is_number_text(std::string_view text) {
  return text.find_first_not_of("-+. 0123456789exdL") == std::string_view::npos;
}

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = upper_case_letter(c);
  return upper;
}

std::string take_field(std::string_view text, char stop, std::optional<std::string_view>& next) {
  constexpr std::size_t longest_field = 158;
  std::string field;
  std::size_t examined = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == stop) {
      next = text.substr(i + 1);
      return field;
    }
    if (c == '\0') break;
    if (c == ctrl_z) {
      next = std::string_view();
      return field;
    }
    // The rest of an overlong field is skipped up to its stop character.
    if (examined++ < longest_field && !is_control(c)) field.push_back(c);
  }
  next = text.substr(text.size());
  return field;
}

std::string_view skip_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? text.substr(text.size()) : text.substr(first);
}

std::string& trim_right(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

int is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos ? 1 : 0;
}

bool bytes_to_long(const unsigned char* bytes, std::uint32_t& value, int digit_count) {
  // Two hexadecimal digits to a byte, and no more bytes than the value holds.
  const int byte_count = digit_count < 0 ? 0 : (digit_count > 8 ? 4 : digit_count / 2);
  value = 0;
  for (int i = 0; i < byte_count; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  return true;
}

bool match_nocase(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return false;
  const char first = upper_case_letter(pattern[0]);
  std::size_t start = 0;
  while (start < text.size() && upper_case_letter(text[start]) != first) ++start;
  if (start == text.size()) return false;
  // Only this first candidate position is compared.
  if (text.size() - start < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (upper_case_letter(pattern[i]) != upper_case_letter(text[start + i])) return false;
  }
  return true;
}

long decimal_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Negative values accumulate below zero so that LONG_MIN is reachable; an
  // out-of-range value stays at the nearest limit, as the standard conversion does.
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (negative) {
      value = value >= (LONG_MIN + digit) / 10 ? value * 10 - digit : LONG_MIN;
    } else {
      value = value <= (LONG_MAX - digit) / 10 ? value * 10 + digit : LONG_MAX;
    }
  }
  return value;
}

}  // namespace console
