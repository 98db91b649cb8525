// The user setup's screen builders, a table row per fixed entry and a loop for
// the applications, and its form loop.
#include "usersetup/screens.h"

#include <span>
#include <string>
#include <string_view>

#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/user_file_description.h"
#include "platform/pc/keys.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

namespace usersetup {

namespace {

constexpr int entry_style = 10;
constexpr int initials_style = 9;
constexpr int legend_style = -1;  // a heading drawn in the field colours

using console::EntryRow;

// An entry of screen 1, whose entries are their own value slots.
constexpr EntryRow own_slot(int entry, std::string_view label, int column, int row, int width,
                            int editing_type = console::edit_any, int style = entry_style) {
  return {entry, entry, label, column, row, width, editing_type, "", style};
}

// Each "%c" of the colour table's labels stands for the vertical line that
// parts the legend from the table.
constexpr EntryRow screen_1_rows[] = {
    own_slot(1, "User Initials :", 5, 3, 3, edit_initials, initials_style),
    own_slot(2, "User Name :", 37, 3, 32),
    own_slot(3, "Password      :", 5, 4, 8),
    own_slot(4, "Supervisor:", 37, 4, 1),
    own_slot(5, " Application Name                        Short Name    Data Mtr    First Menu  ",
             1, 5, 0),
    own_slot(41, "0 = BLACK     9 = LIGHT BLUE     %c           BackGround     Text", 5, 14, 0,
             console::edit_any, legend_style),
    own_slot(42, "1 = BLUE     10 = LIGHT GREEN    %cGeneral          ", 5, 15, 2),
    own_slot(43, "", 65, 15, 2),
    own_slot(44, "2 = GREEN    11 = LIGHT CYAN     %cTopLine          ", 5, 16, 2),
    own_slot(45, "", 65, 16, 2),
    own_slot(46, "3 = CYAN     12 = LIGHT RED      %cY/N Message      ", 5, 17, 2),
    own_slot(47, "", 65, 17, 2),
    own_slot(48, "4 = RED      13 = LIGHT MAGENTA  %cGen Message      ", 5, 18, 2),
    own_slot(49, "", 65, 18, 2),
    own_slot(50, "5 = MAGENTA  14 = YELLOW         %cBounce Bar       ", 5, 19, 2),
    own_slot(51, "", 65, 19, 2),
    own_slot(52, "6 = BROWN    15 = BRIGHT WHITE   %cBase Line        ", 5, 20, 2),
    own_slot(53, "", 65, 20, 2),
    own_slot(54, "7 = WHITE                        %c", 5, 21, 0, console::edit_any, legend_style),
    own_slot(55, "8 = GREY                         %c", 5, 22, 0, console::edit_any, legend_style),
};

// The five entries of an application row, from entry 5a + 1 on row 5 + a.
struct ApplicationColumn {
  int column;
  int width;
};
constexpr ApplicationColumn application_columns[] = {
    {2, 35},   // name, after its label "a :"
    {42, 10},  // short name
    {56, 2},   // first data-matter field
    {61, 2},   // second data-matter field
    {68, 12},  // first menu
};

struct Screen2Row {
  std::string_view label;
  int width;
  std::string_view help;
};

constexpr Screen2Row screen_2_rows[] = {
    {"Word Processor Type:", 1, "Enter WP Type: 0 = Custom, 1 = WordPerfect(tm), 2 = WordStar(tm)"},
    {"Word Processor Name:", 35, "Enter Word Processor Dos Name (eg.:WP.exe)"},
    {"Matter Backup Time :", 5, "Enter Matter Backup Time"},
    {"Memory File Path   :", 35,
     "Enter Full Dos Path Descriptions For Swaping Memory To Disk: eg. c:\\;d:;"},
    {"Time Records' Enter      Flag:", 1, "Enter N To Prevent Entering Of Time Records By User"},
    {"Time Records' Update     Flag:", 1, "Enter N To Prevent Updating Of Time Records By User"},
    {"Time Records' Statistics Flag:", 1,
     "Enter N To Prevent Using Time Records' Statistics By User"},
    {"Printer START Report Codes:", 40,
     "Please Enter Printer START Report Mode Initialiazation Codes"},
    {"Printer END   Report Codes:", 40,
     "Please Enter Printer END   Report Mode Initialiazation Codes"},
};

constexpr int screen_2_first_slot = 56;

// Screen 2's entries stand in groups parted by empty rows: two, two, three,
// then the printer codes after two more empty rows.
constexpr int screen_2_row(int entry) {
  const int gap = entry <= 2 ? 0 : entry <= 4 ? 1 : entry <= 7 ? 2 : 4;
  return entry + 3 + gap;
}

std::string with_vertical_line(std::string_view format) {
  std::string label(format);
  const std::size_t mark = label.find("%c");
  if (mark != std::string::npos)
    label.replace(mark, 2, 1, static_cast<char>(console::vertical_line));
  return label;
}

// Any key but Esc and Tab leaving the initials field with a text chooses that user.
bool chooses_user(console::KeyCode key, const std::string& buffer) {
  return key != platform::key_esc && key != platform::key_tab && !buffer.empty() &&
         console::form_state.edit_type == edit_initials;
}

}  // namespace

void build_user_screen_1() {
  for (const EntryRow& r : screen_1_rows) {
    console::set_entry(r.entry, with_vertical_line(r.label), r.help, r.column, r.row, r.width,
                       r.editing_type, r.value_index, r.style);
  }
  for (int a = 1; a <= console::application_count; ++a) {
    for (int k = 0; k < static_cast<int>(std::size(application_columns)); ++k) {
      const int entry = 5 * a + 1 + k;
      const std::string label = k == 0 ? std::to_string(a) + " :" : std::string();
      console::set_entry(entry, label, "", application_columns[k].column, 5 + a,
                         application_columns[k].width, console::edit_any, entry, entry_style);
    }
  }
  console::form_state.entry_count = 56;
}

void build_user_screen_2() {
  for (int entry = 1; entry <= static_cast<int>(std::size(screen_2_rows)); ++entry) {
    const Screen2Row& r = screen_2_rows[entry - 1];
    console::set_entry(entry, r.label, r.help, 3, screen_2_row(entry), r.width, console::edit_any,
                       screen_2_first_slot + entry - 1, entry_style);
  }
  console::form_state.entry_count = 10;
}

const std::array<console::ScreenBuilder, 2> user_screen_builders = {build_user_screen_1,
                                                                    build_user_screen_2};

console::KeyCode run_user_form(int screen) {
  console::build_and_show_screen(screen);
  std::string buffer;
  if (const std::optional<console::KeyCode> end = console::start_fields(buffer)) return *end;
  for (;;) {
    if (console::form_state.edit_type == edit_initials) {
      console::use_inverse_general_colours();
    } else {
      console::use_general_colours();
    }
    const console::KeyCode key = console::edit_current_field(buffer);
    if (chooses_user(key, buffer)) {
      user_setup_state.user_code = buffer;
      console::editor_state.current_user_code = buffer;
      // No keeps the operator in the initials field with the text kept.
      if (!load_user_file() && !console::ask_yes_no("Is This A New User?   Y/N")) continue;
      console::clear_work_area();
      console::show_all_fields();
    }
    if (const std::optional<console::KeyCode> end = console::act_on_key(key, buffer)) return *end;
  }
}

}  // namespace usersetup
