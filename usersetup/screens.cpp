// The user setup's screen builders, a table row per fixed entry and a loop for
// the applications, and its form loop.
#include "usersetup/screens.h"

#include <algorithm>
#include <iterator>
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
namespace lines = console::user_file_lines;

// A field of screen 1, showing the line of the user file it names.
constexpr EntryRow field(int line, std::string_view label, int column, int row, int width,
                         int editing_type = console::edit_any, int style = entry_style) {
  return {line, label, column, row, width, editing_type, "", style};
}

constexpr EntryRow heading(std::string_view label, int column, int row, int style = entry_style) {
  return {0, label, column, row, 0, console::edit_any, "", style};
}

constexpr EntryRow screen_1_rows[] = {
    field(lines::initials, "User Initials :", 5, 3, 3, edit_initials, initials_style),
    field(lines::user_name, "User Name :", 37, 3, 32),
    field(lines::password, "Password      :", 5, 4, 8),
    field(lines::supervisor, "Supervisor:", 37, 4, 1),
    heading(" Application Name                        Short Name    Data Mtr    First Menu  ", 1,
            5),
};

// Each "%c" of the colour table's labels stands for the vertical line that
// parts the legend from the table. A region's row holds its name and its
// BackGround field, then its Text field, whichever line of the file holds it.
constexpr EntryRow colour_table_heading = heading(
    "0 = BLACK     9 = LIGHT BLUE     %c           BackGround     Text", 5, 14, legend_style);
constexpr int colour_table_first_row = 15;
constexpr std::string_view colour_legend[] = {
    "1 = BLUE     10 = LIGHT GREEN    %c", "2 = GREEN    11 = LIGHT CYAN     %c",
    "3 = CYAN     12 = LIGHT RED      %c", "4 = RED      13 = LIGHT MAGENTA  %c",
    "5 = MAGENTA  14 = YELLOW         %c", "6 = BROWN    15 = BRIGHT WHITE   %c",
};
static_assert(std::size(colour_legend) == std::size(lines::colour_regions));
constexpr std::size_t region_name_width = 17;  // up to the BackGround field
static_assert(std::all_of(std::begin(lines::colour_regions), std::end(lines::colour_regions),
                          [](const console::ColourRegion& region) {
                            return region.name.size() <= region_name_width;
                          }));
constexpr EntryRow colour_table_footer[] = {
    heading("7 = WHITE                        %c", 5, 21, legend_style),
    heading("8 = GREY                         %c", 5, 22, legend_style),
};

// The five fields of application a's row, on row 5 + a.
struct ApplicationColumn {
  int column;
  int width;
  int lines::ApplicationLines::*line;
};
constexpr ApplicationColumn application_columns[] = {
    {2, 35, &lines::ApplicationLines::name},  // after its label "a :"
    {42, 10, &lines::ApplicationLines::short_name},
    {56, 2, &lines::ApplicationLines::first_data_matter},
    {61, 2, &lines::ApplicationLines::second_data_matter},
    {68, 12, &lines::ApplicationLines::first_menu},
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

void add_rows(std::span<const EntryRow> rows) {
  for (const EntryRow& r : rows) {
    console::add_entry(with_vertical_line(r.label), r.help, r.column, r.row, r.width,
                       r.editing_type, r.value_index, r.style);
  }
}

void add_colour_table() {
  add_rows({&colour_table_heading, 1});
  int row = colour_table_first_row;
  for (std::size_t n = 0; n < std::size(lines::colour_regions); ++n, ++row) {
    const console::ColourRegion& region = lines::colour_regions[n];
    std::string label = with_vertical_line(colour_legend[n]);
    label += region.name;
    label.resize(label.size() + region_name_width - region.name.size(), ' ');
    console::add_entry(label, "", 5, row, 2, console::edit_any, region.background_line,
                       entry_style);
    console::add_entry("", "", 65, row, 2, console::edit_any, region.text_line, entry_style);
  }
  add_rows(colour_table_footer);
}

}  // namespace

void build_user_screen_1() {
  console::begin_screen();
  add_rows(screen_1_rows);
  for (int a = 1; a <= console::application_count; ++a) {
    const lines::ApplicationLines application = lines::application_lines(a);
    for (const ApplicationColumn& column : application_columns) {
      const std::string label =
          &column == application_columns ? std::to_string(a) + " :" : std::string();
      console::add_entry(label, "", column.column, 5 + a, column.width, console::edit_any,
                         application.*column.line, entry_style);
    }
  }
  add_colour_table();
}

void build_user_screen_2() {
  console::begin_screen();
  for (int entry = 1; entry <= static_cast<int>(std::size(screen_2_rows)); ++entry) {
    const Screen2Row& r = screen_2_rows[entry - 1];
    console::add_entry(r.label, r.help, 3, screen_2_row(entry), r.width, console::edit_any,
                       lines::first_screen_2_line + entry - 1, entry_style);
  }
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
      const platform::FileRead read = load_user_file();
      // A file that is there but cannot be read is no new user: the operator
      // is told why. That, or No to the question, keeps the operator in the
      // initials field with the text kept.
      if (!read && read.problem != platform::ReadProblem::missing) {
        console::report_error(console::ErrorCode::user_file,
                              console::read_problem_text(console::user_file_description,
                                                         user_setup_state.user_code, read));
        continue;
      }
      if (!read && !console::ask_yes_no("Is This A New User?   Y/N")) continue;
      console::clear_work_area();
      console::show_all_fields();
    }
    if (const std::optional<console::KeyCode> end = console::act_on_key(key, buffer)) return *end;
  }
}

}  // namespace usersetup
