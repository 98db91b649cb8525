// Line and string utilities: the line reader of both data files, string slots
// and small text tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// Lines longer than this keep their first 79 characters; the rest of the line
// is dropped, so line n of a file always stays line n.
inline constexpr std::size_t line_length_limit = 79;

// Reads from bytes already loaded from a file, as a file opened for reading.
struct TextReader {
  std::string_view bytes;
  std::size_t position = 0;
};

inline constexpr int line_ended_by_feed = 10;
inline constexpr int line_ended_by_end = -1;

// One line without its line end; carriage returns and Ctrl-Z bytes are
// dropped. Returns 10 when a line feed ended it, -1 at the end of the file.
int read_text_line(TextReader& reader, std::string& line, std::size_t limit = line_length_limit);
// The same, also ending at stop; carriage returns are dropped, Ctrl-Z kept.
// Returns the byte that ended the line, or -1 at the end.
int read_text_until(TextReader& reader, char stop, std::string& line,
                    std::size_t limit = line_length_limit);

// A table place that holds no string or one string of its own.
using StringSlot = std::optional<std::string>;

// Stores a copy of text in the slot; no text leaves the slot as it was.
void replace_string(StringSlot& slot, std::optional<std::string_view> text);
// What a slot reads as: its text, or empty text when it holds none.
std::string_view slot_text(const StringSlot& slot);

bool is_number_text(std::string_view text);  // only "-+. 0123456789exdL"

// ASCII upper-casing, a-z only, as the PC's programs do; other bytes stay.
std::string upper_case(std::string_view text);

// Offered beside the above; neither program needs them.
std::string take_field(std::string_view text, char stop, std::optional<std::string_view>& next);
std::string_view skip_blanks(std::string_view text);
std::string& trim_right(std::string& text);
int is_blank(std::string_view text);
bool bytes_to_long(const unsigned char* bytes, std::uint32_t& value, int digit_count);
bool match_nocase(std::string_view pattern, std::string_view text);

// The standard decimal conversion: leading blanks and tabs, a sign, digits up
// to the first other character; 0 when there are none.
long decimal_value(std::string_view text);

}  // namespace console
