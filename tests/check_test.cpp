// The --check of both programs' data files: what each kind of line may hold,
// line ends and counts, and the option form's output and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/file_check.h"
#include "console/text.h"
#include "console/user_file_description.h"
#include "installer/check.h"
#include "installer/default_key_file.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "installer/screens.h"
#include "tests/support.h"
#include "usersetup/check.h"
#include "usersetup/screens.h"
#include "usersetup/user_setup.h"

namespace console {

// Findings in a failed expectation read as --check prints them.
void PrintTo(const Finding& finding, std::ostream* out) {
  *out << finding.line << ": " << finding.message;
}

}  // namespace console

namespace {

using console::Finding;
using test_support::HeadlessTest;
using test_support::ScratchFolder;

// count lines, each empty unless given, each ended by line_end.
std::string file_with(int count, const std::map<int, std::string>& lines,
                      const std::string& line_end) {
  // The map is keyed by 1-based line number and a key above count is ignored: file_with(2, {{2,
  // "7"}}, "\n") gives "\n7\n".
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    const auto given = lines.find(n);
    bytes += (given == lines.end() ? std::string() : given->second) + line_end;
  }
  return bytes;
}

constexpr int key_line_count = installer::key_file_description.line_count;
constexpr int user_line_count = console::user_file_description.line_count;

std::string key_file(const std::map<int, std::string>& lines, int count = key_line_count) {
  return file_with(count, lines, "\r\n");
}

// Colours that draw every region of the colour table visibly: each region's
// text apart from its background.
const std::map<int, std::string> visible_colours = {
    {2, "4"},  {3, "15"},  {4, "0"},   {5, "7"},  {6, "3"},   {7, "4"},
    {8, "15"}, {38, "14"}, {39, "14"}, {40, "2"}, {41, "15"}, {42, "7"},
};

// A user file in visible colours, but for the lines given.
std::string user_file(std::map<int, std::string> lines, int count = user_line_count,
                      const std::string& line_end = "\n") {
  lines.insert(visible_colours.begin(), visible_colours.end());
  return file_with(count, lines, line_end);
}

// The expected findings stand in the order the check must return them; an empty list means the
// file passes. The name only labels a failure.
struct CheckCase {
  const char* name;
  std::string bytes;
  std::vector<Finding> expected;
};

class CheckTest : public HeadlessTest {};

TEST_F(CheckTest, key_file_lines) {
  const std::string long_line(console::line_length_limit + 1, 'x');
  const CheckCase cases[] = {
      {"saved file", key_file({{48, "80"}, {49, "27,64"}, {78, "Y"}, {79, "n"}}), {}},
      {"new file", console::new_file_bytes(installer::key_file_description), {}},
      {"line feeds alone", file_with(key_line_count, {{66, "001"}}, "\n"), {}},
      {"no line end after the last line", key_file({}, key_line_count - 1) + "x", {}},
      // A DOS editor ends a file with Ctrl-Z, which the reader drops.
      {"Ctrl-Z after the last line", key_file({}) + "\x1a", {}},
      {"Ctrl-Z after line feeds alone", file_with(key_line_count, {}, "\n") + "\x1a", {}},
      {"one line too many",
       key_file({}, key_line_count + 1),
       {{284, "284 lines; the program writes 283, or 79 for a new key file"}}},
      {"empty file", "", {{0, "0 lines; the program writes 283, or 79 for a new key file"}}},
      // Line 95 is a grade row's sixth line, which no screen shows.
      {"as long as the line buffer",
       key_file({{95, std::string(console::line_length_limit, 'x')}}),
       {}},
      {"longer than the line buffer",
       key_file({{95, long_line}}),
       {{95, "80 characters; only the first 79 are read"}}},
      {"longer than the line buffer in a screen's first field",
       key_file({{1, long_line}}),
       {{1, "80 characters; only the first 79 are read, then cut to 40 when screen 1 is shown"}}},
      {"longer than a field after the first",
       key_file({{2, std::string(31, 'x')}}),
       {{2, "31 characters; cut to 30 when its field on screen 1 is entered"}}},
      {"as wide as its field", key_file({{2, std::string(30, 'x')}}), {}},
      {"letter in a numeric field", key_file({{48, "8O"}}), {{48, "numeric field holds \"8O\""}}},
      {"blank in a printer sequence",
       key_file({{49, "27 64"}}),
       {{49, "numeric field holds \"27 64\""}}},
      {"grade table cell", key_file({{90, "120.00"}, {91, "1e3"}}), {}},
      {"text in a diary variable", key_file({{70, "one"}}), {{70, "numeric field holds \"one\""}}},
      {"word in a Y/N field",
       key_file({{78, "Yes"}}),
       {{78, "3 characters; cut to 1 when screen 6 is shown"}, {78, "Y/N field holds \"Yes\""}}},
      {"two letters in a Y/N field",
       key_file({{138, "YN"}}),
       {{138, "2 characters; cut to 1 when its field on screen 7 is entered"},
        {138, "Y/N field holds \"YN\""}}},
      {"digit in a Y/N field", key_file({{79, "1"}}), {{79, "Y/N field holds \"1\""}}},
      {"text field takes anything", key_file({{16, "6x"}, {160, "?"}}), {}},
      {"tab", key_file({{5, "Hig\th"}}), {{5, "control byte 0x09 at column 4 shows as a glyph"}}},
      {"delete in a numeric field",
       key_file({{48, "8\x7f"}}),
       {{48, "control byte 0x7F at column 2 shows as a glyph"},
        {48, "numeric field holds \"8\\x7F\""}}},
      {"code page 437 letters", key_file({{1, "Caf\x82 \x9c"}}), {}},
      // The reader drops carriage returns and Ctrl-Z, and a NUL ends the
      // value: a save writes the line without them.
      {"carriage return and Ctrl-Z inside a line",
       key_file({{1, "A\rB\x1a"}}),
       {{1, "carriage return at column 2; a save drops it"},
        {1, "Ctrl-Z at column 4; a save drops it"}}},
      {"several of each",
       key_file({{5, "\r\rx\x1a\ry\x1a"}}),
       {{5, "3 carriage returns, the first at column 1; a save drops them"},
        {5, "2 Ctrl-Z bytes, the first at column 4; a save drops them"}}},
      {"NUL and the rest of the line",
       key_file({{48, std::string("80\0\x01x", 5)}}),
       {{48,
         "NUL byte at column 3 ends the value; a save drops it and the 2 bytes after it, "
         "\"\\x01x\""}}},
      {"NUL ending the line",
       key_file({{16, std::string("6x\0", 3)}}),
       {{16, "NUL byte at column 3 ends the value; a save drops it"}}},
      // A carriage return or Ctrl-Z after the NUL goes with the rest; one
      // before it is dropped by itself.
      {"NUL after a carriage return",
       key_file({{16, std::string("a\rb\0\r\x1a", 6)}}),
       {{16, "carriage return at column 2; a save drops it"},
        {16,
         "NUL byte at column 4 ends the value; a save drops it and the 2 bytes after it, "
         "\"\\x0D\\x1A\""}}},
      {"long rest after a NUL",
       key_file({{16, std::string(1, '\0') + std::string(30, 'r')}}),
       {{16,
         "NUL byte at column 1 ends the value; a save drops it and the 30 bytes after it, "
         "\"rrrrrrrrrrrrrrrrrrrr\"..."}}},
      // The carriage return of a CR LF line end is no part of the line, also
      // on a last line without its line feed; another before it is.
      {"carriage return before CR LF",
       key_file({{16, "x\r"}}),
       {{16, "carriage return at column 2; a save drops it"}}},
      {"carriage return ending the last line", key_file({}, key_line_count - 1) + "x\r", {}},
      // What follows the last line feed, held back by a NUL, goes too.
      {"NUL after the last line",
       key_file({}) + std::string("\0tail", 5),
       {{284,
         "NUL byte at column 1 ends the value; a save drops it and the 4 bytes after it, "
         "\"tail\""}}},
      {"line feed amid CR LF",
       key_file({}, 9) + "\n" + key_file({}, key_line_count - 10),
       {{10, "ends with LF alone, line 1 with CR LF"}}},
      {"CR LF amid line feeds",
       file_with(2, {}, "\n") + key_file({}, key_line_count - 2),
       {{3, "ends with CR LF, line 1 with LF alone"}}},
  };
  const console::FileRules rules =
      console::file_rules(installer::key_file_description, installer::install_screen_builders);
  for (const CheckCase& c : cases) {
    EXPECT_EQ(console::check_file_bytes(c.bytes, rules), c.expected) << c.name;
  }
}

TEST_F(CheckTest, user_file_lines) {
  const CheckCase cases[] = {
      {"saved file", user_file({{1, "ABC"}, {2, "1"}, {3, "15"}, {42, "0"}, {44, "Y"}}), {}},
      // Empty colour lines read as colour 0: every region black on black.
      {"new user, colours empty",
       file_with(user_line_count, {{1, "ABC"}}, "\n"),
       {{2, "General is drawn blank: its text and background are both colour 0 (lines 2 and 3)"},
        {4, "TopLine is drawn blank: its text and background are both colour 0 (lines 5 and 4)"},
        {6,
         "Gen Message is drawn blank: its text and background are both colour 0 (lines 6 "
         "and 38)"},
        {7,
         "Y/N Message is drawn blank: its text and background are both colour 0 (lines 7 "
         "and 8)"},
        {39,
         "Bounce Bar is drawn blank: its text and background are both colour 0 (lines 40 "
         "and 39)"},
        {41,
         "Base Line is drawn blank: its text and background are both colour 0 (lines 42 "
         "and 41)"}}},
      {"text in its background's colour",
       user_file({{7, "12"}, {8, "12"}}),
       {{7,
         "Y/N Message is drawn blank: its text and background are both colour 12 (lines 7 "
         "and 8)"}}},
      // The cell's attribute is background x 16 + text colour to a byte, so
      // numbers out of range can meet: -1 and 15 make 0xFF.
      {"colours that meet in the attribute",
       user_file({{40, "-1"}, {39, "15"}}),
       {{39,
         "Bounce Bar is drawn blank: its text and background are both colour 15 (lines 40 "
         "and 39)"},
        {40, "read as -1, which is not a colour from 0 to 15"}}},
      // Lines past the end of a short file read as empty: colour 0.
      {"file ending before its last colour lines",
       user_file({}, 37),
       {{39,
         "Bounce Bar is drawn blank: its text and background are both colour 0 (lines 40 "
         "and 39)"},
        {41,
         "Base Line is drawn blank: its text and background are both colour 0 (lines 42 "
         "and 41)"},
        {37, "37 lines; the program writes 60"}}},
      {"carriage returns throughout", user_file({{2, "7"}}, user_line_count, "\r\n"), {}},
      {"DOS editor: CR LF and a closing Ctrl-Z",
       user_file({{2, "7"}}, user_line_count, "\r\n") + "\x1a",
       {}},
      {"colour above 15",
       user_file({{2, "16"}}),
       {{2, "read as 16, which is not a colour from 0 to 15"}}},
      {"negative colour",
       user_file({{40, "-1"}}),
       {{40, "read as -1, which is not a colour from 0 to 15"}}},
      {"colour line 42",
       user_file({{42, "99"}}),
       {{42, "read as 99, which is not a colour from 0 to 15"}}},
      // Each of these is drawn as the colour of the plain number, and saved as it stands.
      {"colour with a sign",
       user_file({{3, "+7"}}),
       {{3, "read as colour 7; written as a plain number it would be 7"}}},
      {"colour and a blank",
       user_file({{3, "7 "}}),
       {{3, "read as colour 7; written as a plain number it would be 7"}}},
      {"colour after a blank",
       user_file({{3, " 7"}}),
       {{3, "read as colour 7; written as a plain number it would be 7"}}},
      {"colour with a leading zero",
       user_file({{3, "07"}}),
       {{3, "read as colour 7; written as a plain number it would be 7"}}},
      {"colour with a letter",
       user_file({{39, "7x"}}),
       {{39, "read as colour 7; written as a plain number it would be 7"}}},
      {"colour with an exponent",
       user_file({{3, "1e1"}}),
       {{3, "3 characters; cut to 2 when its field on screen 1 is entered"},
        {3, "read as colour 1; written as a plain number it would be 1"}}},
      // The colour table keeps 16 bits.
      {"colour beyond 16 bits",
       user_file({{3, "65537"}}),
       {{3, "5 characters; cut to 2 when its field on screen 1 is entered"},
        {3, "read as colour 1; written as a plain number it would be 1"}}},
      // Drawn as colour 12 until the field is entered: then " 1" is what is kept.
      {"colour after a blank, wider than its field",
       user_file({{38, " 12"}}),
       {{38, "3 characters; cut to 2 when its field on screen 1 is entered"},
        {38, "read as colour 12; written as a plain number it would be 12"}}},
      {"initials longer than their field",
       user_file({{1, "ABCD"}}),
       {{1, "4 characters; cut to 3 when screen 1 is shown"}}},
      {"name longer than its field",
       user_file({{9, std::string(33, 'n')}}),
       {{9, "33 characters; cut to 32 when its field on screen 1 is entered"}}},
      {"line 9 is the name, not a colour", user_file({{9, "99"}}), {}},
      {"short file", user_file({}, 42), {{42, "42 lines; the program writes 60"}}},
      {"control byte in the name",
       user_file({{9, "\x01"}}),
       {{9, "control byte 0x01 at column 1 shows as a glyph"}}},
  };
  const console::FileRules rules =
      console::file_rules(console::user_file_description, usersetup::user_screen_builders);
  for (const CheckCase& c : cases) {
    EXPECT_EQ(console::check_file_bytes(c.bytes, rules), c.expected) << c.name;
  }
}

// Every line filled to the reader's line buffer, so that every field cuts.
std::map<int, std::string> full_lines(int count) {
  std::map<int, std::string> lines;
  for (int line = 1; line <= count; ++line) {
    lines[line] = std::string(console::line_length_limit, 'x');
  }
  return lines;
}

// The lines a session cut are those the check says are cut when their screen
// is shown, besides those of the fields the operator entered.
void expect_cut_as_checked(const std::vector<std::string>& saved, const console::FileRules& rules,
                           const std::set<int>& entered) {
  ASSERT_EQ(saved.size() + 1, rules.lines.size());
  for (int line = 1; line <= static_cast<int>(saved.size()); ++line) {
    const console::LineRule& rule = rules.lines[line];
    const bool cut = rule.field_width > 0 && (rule.first_field || entered.contains(line));
    EXPECT_EQ(saved[line - 1].size(), cut ? rule.field_width : console::line_length_limit)
        << "line " << line;
  }
}

TEST_F(CheckTest, installer_save_after_paging_through_the_screens_cuts_what_the_check_says) {
  ScratchFolder folder;
  folder.write("col-parm.ABC", user_file({{1, "ABC"}}));
  folder.write("keys/key.AB", key_file(full_lines(key_line_count)));
  for (int screen = 1; screen < installer::install_screen_count; ++screen) {
    backend.queue_keys({platform::key_pgdn});
  }
  backend.queue_keys({platform::key_esc, 'y', 'n', 'y'});
  installer::run_installer({"/ABC", "AB"});
  expect_cut_as_checked(
      test_support::split_lines(folder.read("keys/key.AB"), "\r\n"),
      console::file_rules(installer::key_file_description, installer::install_screen_builders), {});
}

TEST_F(CheckTest, user_setup_save_after_paging_through_the_screens_cuts_what_the_check_says) {
  ScratchFolder folder;
  folder.write("col-parm.ABC", user_file(full_lines(user_line_count)));
  // The initials fill their field, which chooses the user and enters the
  // name's field; then screen 2 and screen 1 again.
  backend.queue_text("ABC");
  // Lines of x are colour 0 throughout: the save tells of the blank regions.
  backend.queue_keys(
      {platform::key_pgdn, platform::key_pgup, platform::key_esc, 'y', ' ', 'n', 'y'});
  usersetup::run_user_setup({"/x", "y"});
  constexpr int name_line = 9;
  expect_cut_as_checked(
      test_support::split_lines(folder.read("col-parm.ABC"), "\n"),
      console::file_rules(console::user_file_description, usersetup::user_screen_builders),
      {name_line});
}

using test_support::installer_program;
using test_support::OptionRun;
using test_support::run_options;
using test_support::user_setup_program;

TEST_F(CheckTest, option_form_statuses_and_output) {
  ScratchFolder folder;
  folder.write("KEYS/Key.ab", key_file({{48, "8O"}, {78, "Yes"}}));
  folder.write("KEYS/key.ABC", key_file({}));
  folder.write("KEYS/key.DIR/file", "");
  folder.write("col-parm.ABC", user_file({{1, "ABC"}}));
  const std::filesystem::path& outside = folder.outside();
  { std::ofstream(outside / "passwd") << key_file({}); }
  std::filesystem::create_symlink(outside / "passwd", "KEYS/key.PW");
  std::filesystem::create_symlink(outside / "passwd", "col-parm.PWX");
  struct OptionCase {
    std::vector<std::string> arguments;
    const console::CommandLineProgram* program;
    int status;
    std::string out;
    std::string err;
  };
  const OptionCase cases[] = {
      // Found under another letter case, as the log-in finds it.
      {{"--check", "AB"},
       &installer_program,
       1,
       "KEYS/Key.ab:48: numeric field holds \"8O\"\n"
       "KEYS/Key.ab:78: 3 characters; cut to 1 when screen 6 is shown\n"
       "KEYS/Key.ab:78: Y/N field holds \"Yes\"\n",
       ""},
      // A longer code is cut to three, as on the interactive command line.
      {{"--check", "ABCD"}, &installer_program, 0, "", ""},
      {{"--check", "XY"},
       &installer_program,
       2,
       "",
       "vekinstl: KEYS/key.XY: cannot be read: no such file\n"},
      {{"--check", "DIR"},
       &installer_program,
       2,
       "",
       "vekinstl: KEYS/key.DIR: cannot be read: a folder, not a file\n"},
      {{"--check", ".."},
       &installer_program,
       2,
       "",
       "vekinstl: KEYS/key...: cannot be read: names no file in the office folder\n"},
      // A link that takes the file out of the office is refused, as the programs refuse it.
      {{"--check", "PW"},
       &installer_program,
       2,
       "",
       "vekinstl: KEYS/key.PW: cannot be read: a symbolic link out of the office folder\n"},
      {{"--check", "abc"}, &user_setup_program, 0, "", ""},
      {{"--check", "PWX"},
       &user_setup_program,
       2,
       "",
       "vekuser: col-parm.PWX: cannot be read: a symbolic link out of the office folder\n"},
      {{"--check", "../x"},
       &user_setup_program,
       2,
       "",
       "vekuser: col-parm.../x: cannot be read: names no file in the office folder\n"},
      {{"--check"},
       &user_setup_program,
       2,
       "",
       "vekuser: --check takes one UUU\nTry 'vekuser --help'.\n"},
      {{"--check", "A", "B"},
       &installer_program,
       2,
       "",
       "vekinstl: --check takes one AA\nTry 'vekinstl --help'.\n"},
      // The report reads through the same description: the same file names
      // and the same refusals.
      {{"--report", "XY"},
       &installer_program,
       2,
       "",
       "vekinstl: KEYS/key.XY: cannot be read: no such file\n"},
      {{"--report", "PW"},
       &installer_program,
       2,
       "",
       "vekinstl: KEYS/key.PW: cannot be read: a symbolic link out of the office folder\n"},
      {{"--report", "PWX"},
       &user_setup_program,
       2,
       "",
       "vekuser: col-parm.PWX: cannot be read: a symbolic link out of the office folder\n"},
      {{"--report", "../x"},
       &user_setup_program,
       2,
       "",
       "vekuser: col-parm.../x: cannot be read: names no file in the office folder\n"},
      {{"--report"},
       &installer_program,
       2,
       "",
       "vekinstl: --report takes one AA\nTry 'vekinstl --help'.\n"},
      {{"--check", ""},
       &user_setup_program,
       2,
       "",
       "vekuser: --check takes one UUU\nTry 'vekuser --help'.\n"},
      {{"--help"}, &installer_program, 0, "help text\n", ""},
      {{"-h"}, &installer_program, 0, "help text\n", ""},
      {{"--version"},
       &user_setup_program,
       0,
       std::string("vekuser ") + VEK_SETUP_VERSION + "\n",
       ""},
      {{"-V"}, &user_setup_program, 0, std::string("vekuser ") + VEK_SETUP_VERSION + "\n", ""},
      {{"--help", "x"},
       &installer_program,
       2,
       "",
       "vekinstl: --help takes no arguments\nTry 'vekinstl --help'.\n"},
      {{"-V", "x"},
       &installer_program,
       2,
       "",
       "vekinstl: -V takes no arguments\nTry 'vekinstl --help'.\n"},
      {{"--colour"},
       &installer_program,
       2,
       "",
       "vekinstl: unknown option \"--colour\"\nTry 'vekinstl --help'.\n"},
  };
  for (const OptionCase& c : cases) {
    const OptionRun run = run_options(c.arguments, *c.program);
    const std::string name = c.arguments.size() > 1 ? c.arguments[1] : c.arguments[0];
    EXPECT_EQ(run.status, c.status) << name;
    EXPECT_EQ(run.out, c.out) << name;
    EXPECT_EQ(run.err, c.err) << name;
  }
}

// Decides whether a command line goes to the option form at all, so the cases that must be false
// matter as much: they are left to the interactive form.
TEST(CommandLine, only_a_first_argument_with_two_dashes_or_minus_h_or_minus_v_is_an_option) {
  EXPECT_TRUE(console::is_option_form({"--check", "AB"}));
  // Two dashes are enough, whether or not a known option follows; run_option_form is what refuses
  // an unknown one.
  EXPECT_TRUE(console::is_option_form({"--"}));
  EXPECT_TRUE(console::is_option_form({"-h"}));
  EXPECT_TRUE(console::is_option_form({"-V", "AB"}));
  // An empty command line has no first argument to look at and must still give an answer.
  EXPECT_FALSE(console::is_option_form({}));
  // Only the first argument counts, so "--check" in second place remains an ordinary argument.
  EXPECT_FALSE(console::is_option_form({"/ABC", "--check"}));
  EXPECT_FALSE(console::is_option_form({"/ABC", "-h"}));
  // The short options are matched with their case and as whole words: "-v" is not "-V", and "-hV"
  // is not the two joined.
  EXPECT_FALSE(console::is_option_form({"-v"}));
  EXPECT_FALSE(console::is_option_form({"-hV"}));
  EXPECT_FALSE(console::is_option_form({"/--", "AB"}));
}

// Output that cannot be written is an error, whatever the option wrote.
TEST_F(CheckTest, an_option_whose_output_cannot_be_written_fails_with_a_message) {
  ScratchFolder folder;
  folder.write("KEYS/key.ab", key_file({{48, "8O"}}));
  folder.write("col-parm.ABC", user_file({{1, "ABC"}}));
  // One line for each kind of output: help, version, findings, and a report from each program.
  const std::vector<std::string> option_lines[] = {
      {"--help"}, {"-V"}, {"--check", "AB"}, {"--report", "AB"}, {"--report", "ABC"}};
  for (const std::vector<std::string>& arguments : option_lines) {
    // Only the last line ends in "ABC", the user file's code; the others run as the installer.
    const console::CommandLineProgram& program =
        arguments.back() == "ABC" ? user_setup_program : installer_program;
    // The Linux device /dev/full opens normally but refuses data with ENOSPC. Because stdio
    // buffers, a short text may fail only when it is flushed.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    char* err_bytes = nullptr;
    std::size_t err_size = 0;
    std::FILE* err = open_memstream(&err_bytes, &err_size);
    // The message is expected in err although full is closed only afterwards, so run_option_form
    // has to flush its output and look at the result before it returns.
    const int status = console::run_option_form(arguments, program, full, err);
    std::fclose(full);
    std::fclose(err);
    const std::string message(err_bytes, err_size);
    std::free(err_bytes);
    // The write failure outranks the option's own result: --help would otherwise give 0, and this
    // --check would give 1 for its finding.
    EXPECT_EQ(status, 2) << arguments[0];
    // The end of the message is the system's own text for ENOSPC, so it tells the operator the
    // cause and not just that writing failed.
    EXPECT_EQ(message, std::string(program.name) +
                           ": cannot write to standard output: No space left on device\n")
        << arguments[0];
  }
}

}  // namespace
