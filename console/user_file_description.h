// The user file col-parm.<UUU> as both programs see it: its description
// (which line holds which value slot and colour-table entry), and the
// reading of its colours.
#pragma once

#include <array>
#include <string_view>

#include "console/data_file.h"
#include "console/messages.h"

namespace console {

inline constexpr int user_file_line_count = 60;    // a saved file has exactly these
inline constexpr int user_file_colour_lines = 42;  // the installer reads no further
// A user has seven applications, each with five lines of the file and a row of screen 1.
inline constexpr int application_count = 7;

// Lines 1 to 60 at their own index; index 0 is unused.
using UserFileMap = std::array<DataFileLine, user_file_line_count + 1>;

namespace user_file_lines {

struct FixedLine {
  int line;
  int slot;
  int colour_entry;
};

// Every line outside the application groups. The colour lines follow the
// colour table's order, which is not the screen's: within a screen row the
// file has BackGround before Text for some elements and after it for others.
inline constexpr FixedLine fixed_lines[] = {
    {1, 1, 0},   {2, 42, 1},  {3, 43, 2},  {4, 45, 3},  {5, 44, 4},   {6, 48, 5},   {7, 46, 6},
    {8, 47, 7},  {9, 2, 0},   {38, 49, 8}, {39, 51, 9}, {40, 50, 10}, {41, 53, 11}, {42, 52, 12},
    {43, 3, 0},  {44, 4, 0},  {52, 56, 0}, {53, 57, 0}, {54, 58, 0},  {55, 59, 0},  {56, 60, 0},
    {57, 61, 0}, {58, 62, 0}, {59, 63, 0}, {60, 64, 0},
};

constexpr UserFileMap make_map() {
  UserFileMap map{};
  for (const FixedLine& fixed : fixed_lines) map[fixed.line] = {fixed.slot, fixed.colour_entry};
  // Application a has four lines from 10 + 4(a - 1) and its second data-matter
  // field after the supervisor flag; on screen its five entries start at 5a + 1.
  for (int a = 1; a <= application_count; ++a) {
    const int first_line = 10 + 4 * (a - 1);
    map[first_line] = {5 * a + 1, 0};      // name
    map[first_line + 1] = {5 * a + 2, 0};  // short name
    map[first_line + 2] = {5 * a + 3, 0};  // first data-matter field
    map[first_line + 3] = {5 * a + 5, 0};  // first menu
    map[44 + a] = {5 * a + 4, 0};          // second data-matter field
  }
  return map;
}

}  // namespace user_file_lines

inline constexpr UserFileMap user_file_map = user_file_lines::make_map();

// The file is the user setup's, written whole; the installer reads its colours.
inline constexpr DataFileDescription user_file_description = {
    .name = "user file",
    .dos_name_prefix = "col-parm.",
    .lines = user_file_map,
    .created_lines = user_file_line_count,
    .line_end = "\n",
    // A new user file holds a password: only its owner may read it.
    .new_file_mode = 0600,
    .changed_question = "User File Has Changed Since It Was Read - Overwrite Y/N",
    .failed_message = "The User File Could Not Be Written... Please Hit Any Key",
};

// For a colour line, stores the line's number in its colour-table entry.
void take_colour_line(int line, std::string_view text);

}  // namespace console
