// The installer's screen builders: a table row per fixed entry, loops for the repeated ones.
#include "installer/screens.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "console/editor.h"
#include "installer/line_map.h"

namespace installer {

namespace {

using console::edit_any;
using console::edit_numeric;
using console::edit_yes_no;
using console::EntryRow;

// Marks the two switches beside the grade table; the installer's form reads no styles.
constexpr int switch_style = 1;

constexpr EntryRow heading(std::string_view label, int column, int row) {
  return {0, label, column, row, 0, edit_any, ""};
}

void add_heading(std::string_view label, int column, int row) {
  console::add_entry(label, "", column, row, 0, edit_any, 0);
}

// A text with a number in it, as "%d" prints it.
std::string numbered(std::string_view before, int number, std::string_view after = {}) {
  std::string text(before);
  text += std::to_string(number);
  text += after;
  return text;
}

constexpr EntryRow screen_1_rows[] = {
    {user_name_line, "User  Name         :", 1, 4, 40, edit_any,
     "Please Enter  Full  User  Name - \\SO01 "},
    {address_line(1), "Address Line 1     :", 1, 5, 30, edit_any,
     "Please Enter Your First Address Line - \\SO02 "},
    {address_line(2), "Address Line 2     :", 1, 6, 30, edit_any,
     "Please Enter Your Second Address Line - \\SO03 "},
    {address_line(3), "Address Line 3     :", 1, 7, 30, edit_any,
     "Please Enter Your Third Address Line - \\SO04 "},
    {address_line(4), "Address Line 4     :", 1, 8, 30, edit_any,
     "Please Enter Your Forth Address Line - \\SO05 "},
    {document_exchange_line, "Document Exchange  :", 1, 10, 15, edit_any,
     "Please Enter The Document Exchange Code - \\SO06 "},
    {document_exchange_rest_line, ":", 40, 10, 30, edit_any,
     "Please Enter The Rest of the Document Exchange Code - \\SO07 "},
    {telephone_line, "Telephone Number   :", 1, 12, 20, edit_any,
     "Please Enter Your Telephone Number Here - \\SO08 "},
    {facsimile_line, "Facsimile Number   :", 1, 13, 20, edit_any,
     "Please Enter Your FAX Number Here - \\SO09 "},
    {land_charges_key_line, "Key Number         :", 1, 15, 20, edit_any,
     "Enter Your Key Number For Land Charges \\SO10"},
    {vat_number_line, "VAT No             :", 1, 16, 20, edit_any,
     "Please Enter Your VAT Number Here - \\SO11 "},
    {miscellaneous_line(1), "Misc   1:", 1, 18, 70, edit_any,
     "Please Enter Miscelaneous Line Text #1 Here - \\SO12 "},
    {miscellaneous_line(2), "Misc   2:", 1, 19, 70, edit_any,
     "Please Enter Miscelaneous Line Text #2 Here - \\SO13  "},
    {program_path_line, "Drive To Use For Programs  :", 1, 21, 35, edit_any,
     "Enter Drive Letter A-Z Or/Plus A Path"},
    {database_path_line, "Drive To Use For DataBase  :", 1, 22, 35, edit_any,
     "Enter Drive Letter A-Z Or/Plus A Path"},
    {lines_per_page_line, "Lines Per Page             :", 1, 23, 2, edit_any,
     "Please Enter The Number Of Lines Per Document Page"},
    {page_feed_code_line, "Page Feed Code:", 60, 23, 2, edit_any,
     "Please Enter The ASCII code for the Page Feed Character in Use"},
    heading("Screen #1 of 8", 1, 2),
};

constexpr std::string_view user_table_heading =
    "#  Ref Code         Sign Block Name           Ask For Name            Grade ";

constexpr EntryRow screen_2_rows[] = {
    heading(user_table_heading, 1, 4),
    heading("Screen #2 of 8", 1, 2),
    {user_reference_variable_line, "User Reference Variable:", 1, 3, 3, edit_any,
     "Please, Enter The Variable Number In Use For User Reference"},
};

// Entry 3 stays a heading so that screens 2 and 3 have their entries at the same places.
constexpr EntryRow screen_3_rows[] = {
    heading(user_table_heading, 1, 4),
    heading("Screen #3 of 8", 1, 2),
    heading("", 1, 3),
};

// Two screens of 19 make up the 38 users of the line map. The rows run from 5 to 23, below the
// table heading on row 4.
constexpr int users_per_screen = 19;

// Rows of users first_user onwards, one screen row and four entries each.
void set_user_rows(int first_user) {
  for (int m = 1; m <= users_per_screen; ++m) {
    const int user = first_user + m - 1;
    const int row = m + 4;
    const UserLines lines = user_lines(user);
    char number[16];
    std::snprintf(number, sizeof number, "%02d> ", user);
    console::add_entry(number, numbered("Enter The Reference Code For User #", user), 1, row, 10,
                       edit_any, lines.reference_code);
    console::add_entry(" :", numbered("Enter The Signature Block Name  For User #", user), 16, row,
                       25, edit_any, lines.signature_block_name);
    console::add_entry(" :", numbered("Enter The Ask For Name of User #", user), 43, row, 25,
                       edit_any, lines.ask_for_name);
    console::add_entry(" :", numbered("Enter The Grade of User #", user), 72, row, 1, edit_any,
                       lines.grade);
  }
}

constexpr EntryRow screen_4_rows[] = {
    {characters_per_line_line, "Def Chars Per Line:", 1, 4, 2, edit_numeric,
     "Please Enter The Default Number of Characters Per Line In Document "},
    {printer_sequence_line(1), "Set Up            :", 1, 5, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Setup  = \\PC01"},
    {printer_sequence_line(2), "Reset             :", 1, 6, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Reset =   \\PC02"},
    {printer_sequence_line(3), "Bold ON           :", 1, 7, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Bold On =   \\PC03"},
    {printer_sequence_line(4), "Bold OFF          :", 1, 8, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Bold OFF =   \\PC04"},
    {printer_sequence_line(5), "----- ON          :", 1, 9, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer ----- ON =   \\PC05"},
    {printer_sequence_line(6), "----- OFF         :", 1, 10, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer ----- OFF =   \\PC06"},
    {printer_sequence_line(7), "===== LINE        :", 1, 11, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer ======= Line  =   \\PC07"},
    {printer_sequence_line(8), "----- LINE        :", 1, 12, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer ------- Line  =   \\PC08"},
    {printer_sequence_line(9), "Upright           :", 1, 13, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Upright  =   \\PC09"},
    {printer_sequence_line(10), "Italic            :", 1, 14, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Italic  =   \\PC10"},
    {printer_sequence_line(11), "10 Pitch          :", 1, 15, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer 10 PITCH  =   \\PC11"},
    {printer_sequence_line(12), "12 Pitch          :", 1, 16, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer 12 PITCH  =   \\PC12"},
    {printer_sequence_line(13), "16 66             :", 1, 17, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer 16 66  =   \\PC13"},
    {printer_sequence_line(14), "1 COPY            :", 1, 18, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer 1 COPY  =   \\PC14"},
    {printer_sequence_line(15), "2 COPIES          :", 1, 19, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer 2 COPIES  =   \\PC15"},
    {printer_sequence_line(16), "8 INCH            :", 1, 20, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer 8 INCH  =   \\PC16"},
    {printer_sequence_line(17), "132 Col Mode      :", 1, 21, 60, edit_numeric,
     "Please Enter ASCII Esc Sequence For Printer Code 1  =   \\PC17"},
    heading("Screen #4 of 8", 1, 2),
};

constexpr EntryRow screen_5_rows[] = {
    {display_variable_line(1), "Bottom  Left     Line   Display  Variable  1    :", 17, 5, 3,
     edit_numeric, "Enter The Variable Number Which Will Be Displayed On The Bot Left Msg Line"},
    {display_variable_line(2), "Middle  Bottom   Line   Display  Variable  2    :", 17, 7, 3,
     edit_numeric, "Enter The Variable Number Which Will Be Displayed On The Bot Middle Msg Line"},
    {display_variable_line(3), "Bottom  Right    Line   Display  Variable  3    :", 17, 9, 3,
     edit_numeric, "Enter The Variable Number Which Will Be Displayed On The  Bot Right Msg Line"},
    {display_variable_line(4), "Top     Left     Line   Display  Variable  4    :", 17, 11, 3,
     edit_numeric, "Enter The Variable Number Which Will Be Displayed On The Top Left  Msg Line"},
    heading("Diary Variables", 17, 14),
};

constexpr EntryRow screen_6_rows[] = {
    {keep_letters_line, "Keep Letters On Disk                   [Y/N]:", 17, 5, 1, edit_yes_no,
     "Enter Y if You Want Your Letters To Be Kept On Disk"},
    {keep_correspondence_line, "Keep Correspondence File [Y/N]:", 17, 7, 1, edit_yes_no,
     "Enter Y if You Want To Store All Documents Sent"},
    heading(" TIME RECORDING MODULE PARAMETERS", 17, 9),
    heading("Screen #6 of 8", 1, 2),
};

// Code 16 is the right-pointing triangle of the PC character set.
constexpr std::string_view grade_heading =
    " Grade   \x10                A           B         C           D           E    ";

// Rows 5 to 7 of the grade table; rows 0 to 4 are labelled by the time descriptors.
constexpr std::string_view fixed_grade_row_labels[] = {
    "Standard     Letter  ",
    "Standard Phone Call  ",
    "Mileage              ",
};

constexpr EntryRow screen_7_rows[] = {
    {permanent_type_variable_line, "Permanent Type Var:", 1, 21, 3, edit_numeric,
     "Enter Permanent Type Var"},
    {initial_screen_line, "Initial Screen      :", 40, 20, 1, edit_yes_no,
     "Start Application With The Initial Screen (Y)es/(N)o", switch_style},
    {use_file_database_line, "Use File DataBase :", 40, 21, 1, edit_any,
     "Please Enter N To Switch Off File DataBase", switch_style},
    heading("Screen #7 of 8", 1, 2),
};

constexpr EntryRow screen_8_rows[] = {
    heading("Soft    Menu    Functions", 29, 3),
    heading("<ALT F*> Functions List", 30, 5),
    heading("<ALT F*>           COMMAND                           DESCRIPTION       ", 1, 9),
};

}  // namespace

void build_install_screen_1() {
  console::begin_screen();
  console::add_entries(screen_1_rows);
}

void build_install_screen_2() {
  console::begin_screen();
  console::add_entries(screen_2_rows);
  set_user_rows(1);
}

void build_install_screen_3() {
  console::begin_screen();
  console::add_entries(screen_3_rows);
  set_user_rows(users_per_screen + 1);
}

void build_install_screen_4() {
  console::begin_screen();
  console::add_entries(screen_4_rows);
}

void build_install_screen_5() {
  console::begin_screen();
  console::add_entries(screen_5_rows);
  for (int k = 1; k <= diary_variable_count; ++k) {
    console::add_entry(numbered("Diary Variable ", k, ":"),
                       numbered("Enter The Variable Number For Diary Variable ", k), 17, 15 + k, 3,
                       edit_numeric, diary_variable_line(k));
  }
  add_heading("Screen #5 of 8", 1, 2);
}

void build_install_screen_6() {
  console::begin_screen();
  console::add_entries(screen_6_rows);
  for (int k = 1; k <= file_variable_count; ++k) {
    console::add_entry(numbered("File  Variable ", k, ":"),
                       numbered("Enter The File Variable Number ", k, " "), 17, 10 + k, 3,
                       edit_numeric, file_variable_line(k));
  }
  for (int k = 1; k <= time_descriptor_count; ++k) {
    console::add_entry(numbered("Descriptor for Time ", k, ":"),
                       numbered("Enter  Descriptor For Time ", k, " "), 17, 15 + k, 30, edit_any,
                       time_descriptor_line(k));
  }
}

// The row labels are taken from the descriptors as they are now, so a
// descriptor edited on screen 6 shows here the next time this screen is built.
void build_install_screen_7() {
  console::begin_screen();
  add_heading(grade_heading, 1, 5);
  for (int r = 0; r < grade_row_count; ++r) {
    const std::string_view label = r < time_descriptor_count
                                       ? console::value_text(time_descriptor_line(r + 1))
                                       : fixed_grade_row_labels[r - time_descriptor_count];
    add_heading(label, 1, r + 7);
    for (int c = 0; c < grade_column_count; ++c) {
      console::add_entry("", "", 24 + 11 * c, r + 7, 10, edit_numeric, grade_cell_line(r, c));
    }
  }
  console::add_entries(screen_7_rows);
}

void build_install_screen_8() {
  console::begin_screen();
  console::add_entries(screen_8_rows);
  for (int n = 1; n <= soft_menu_function_count; ++n) {
    const int row = n + 10;
    add_heading(std::to_string(n), 1, row);
    // Function 10's number fills columns 1 and 2; the form draws its command
    // label's blank under the number's second digit.
    console::add_entry(" :", "", 2, row, 37, edit_any, soft_menu_command_line(n));
    console::add_entry(" :", "", 41, row, 38, edit_any, soft_menu_description_line(n));
  }
  add_heading("Screen #8 of 8", 1, 2);
}

// The array's size is fixed by install_screen_count, so a list with too few builders would still
// compile and leave the last element without one. A new screen needs both changed together.
const std::array<console::ScreenBuilder, install_screen_count> install_screen_builders = {
    build_install_screen_1, build_install_screen_2, build_install_screen_3, build_install_screen_4,
    build_install_screen_5, build_install_screen_6, build_install_screen_7, build_install_screen_8,
};

}  // namespace installer
