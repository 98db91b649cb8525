// Tests of the line reader, string slots and the small text routines.
#include "console/text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace console;

// What one call must give back: 10 when a line feed ended the line, -1 when the input ran out.
// With -1 the text may still hold a last line that had no feed, so only an empty text together
// with -1 means nothing was left.
struct Line {
  std::string text;
  int result;
};

struct LineCase {
  const char* name;
  // Held as std::string rather than a C string, so that a case can contain zero bytes when it is
  // built with an explicit length.
  std::string bytes;
  std::vector<Line> lines;  // every call in turn, up to and past the end
};

// Test names carry the case name instead of the bytes of the case.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadTextLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadTextLine, reads_lines_in_turn) {
  const LineCase& c = GetParam();
  TextReader reader{c.bytes};
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    // Starting from other text shows that a call also clears the string when it finds nothing to
    // read; the final calls expect "" and would otherwise see "left over".
    std::string line = "left over";
    EXPECT_EQ(read_text_line(reader, line), c.lines[i].result) << "call " << i;
    EXPECT_EQ(line, c.lines[i].text) << "call " << i;
  }
}

// One line longer than the default limit and the 79 characters that remain of it. Both must be
// defined above line_cases, because objects in one source file are constructed in order and the
// table copies them while it is being built.
const std::string x100(100, 'x');
const std::string x79(79, 'x');

// Literals are split after escapes such as \x1a because a hex escape takes in every hex digit that
// follows, so a "b" right behind it would become part of the number. Cases with a zero byte pass
// their length, 9 for "ab\0cd\r\nef", since a plain literal would stop at the zero.
const LineCase line_cases[] = {
    {"cr_lf_then_last_line_without_feed", "AB\r\nD", {{"AB", 10}, {"D", -1}, {"", -1}}},
    {"bare_line_feeds", "a\nb\n", {{"a", 10}, {"b", 10}, {"", -1}}},
    {"empty_lines", "\n\r\n\n", {{"", 10}, {"", 10}, {"", 10}, {"", -1}}},
    {"carriage_return_inside_dropped", "a\rb\n", {{"ab", 10}, {"", -1}}},
    {"ctrl_z_inside_dropped",
     "a\x1a"
     "b\n",
     {{"ab", 10}, {"", -1}}},
    {"ctrl_z_after_last_feed", "a\r\n\x1a", {{"a", 10}, {"", -1}, {"", -1}}},
    {"byte_255_kept",
     "\xff"
     "x\n",
     {{"\xff"
       "x",
       10}}},
    {"long_line_cut_next_line_intact", x100 + "\r\nnext\n", {{x79, 10}, {"next", 10}, {"", -1}}},
    {"line_of_exactly_79_kept", x79 + "y\nz", {{x79, 10}, {"z", -1}}},
    {"long_last_line_without_feed", x100, {{x79, -1}, {"", -1}}},
    {"empty_input", "", {{"", -1}, {"", -1}}},
    {"nul_ends_the_value_not_the_line", std::string("ab\0cd\r\nef", 9), {{"ab", 10}, {"ef", -1}}},
    {"dropped_bytes_between_runs",
     "a\r\x1a\rb\x1a\x1a"
     "c\r\n",
     {{"abc", 10}, {"", -1}}},
    {"dropped_bytes_not_counted_to_the_limit", "\r\x1a\r" + x100 + "\n", {{x79, 10}}},
    {"nul_after_a_carriage_return", std::string("\r\0ab\nc", 6), {{"", 10}, {"c", -1}}},
};

// The generator turns the case name into part of the test name, so names must be unique within the
// table and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(text, ReadTextLine, testing::ValuesIn(line_cases),
                         [](const testing::TestParamInfo<LineCase>& test) {
                           return std::string(test.param.name);
                         });

// With a limit of 3 the first call returns "abc" but still consumes "def" and the feed. The second
// call therefore starts at "gh", not in the middle of the cut line.
TEST(ReadTextLineLimit, keeps_first_characters_of_a_line) {
  TextReader reader{"abcdef\ngh"};
  std::string line;
  EXPECT_EQ(read_text_line(reader, line, 3), 10);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(read_text_line(reader, line, 3), -1);
  EXPECT_EQ(line, "gh");
}

// Either the stop or a line feed ends a field, and the result tells which one it was. The carriage
// return before the feed is dropped as in read_text_line, but Ctrl-Z stays in the text here.
TEST(ReadTextUntil, ends_at_stop_or_feed_and_keeps_ctrl_z) {
  TextReader reader{"a,b\r\nc\x1a,d"};
  std::string line;
  EXPECT_EQ(read_text_until(reader, ',', line), ',');
  EXPECT_EQ(line, "a");
  EXPECT_EQ(read_text_until(reader, ',', line), 10);
  EXPECT_EQ(line, "b");
  EXPECT_EQ(read_text_until(reader, ',', line), ',');
  EXPECT_EQ(line, "c\x1a");
  EXPECT_EQ(read_text_until(reader, ',', line), -1);
  EXPECT_EQ(line, "d");
}

// Where char is signed, '\xb3' is -77, yet the result must be 179. Returning the signed value
// would make a stop of '\xff' look the same as the -1 for the end of the input.
TEST(ReadTextUntil, stop_above_127_is_returned_as_a_byte) {
  TextReader reader{
      "ab\xb3"
      "c"};
  std::string line;
  EXPECT_EQ(read_text_until(reader, '\xb3', line), 179);
  EXPECT_EQ(line, "ab");
}

// The limit of 2 cuts the text, not the reading: "cdef" is skipped up to the semicolon, so the
// next field is "gh".
TEST(ReadTextUntil, long_field_drops_rest_up_to_stop) {
  TextReader reader{"abcdef;gh"};
  std::string line;
  EXPECT_EQ(read_text_until(reader, ';', line, 2), ';');
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(read_text_until(reader, ';', line, 2), -1);
  EXPECT_EQ(line, "gh");
}

struct SlotCase {
  const char* name;
  StringSlot before;
  // No value means that no new text was given, which is different from an empty text.
  std::optional<std::string_view> text;
  StringSlot after;
};

void PrintTo(const SlotCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplaceString : public testing::TestWithParam<SlotCase> {};

TEST_P(ReplaceString, stores_copy_or_leaves_slot) {
  StringSlot slot = GetParam().before;
  replace_string(slot, GetParam().text);
  EXPECT_EQ(slot, GetParam().after);
}

// The table keeps two kinds of empty apart. An empty text stores an empty string even over "abc",
// while no text leaves the slot as it was, whether that is "abc" or no string at all.
const SlotCase slot_cases[] = {
    {"empty_slot_gets_text", std::nullopt, "abc", "abc"},
    {"shorter_text_replaces", "abcdefghij", "abcd", "abcd"},
    {"longer_text_replaces", "abcd", "abcdef", "abcdef"},
    {"no_text_leaves_string", "abc", std::nullopt, "abc"},
    {"no_text_leaves_empty_slot", std::nullopt, std::nullopt, std::nullopt},
    {"empty_text_stores_empty_string", std::nullopt, "", std::string()},
    {"empty_text_replaces_string", "abc", "", std::string()},
};

INSTANTIATE_TEST_SUITE_P(text, ReplaceString, testing::ValuesIn(slot_cases),
                         [](const testing::TestParamInfo<SlotCase>& test) {
                           return std::string(test.param.name);
                         });

// The source is first altered and then destroyed before the slot is read, so a slot that merely
// pointed at the caller's characters could not pass.
TEST(ReplaceString, slot_owns_its_copy) {
  StringSlot slot;
  {
    std::string source = "abc";
    replace_string(slot, source);
    source[0] = 'X';
  }
  EXPECT_EQ(slot_text(slot), "abc");
}

// A slot without a string and one with an empty string read alike through slot_text, so code that
// must tell them apart has to look at the slot itself.
TEST(SlotText, reads_text_or_empty) {
  EXPECT_EQ(slot_text(StringSlot{}), "");
  EXPECT_EQ(slot_text(StringSlot{"ab"}), "ab");
}

// Only the characters are checked, not their arrangement: "", "1 2" and "0x1" pass although they
// are not plain decimal numbers. The set depends on letter case, with e and L accepted but E and l
// refused, and a space is allowed where a tab is not.
TEST(IsNumberText, accepts_only_its_set) {
  for (const char* text : {"12", "-1.5e3", "80L", "", "1 2", "+3d4", "0x1"}) {
    EXPECT_TRUE(is_number_text(text)) << text;
  }
  for (const char* text : {"12a", "$12", "1E3", "80l", "1,5", "\t1"}) {
    EXPECT_FALSE(is_number_text(text)) << text;
  }
}

struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

// The first character of the pattern fixes the one position that is compared: "abc" against "abd
// abc" settles on the first a, fails at d and gives up. An empty pattern matches nothing. The
// pairs "[" and "{", and \xe9 and \xc9, differ by 0x20 just as upper and lower case letters do, so
// folding by that bit alone would wrongly match them.
TEST(MatchNocase, compares_at_first_matching_position_only) {
  const MatchCase cases[] = {
      {"abc", "xxABCxx", true},  {"ABC", "abc", true}, {"b", "abc", true},   {"a1", "A1", true},
      {"", "abc", false},        {"abc", "", false},   {"abc", "ab", false},  // the text ends first
      {"abc", "xyz", false},      // no position starts with a
      {"abc", "abd abc", false},  // the later abc is never tried
      {"[", "{", false},          // only letters fold
      {"\xe9", "\xc9", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(match_nocase(c.pattern, c.text), c.matches) << c.pattern << " in " << c.text;
  }
}

struct FieldCase {
  const char* name;
  std::string text;
  char stop;
  std::string field;
  std::string next;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

class TakeField : public testing::TestWithParam<FieldCase> {};

TEST_P(TakeField, splits_at_stop) {
  const FieldCase& c = GetParam();
  // Starting without a value proves that take_field sets next even when the text is used up. The
  // ASSERT then ends the test before an empty optional could be dereferenced.
  std::optional<std::string_view> next;
  EXPECT_EQ(take_field(c.text, c.stop, next), c.field);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, c.next);
}

// A zero byte or Ctrl-Z ends the whole text, so next is empty even though a comma follows later.
// An overlong field is cut but still skipped to its stop: of 200 letters 158 are kept, and next is
// "z".
const FieldCase field_cases[] = {
    {"stop_character", "ab,cd,ef", ',', "ab", "cd,ef"},
    {"empty_field", ",x", ',', "", "x"},
    {"end_of_text", "abc", ',', "abc", ""},
    {"zero_byte_ends", std::string("ab\0cd,ef", 8), ',', "ab", ""},
    {"ctrl_z_ends_with_empty_next",
     "ab\x1a"
     "cd,ef",
     ',', "ab", ""},
    {"control_characters_dropped",
     "a\tb\x7f"
     "c\r,d",
     ',', "abc", "d"},
    {"high_bytes_kept", "\xe9x\xff,y", ',', "\xe9x\xff", "y"},
    {"long_field_keeps_158", std::string(200, 'a') + ",z", ',', std::string(158, 'a'), "z"},
};

INSTANTIATE_TEST_SUITE_P(text, TakeField, testing::ValuesIn(field_cases),
                         [](const testing::TestParamInfo<FieldCase>& test) {
                           return std::string(test.param.name);
                         });

// Only spaces count as blanks, so a trailing tab stays. The address check shows that the string is
// trimmed in place and that the same object is returned.
TEST(TrimRight, removes_trailing_blanks_only) {
  const std::pair<std::string, std::string> cases[] = {
      {"ab  ", "ab"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"ab\t", "ab\t"},
  };
  for (const auto& [text, trimmed] : cases) {
    std::string copy = text;
    EXPECT_EQ(&trim_right(copy), &copy);
    EXPECT_EQ(copy, trimmed) << '"' << text << '"';
  }
}

TEST(SkipBlanks, skips_leading_blanks_only) {
  EXPECT_EQ(skip_blanks("  ab "), "ab ");
  EXPECT_EQ(skip_blanks("\tab"), "\tab");
  EXPECT_EQ(skip_blanks("   "), "");
  EXPECT_EQ(skip_blanks(""), "");
}

TEST(IsBlank, empty_or_only_blanks) {
  EXPECT_EQ(is_blank(""), 1);
  EXPECT_EQ(is_blank("   "), 1);
  EXPECT_EQ(is_blank(" a"), 0);
  EXPECT_EQ(is_blank("\t"), 0);
}

// The count is in hex digits, two to a byte: 4 digits take 0x78 and 0x56 and give 0x5678.
TEST(BytesToLong, least_significant_byte_first) {
  const unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAB};
  const std::pair<int, std::uint32_t> cases[] = {
      {2, 0x78u}, {4, 0x5678u}, {6, 0x345678u}, {8, 0x12345678u}};
  for (const auto& [digits, expected] : cases) {
    // All bits are set beforehand, so a conversion that left the upper bytes untouched would give
    // 0xFFFFFF78 instead of 0x78 for two digits.
    std::uint32_t value = 0xFFFFFFFFu;
    EXPECT_TRUE(bytes_to_long(bytes, value, digits));
    EXPECT_EQ(value, expected) << digits << " digits";
  }
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// no digit. Without digits the value is 0, as for "+ 5", where the space follows the sign. Values
// out of range stop at LONG_MAX or LONG_MIN, whose texts are built at run time to suit the width
// of long.
TEST(DecimalValue, converts_like_the_standard_conversion) {
  const std::pair<std::string, long> cases[] = {
      {"42", 42},
      {"  -17x", -17},
      {"\t+8", 8},
      {" 1 2", 1},
      {"007", 7},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+ 5", 0},
      {std::to_string(LONG_MAX), LONG_MAX},
      {std::to_string(LONG_MIN), LONG_MIN},
      {"99999999999999999999999", LONG_MAX},
      {"-99999999999999999999999", LONG_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(decimal_value(text), value) << text;
}

}  // namespace
