// The key-file line map: which line of keys\key.<AA> holds which value.
#pragma once

namespace installer {

// A save writes exactly these lines; line n is slot n of the field value table.
inline constexpr int key_file_line_count = 283;

// The office details and page layout (screen 1).
inline constexpr int user_name_line = 1;
// Address lines k = 1 to 4.
constexpr int address_line(int k) {
  return 1 + k;
}
inline constexpr int document_exchange_line = 6;
inline constexpr int document_exchange_rest_line = 7;
inline constexpr int telephone_line = 8;
inline constexpr int facsimile_line = 9;
inline constexpr int land_charges_key_line = 10;
inline constexpr int vat_number_line = 11;
// Miscellaneous lines k = 1 and 2.
constexpr int miscellaneous_line(int k) {
  return 11 + k;
}
inline constexpr int program_path_line = 14;
inline constexpr int database_path_line = 15;
inline constexpr int lines_per_page_line = 16;
inline constexpr int page_feed_code_line = 17;

// The user table (screens 2 and 3). Users 1 to 10 have three consecutive lines
// and their grade apart, after the user reference variable; users 11 to 38 have
// four consecutive lines each.
inline constexpr int user_count = 38;
inline constexpr int user_reference_variable_line = 161;

struct UserLines {
  int reference_code;
  int signature_block_name;
  int ask_for_name;
  int grade;
};

constexpr UserLines user_lines(int user) {
  if (user <= 10) return {3 * user + 15, 3 * user + 16, 3 * user + 17, 161 + user};
  return {4 * user + 128, 4 * user + 129, 4 * user + 130, 4 * user + 131};
}

// Page width and printer control sequences (screen 4).
inline constexpr int characters_per_line_line = 48;
inline constexpr int printer_sequence_count = 17;
// Printer sequence k = 1 to 17, referred to as "\PC01" to "\PC17".
constexpr int printer_sequence_line(int k) {
  return 48 + k;
}

// Message-line display variables and diary variables (screen 5).
inline constexpr int display_variable_count = 4;
constexpr int display_variable_line(int k) {
  return 65 + k;
}
inline constexpr int diary_variable_count = 6;
constexpr int diary_variable_line(int k) {
  return 69 + k;
}

// Letter options and time-recording parameters (screen 6).
inline constexpr int keep_letters_line = 78;
inline constexpr int keep_correspondence_line = 79;
inline constexpr int file_variable_count = 5;
constexpr int file_variable_line(int k) {
  return 79 + k;
}
inline constexpr int time_descriptor_count = 5;
// Descriptor for time k = 1 to 5, also the label of grade-table row k - 1.
constexpr int time_descriptor_line(int k) {
  return 84 + k;
}

// The grade table and options of screen 7. Rows lie six lines apart and hold
// five grades, so the sixth line of each row is shown on no screen.
inline constexpr int grade_row_count = 8;
inline constexpr int grade_column_count = 5;  // grades A to E
constexpr int grade_cell_line(int row, int column) {
  return 90 + 6 * row + column;
}
inline constexpr int permanent_type_variable_line = 137;
inline constexpr int initial_screen_line = 138;
inline constexpr int use_file_database_line = 160;

// Soft menu functions 1 to 10 (screen 8).
inline constexpr int soft_menu_function_count = 10;
constexpr int soft_menu_command_line(int n) {
  return 2 * n + 137;
}
constexpr int soft_menu_description_line(int n) {
  return 2 * n + 138;
}

}  // namespace installer
