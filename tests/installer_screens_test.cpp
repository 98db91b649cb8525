// Tests of the installer's screen builders and of the key-file line map they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/editor.h"
#include "console/form.h"
#include "console/text.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "installer/line_map.h"
#include "installer/screens.h"

namespace {

using console::form_state;

// The builders and the form functions work on one global form_state, so the fixture clears it on
// both sides of a test. Without that, a value stored by one test, such as a time descriptor, could
// turn up in the labels another test reads.
class InstallScreens : public testing::Test {
 protected:
  void SetUp() override { console::reset_form(); }
  void TearDown() override { console::reset_form(); }
};

// Entry 0 is included in these counts, so the last entry drawn is one less: screen 1 has 19 and
// ends at entry 18, its "Screen #1 of 8" line. Loops over a screen therefore run while entry <
// entry_count.
constexpr int entry_counts[] = {19, 80, 80, 20, 13, 15, 54, 35};

// Screens are numbered from 1 but the builder array from 0, and the number is not checked, so
// callers keep to 1 through install_screen_count. A build writes over form_state, so whatever a
// test needs from one screen must be read or copied before the next is built.
void build_screen(int screen) {
  installer::install_screen_builders[screen - 1]();
}

// The result is a view that does not own its characters, so callers use it before they build
// another screen.
std::string_view label_of(int entry) {
  return console::slot_text(form_state.fields[entry].label);
}
std::string_view help_of(int entry) {
  return console::slot_text(form_state.fields[entry].help);
}

// Leaves every entry as a different screen might have, so that an entry a
// builder forgets to write shows up.
void fill_entries_with_leftovers() {
  form_state.entry_count = 0;
  for (int entry = 0; entry < console::descriptor_count; ++entry) {
    console::add_entry("left over", "left over", 99, 99, 99, 9, 999, -1);
  }
  form_state.fields[0] = form_state.fields[1];
  form_state.entry_count = 0;
}

// (screen, entry) editing a key-file line; (0, 0) for a line no screen shows.
using Owner = std::pair<int, int>;
using LineOwners = std::array<Owner, installer::key_file_description.line_count + 1>;

// Key-file lines first_line, first_line + line_step, ... up to last_line are
// edited by entries first_entry, first_entry + entry_step, ... of one screen.
struct LineRun {
  int first_line;
  int last_line;
  // Must be above zero, or the loop that expands the runs would not end.
  int line_step;
  int screen;
  int first_entry;
  int entry_step;
};

constexpr LineRun expected_runs[] = {
    {1, 17, 1, 1, 1, 1},      // office details, drives and page layout
    {18, 45, 3, 2, 4, 4},     // reference codes of users 1 to 10
    {19, 46, 3, 2, 5, 4},     // their signature block names
    {20, 47, 3, 2, 6, 4},     // their ask-for names
    {48, 65, 1, 4, 1, 1},     // characters per line, printer sequences
    {66, 69, 1, 5, 1, 1},     // display variables
    {70, 75, 1, 5, 6, 1},     // diary variables
    {78, 79, 1, 6, 1, 1},     // letter options
    {80, 84, 1, 6, 5, 1},     // file variables
    {85, 89, 1, 6, 10, 1},    // descriptors for time
    {90, 94, 1, 7, 3, 1},     // grade table row 0, grades A to E
    {96, 100, 1, 7, 9, 1},    // row 1
    {102, 106, 1, 7, 15, 1},  // row 2
    {108, 112, 1, 7, 21, 1},  // row 3
    {114, 118, 1, 7, 27, 1},  // row 4
    {120, 124, 1, 7, 33, 1},  // row 5
    {126, 130, 1, 7, 39, 1},  // row 6
    {132, 136, 1, 7, 45, 1},  // row 7
    {137, 138, 1, 7, 50, 1},  // permanent type variable, initial screen
    {139, 157, 2, 8, 5, 3},   // soft menu commands
    {140, 158, 2, 8, 6, 3},   // soft menu descriptions
    {160, 160, 1, 7, 52, 1},  // use file database
    {161, 161, 1, 2, 3, 1},   // user reference variable
    {162, 171, 1, 2, 7, 4},   // grades of users 1 to 10
    {172, 207, 1, 2, 44, 1},  // users 11 to 19, four lines each
    {208, 283, 1, 3, 4, 1},   // users 20 to 38, four lines each
};

constexpr int unshown_lines[] = {76, 77, 95, 101, 107, 113, 119, 125, 131, 159};

// Expands the runs into one owner for each line. A line no run reaches keeps the pair (0, 0),
// which cannot be mistaken for an owner because screens and runs start at 1.
LineOwners expected_line_owners() {
  LineOwners owners{};
  for (const LineRun& run : expected_runs) {
    int entry = run.first_entry;
    for (int line = run.first_line; line <= run.last_line; line += run.line_step) {
      // Checked before the write, as a later run would replace the earlier owner unnoticed. An
      // ASSERT cannot be used here: it returns without a value, and this function returns one.
      EXPECT_EQ(owners[line], Owner{}) << "line " << line << " is in two runs of the test data";
      owners[line] = {run.screen, entry};
      entry += run.entry_step;
    }
  }
  return owners;
}

LineOwners actual_line_owners() {
  LineOwners owners{};
  for (int screen = 1; screen <= installer::install_screen_count; ++screen) {
    build_screen(screen);
    for (int entry = 1; entry < form_state.entry_count; ++entry) {
      const int line = form_state.fields[entry].value_index;
      if (line == 0) continue;
      if (line < 0 || line > installer::key_file_description.line_count) {
        ADD_FAILURE() << "screen " << screen << " entry " << entry << " edits line " << line;
        continue;
      }
      EXPECT_EQ(owners[line], Owner{}) << "line " << line << " is edited twice, again by screen "
                                       << screen << " entry " << entry;
      owners[line] = {screen, entry};
    }
  }
  return owners;
}

TEST_F(InstallScreens, every_key_file_line_has_its_one_entry) {
  const LineOwners expected = expected_line_owners();
  for (int line : unshown_lines) EXPECT_EQ(expected[line], Owner{}) << "line " << line;
  int unshown = 0;
  for (int line = 1; line <= installer::key_file_description.line_count; ++line) {
    if (expected[line] == Owner{}) ++unshown;
  }
  ASSERT_EQ(unshown, static_cast<int>(std::size(unshown_lines))) << "test data leaves a gap";

  const LineOwners actual = actual_line_owners();
  for (int line = 1; line <= installer::key_file_description.line_count; ++line) {
    EXPECT_EQ(actual[line], expected[line]) << "key-file line " << line;
  }
}

// Starts from leftovers with a non-zero width in entry 0, so a builder that skips that entry
// fails. Field walks begin at entry 0, which must stay a heading.
TEST_F(InstallScreens, builders_set_the_entry_count_and_keep_entry_zero_a_heading) {
  for (int screen = 1; screen <= installer::install_screen_count; ++screen) {
    fill_entries_with_leftovers();
    build_screen(screen);
    EXPECT_EQ(form_state.entry_count, entry_counts[screen - 1]) << "screen " << screen;
    EXPECT_EQ(form_state.fields[0].width, 0) << "screen " << screen;
  }
}

// Every entry drawn is rewritten, fits the work area and overlaps no other.
TEST_F(InstallScreens, entries_are_written_in_full_and_do_not_overlap) {
  for (int screen = 1; screen <= installer::install_screen_count; ++screen) {
    fill_entries_with_leftovers();
    build_screen(screen);
    // Holds the entry drawn at each row and column, with 0 for a free place. The sizes allow
    // indexing from 1, as the screen coordinates do, and the grid starts empty for each screen.
    std::array<std::array<int, 81>, 26> owner{};
    for (int entry = 1; entry < form_state.entry_count; ++entry) {
      const console::FieldDescriptor& field = form_state.fields[entry];
      SCOPED_TRACE("screen " + std::to_string(screen) + " entry " + std::to_string(entry));
      EXPECT_NE(label_of(entry), "left over");
      EXPECT_NE(field.style, -1);
      // A width and a key-file line go together: a field has both, a heading neither.
      EXPECT_EQ(field.width == 0, field.value_index == 0);
      if (field.width == 0) {
        EXPECT_EQ(help_of(entry), "");
      }
      // Last column taken by label and value together. Entry 5 of screen 8 starts at 2 with a
      // label of 2 and a width of 37, so it ends at 40, and entry 6 may start at 41. An empty
      // heading ends one column before its start and so claims nothing.
      const int end = field.column + static_cast<int>(label_of(entry).size()) + field.width - 1;
      // These four bounds are ASSERTs because row and column index the grid below; a leftover 99
      // would reach outside it.
      ASSERT_GE(field.row, 2);
      ASSERT_LE(field.row, 23);
      ASSERT_GE(field.column, 1);
      ASSERT_LE(end, 80);
      // A label's leading blanks may lie under another entry's character.
      const std::string_view label = label_of(entry);
      // For a label that is empty or all blanks the search returns npos, and the minimum turns
      // that into the label's length.
      const int blanks = static_cast<int>(std::min(label.find_first_not_of(' '), label.size()));
      for (int column = field.column; column <= end; ++column) {
        // A leading blank gives way to an entry already there, but claims the place when it is
        // free. The allowance therefore covers blanks over an entry with a lower number; a later
        // entry's character on an earlier blank still counts as an overlap.
        if (column < field.column + blanks && owner[field.row][column] != 0) continue;
        EXPECT_EQ(owner[field.row][column], 0)
            << "column " << column << " already holds entry " << owner[field.row][column];
        owner[field.row][column] = entry;
      }
    }
  }
}

// Headings are checked too, so they need style 4 just as the fields do.
TEST_F(InstallScreens, style_is_four_except_the_two_switches_of_screen_seven) {
  for (int screen = 1; screen <= installer::install_screen_count; ++screen) {
    build_screen(screen);
    for (int entry = 1; entry < form_state.entry_count; ++entry) {
      const bool switch_entry = screen == 7 && (entry == 51 || entry == 52);
      EXPECT_EQ(form_state.fields[entry].style, switch_entry ? 1 : 4)
          << "screen " << screen << " entry " << entry;
    }
  }
}

struct FieldPlace {
  int screen;
  int entry;
  std::string_view label;
  int column;
  int row;
  // Where the value starts, directly after the label: the ":" of screen 1 entry 7 stands at column
  // 40, so its value starts at 41. It repeats what label and column imply, so a label typed with a
  // wrong number of blanks shows up.
  int value_column;
  int width;
};

// A sample, chiefly the first and last entries of repeated groups, where a wrong start or step
// would show. On screen 2, user n has the reference code in entry 4n and row n + 4: user 9 is
// entry 36 in row 13.
constexpr FieldPlace field_places[] = {
    {1, 1, "User  Name         :", 1, 4, 21, 40},
    {1, 6, "Document Exchange  :", 1, 10, 21, 15},
    {1, 7, ":", 40, 10, 41, 30},
    {1, 12, "Misc   1:", 1, 18, 10, 70},
    {1, 16, "Lines Per Page             :", 1, 23, 29, 2},
    {1, 17, "Page Feed Code:", 60, 23, 75, 2},
    {2, 3, "User Reference Variable:", 1, 3, 25, 3},
    {2, 4, "01> ", 1, 5, 5, 10},
    {2, 5, " :", 16, 5, 18, 25},
    {2, 6, " :", 43, 5, 45, 25},
    {2, 7, " :", 72, 5, 74, 1},
    {2, 36, "09> ", 1, 13, 5, 10},
    {2, 40, "10> ", 1, 14, 5, 10},
    {2, 79, " :", 72, 23, 74, 1},
    {3, 4, "20> ", 1, 5, 5, 10},
    {3, 76, "38> ", 1, 23, 5, 10},
    {4, 1, "Def Chars Per Line:", 1, 4, 20, 2},
    {4, 18, "132 Col Mode      :", 1, 21, 20, 60},
    {5, 1, "Bottom  Left     Line   Display  Variable  1    :", 17, 5, 66, 3},
    {5, 4, "Top     Left     Line   Display  Variable  4    :", 17, 11, 66, 3},
    {5, 6, "Diary Variable 1:", 17, 16, 34, 3},
    {5, 11, "Diary Variable 6:", 17, 21, 34, 3},
    {6, 1, "Keep Letters On Disk                   [Y/N]:", 17, 5, 62, 1},
    {6, 2, "Keep Correspondence File [Y/N]:", 17, 7, 48, 1},
    {6, 5, "File  Variable 1:", 17, 11, 34, 3},
    {6, 9, "File  Variable 5:", 17, 15, 34, 3},
    {6, 10, "Descriptor for Time 1:", 17, 16, 39, 30},
    {6, 14, "Descriptor for Time 5:", 17, 20, 39, 30},
    {7, 3, "", 24, 7, 24, 10},
    {7, 7, "", 68, 7, 68, 10},
    {7, 47, "", 46, 14, 46, 10},
    {7, 50, "Permanent Type Var:", 1, 21, 20, 3},
    {7, 51, "Initial Screen      :", 40, 20, 61, 1},
    {7, 52, "Use File DataBase :", 40, 21, 59, 1},
    {8, 5, " :", 2, 11, 4, 37},
    {8, 6, " :", 41, 11, 43, 38},
    {8, 29, " :", 2, 19, 4, 37},
    {8, 32, " :", 2, 20, 4, 37},
    {8, 33, " :", 41, 20, 43, 38},
};

// Builds the screen anew for each line of the table, so the table may be in any order.
TEST_F(InstallScreens, fields_have_their_label_place_and_value_column) {
  for (const FieldPlace& place : field_places) {
    SCOPED_TRACE("screen " + std::to_string(place.screen) + " entry " +
                 std::to_string(place.entry));
    build_screen(place.screen);
    const console::FieldDescriptor& field = form_state.fields[place.entry];
    EXPECT_EQ(label_of(place.entry), place.label);
    EXPECT_EQ(field.column, place.column);
    EXPECT_EQ(field.row, place.row);
    EXPECT_EQ(field.column + static_cast<int>(label_of(place.entry).size()), place.value_column);
    EXPECT_EQ(field.width, place.width);
  }
}

struct HeadingPlace {
  int screen;
  int entry;
  std::string_view label;
  int column;
  int row;
};

// Labels are compared with their trailing blanks. On screen 7, entries 32, 38 and 44 are the fixed
// labels of grade rows 5 to 7; those of rows 0 to 4 come from the time descriptors and are tested
// separately.
constexpr HeadingPlace heading_places[] = {
    {1, 18, "Screen #1 of 8", 1, 2},
    {2, 1, "#  Ref Code         Sign Block Name           Ask For Name            Grade ", 1, 4},
    {2, 2, "Screen #2 of 8", 1, 2},
    {3, 1, "#  Ref Code         Sign Block Name           Ask For Name            Grade ", 1, 4},
    {3, 2, "Screen #3 of 8", 1, 2},
    {3, 3, "", 1, 3},
    {4, 19, "Screen #4 of 8", 1, 2},
    {5, 5, "Diary Variables", 17, 14},
    {5, 12, "Screen #5 of 8", 1, 2},
    {6, 3, " TIME RECORDING MODULE PARAMETERS", 17, 9},
    {6, 4, "Screen #6 of 8", 1, 2},
    {7, 32, "Standard     Letter  ", 1, 12},
    {7, 38, "Standard Phone Call  ", 1, 13},
    {7, 44, "Mileage              ", 1, 14},
    {7, 53, "Screen #7 of 8", 1, 2},
    {8, 1, "Soft    Menu    Functions", 29, 3},
    {8, 2, "<ALT F*> Functions List", 30, 5},
    {8, 3, "<ALT F*>           COMMAND                           DESCRIPTION       ", 1, 9},
    {8, 4, "1", 1, 11},
    {8, 28, "9", 1, 19},
    {8, 31, "10", 1, 20},
    {8, 34, "Screen #8 of 8", 1, 2},
};

TEST_F(InstallScreens, headings_have_their_label_and_place) {
  for (const HeadingPlace& place : heading_places) {
    SCOPED_TRACE("screen " + std::to_string(place.screen) + " entry " +
                 std::to_string(place.entry));
    build_screen(place.screen);
    const console::FieldDescriptor& field = form_state.fields[place.entry];
    EXPECT_EQ(label_of(place.entry), place.label);
    EXPECT_EQ(field.column, place.column);
    EXPECT_EQ(field.row, place.row);
    EXPECT_EQ(field.width, 0);
  }
}

TEST_F(InstallScreens, grade_heading_carries_the_pointer_and_the_grade_letters) {
  build_screen(7);
  const std::string_view heading = label_of(1);
  EXPECT_EQ(form_state.fields[1].column, 1);
  EXPECT_EQ(form_state.fields[1].row, 5);
  EXPECT_EQ(form_state.fields[1].width, 0);
  // An ASSERT, because the code below subtracts 10 from this unsigned size and writes at fixed
  // places. The 77 columns reach just to the end of the last grade cell, which starts at 68 and is
  // 10 wide.
  ASSERT_EQ(heading.size(), 77u);
  EXPECT_EQ(heading.substr(0, 10), " Grade   \x10");
  const std::pair<int, char> letters[] = {{27, 'A'}, {39, 'B'}, {49, 'C'}, {61, 'D'}, {73, 'E'}};
  std::string expected(heading.size() - 10, ' ');
  // The heading starts at column 1 and its first 10 characters are already checked, so column 27
  // is index 16 of the remainder.
  for (const auto& [column, letter] : letters) expected[column - 11] = letter;
  EXPECT_EQ(heading.substr(10), expected);
}

struct HelpText {
  int screen;
  int entry;
  std::string_view help;
};

// Spelling and runs of blanks count as they stand. The numbers in the texts follow the entry: on
// screen 4, entry 8 names \PC07, one less than the entry. On screen 2, entry 41 is 4 * 10 + 1, the
// second field of user 10; on screen 3 the user is 19 higher, so entry 7 belongs to user 20. An
// empty text is valid for a field, as on screens 7 and 8.
constexpr HelpText help_texts[] = {
    {1, 1, "Please Enter  Full  User  Name - \\SO01 "},
    {1, 7, "Please Enter The Rest of the Document Exchange Code - \\SO07 "},
    {1, 10, "Enter Your Key Number For Land Charges \\SO10"},
    {1, 13, "Please Enter Miscelaneous Line Text #2 Here - \\SO13  "},
    {1, 17, "Please Enter The ASCII code for the Page Feed Character in Use"},
    {2, 3, "Please, Enter The Variable Number In Use For User Reference"},
    {2, 4, "Enter The Reference Code For User #1"},
    {2, 41, "Enter The Signature Block Name  For User #10"},
    {2, 79, "Enter The Grade of User #19"},
    {3, 7, "Enter The Grade of User #20"},
    {3, 78, "Enter The Ask For Name of User #38"},
    {4, 1, "Please Enter The Default Number of Characters Per Line In Document "},
    {4, 2, "Please Enter ASCII Esc Sequence For Printer Setup  = \\PC01"},
    {4, 8, "Please Enter ASCII Esc Sequence For Printer ======= Line  =   \\PC07"},
    {4, 18, "Please Enter ASCII Esc Sequence For Printer Code 1  =   \\PC17"},
    {5, 3, "Enter The Variable Number Which Will Be Displayed On The  Bot Right Msg Line"},
    {5, 8, "Enter The Variable Number For Diary Variable 3"},
    {6, 7, "Enter The File Variable Number 3 "},
    {6, 12, "Enter  Descriptor For Time 3 "},
    {7, 3, ""},
    {7, 51, "Start Application With The Initial Screen (Y)es/(N)o"},
    {7, 52, "Please Enter N To Switch Off File DataBase"},
    {8, 5, ""},
    {8, 33, ""},
};

TEST_F(InstallScreens, help_texts_are_exact) {
  for (const HelpText& text : help_texts) {
    build_screen(text.screen);
    EXPECT_EQ(help_of(text.entry), text.help)
        << "screen " << text.screen << " entry " << text.entry;
  }
}

// Editing types of every field, as ranges of entries; headings inside a range are skipped.
struct TypeRange {
  int screen;
  int first_entry;
  int last_entry;
  int editing_type;
};

// The ranges of a screen may not overlap and must together take in all its fields. The range 3 to
// 50 of screen 7 runs across the row labels at 8, 14, ... 44, which have no width and are skipped.
constexpr TypeRange type_ranges[] = {
    {1, 1, 17, console::edit_any},     {2, 3, 79, console::edit_any},
    {3, 4, 79, console::edit_any},     {4, 1, 18, console::edit_numeric},
    {5, 1, 11, console::edit_numeric}, {6, 1, 2, console::edit_yes_no},
    {6, 5, 9, console::edit_numeric},  {6, 10, 14, console::edit_any},
    {7, 3, 50, console::edit_numeric}, {7, 51, 51, console::edit_yes_no},
    {7, 52, 52, console::edit_any},    {8, 5, 33, console::edit_any},
};

TEST_F(InstallScreens, fields_have_their_editing_type) {
  for (int screen = 1; screen <= installer::install_screen_count; ++screen) {
    build_screen(screen);
    for (int entry = 1; entry < form_state.entry_count; ++entry) {
      if (form_state.fields[entry].width == 0) continue;
      int ranges_found = 0;
      for (const TypeRange& range : type_ranges) {
        if (range.screen != screen || entry < range.first_entry || entry > range.last_entry) {
          continue;
        }
        ++ranges_found;
        EXPECT_EQ(form_state.fields[entry].editing_type, range.editing_type)
            << "screen " << screen << " entry " << entry;
      }
      // Zero means a field the table forgot, more than one means overlapping ranges; without this
      // count a forgotten field would pass unchecked.
      EXPECT_EQ(ranges_found, 1) << "screen " << screen << " entry " << entry;
    }
  }
}

TEST_F(InstallScreens, grade_row_labels_follow_the_time_descriptors) {
  const std::string_view descriptors[] = {"Partner", "Assistant Solicitor",
                                          "Legal Executive Trainee x", "", "Clerk"};
  for (int k = 1; k <= 5; ++k) console::set_value(84 + k, descriptors[k - 1]);
  build_screen(7);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(label_of(6 * r + 2), descriptors[r]) << "row " << r;
    EXPECT_EQ(form_state.fields[6 * r + 2].width, 0) << "row " << r;
    EXPECT_EQ(form_state.fields[6 * r + 2].row, r + 7) << "row " << r;
  }

  console::set_value(86, "Costs Draftsman");
  build_screen(7);
  EXPECT_EQ(label_of(8), "Costs Draftsman");
}

// Relies on the reset in SetUp having left the descriptor values empty. The empty labels must
// still be headings, so that the first field is entry 3 and not the label in entry 2.
TEST_F(InstallScreens, empty_descriptors_give_empty_grade_row_labels) {
  build_screen(7);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(label_of(6 * r + 2), "") << "row " << r;
  EXPECT_EQ(console::next_field(0, 1), 3);
}

// Collects the fields in the order the forward key would reach them, starting from heading 0. The
// end is recognised by next_field returning the entry it was given; if it wrapped round to the
// first field, this loop would not stop. The test for an empty walk comes first because back()
// needs an element.
std::vector<int> field_walk() {
  std::vector<int> walk;
  for (int entry = console::next_field(0, 1); walk.empty() || entry != walk.back();
       entry = console::next_field(entry, 1)) {
    walk.push_back(entry);
  }
  return walk;
}

// Cell c of row r is entry 6r + 3 + c, the sixth entry of each group being the next row's label:
// row 1, cell 2 is entry 11, and the last cell is 49.
TEST_F(InstallScreens, screen_seven_walks_the_cells_row_by_row_then_the_options) {
  build_screen(7);
  std::vector<int> expected;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 5; ++c) expected.push_back(6 * r + 3 + c);
  }
  expected.insert(expected.end(), {50, 51, 52});
  const std::vector<int> walk = field_walk();
  EXPECT_EQ(walk, expected);

  // The first 40 steps are the 8 rows of 5 cells. Pairs compare by row and then by column, so this
  // checks that entry order matches reading order on the screen; the options after them are left
  // out.
  for (std::size_t i = 1; i < 40; ++i) {
    const console::FieldDescriptor& before = form_state.fields[walk[i - 1]];
    const console::FieldDescriptor& after = form_state.fields[walk[i]];
    EXPECT_LT(std::pair(before.row, before.column), std::pair(after.row, after.column))
        << "cell entry " << walk[i];
  }
}

TEST_F(InstallScreens, first_field_of_each_screen) {
  // One more than the number of headings that open the screen, entry 0 aside: screen 8 has four,
  // so its first field is entry 5.
  constexpr int first_fields[] = {1, 3, 4, 1, 1, 1, 3, 5};
  for (int screen = 1; screen <= installer::install_screen_count; ++screen) {
    build_screen(screen);
    EXPECT_EQ(console::next_field(0, 1), first_fields[screen - 1]) << "screen " << screen;
  }
}

// Screen 3 follows screen 2 at the same places, so each of its entries must
// replace what screen 2 left, its empty heading 3 included.
TEST_F(InstallScreens, screen_three_rewrites_what_screen_two_left) {
  build_screen(2);
  // A copy, since building screen 3 overwrites the descriptors in form_state.
  const std::array<console::FieldDescriptor, console::descriptor_count> screen_2 =
      form_state.fields;
  build_screen(3);
  EXPECT_EQ(label_of(3), "");
  EXPECT_EQ(help_of(3), "");
  EXPECT_EQ(form_state.fields[3].width, 0);
  EXPECT_EQ(form_state.fields[3].value_index, 0);
  for (int entry = 4; entry < 80; ++entry) {
    const console::FieldDescriptor& field = form_state.fields[entry];
    SCOPED_TRACE("entry " + std::to_string(entry));
    EXPECT_EQ(field.column, screen_2[entry].column);
    EXPECT_EQ(field.row, screen_2[entry].row);
    EXPECT_EQ(field.width, screen_2[entry].width);
    EXPECT_NE(field.value_index, screen_2[entry].value_index);
    EXPECT_NE(help_of(entry), console::slot_text(screen_2[entry].help));
  }
}

// Here builders are indexed by screen number, unlike install_screen_builders, which starts at 0.
// The slots on either side, 0 and 9, must stay null, and a new screen has to be added to this
// list, to the count and to the tables above.
TEST_F(InstallScreens, the_installer_hands_over_builders_one_to_eight) {
  installer::reset_installer();
  const console::ScreenBuilder expected[] = {
      installer::build_install_screen_1, installer::build_install_screen_2,
      installer::build_install_screen_3, installer::build_install_screen_4,
      installer::build_install_screen_5, installer::build_install_screen_6,
      installer::build_install_screen_7, installer::build_install_screen_8,
  };
  EXPECT_EQ(form_state.builders[0], nullptr);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(form_state.builders[n], expected[n - 1]) << "screen " << n;
  EXPECT_EQ(form_state.builders[9], nullptr);
  EXPECT_EQ(form_state.screen_count, 8);
}

}  // namespace
