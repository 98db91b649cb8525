// The user file col-parm.<UUU> as both programs see it: the lines that have a
// name of their own, and its description.
#pragma once

#include "console/data_file.h"

namespace console {

// A user has seven applications, each with five lines of the file and a row of screen 1.
inline constexpr int application_count = 7;

namespace user_file_lines {

inline constexpr int initials = 1;
inline constexpr int user_name = 9;
inline constexpr int password = 43;
inline constexpr int supervisor = 44;
// The second screen's nine lines, from the word processor type on.
inline constexpr int first_screen_2_line = 52;

struct ApplicationLines {
  int name;
  int short_name;
  int first_data_matter;
  int second_data_matter;
  int first_menu;
};

// Application a has four lines from 10 + 4(a - 1), and its second data-matter
// field after the supervisor flag.
constexpr ApplicationLines application_lines(int a) {
  const int first = 10 + 4 * (a - 1);
  return {first, first + 1, first + 2, 44 + a, first + 3};
}

// The colour lines in the colour table's order, which is not the screen's:
// within a screen row the file has BackGround before Text for some elements
// and after it for others.
inline constexpr ColourLine colour_lines[] = {
    {2, 1}, {3, 2},  {4, 3},  {5, 4},   {6, 5},   {7, 6},
    {8, 7}, {38, 8}, {39, 9}, {40, 10}, {41, 11}, {42, 12},
};

// The six regions of the colour table, from its top row: each row's
// BackGround field, then its Text field.
inline constexpr ColourRegion colour_regions[] = {
    {"General", 2, 3},      {"TopLine", 5, 4},      {"Y/N Message", 7, 8},
    {"Gen Message", 6, 38}, {"Bounce Bar", 40, 39}, {"Base Line", 42, 41},
};

// Lines 1 to 44 always come in; of the two groups after them, each ends with
// the read that met the end of the file.
inline constexpr ReadGroup read_groups[] = {{1, 44, false}, {45, 51, true}, {52, 60, true}};

}  // namespace user_file_lines

// The file is the user setup's, written whole; the installer reads its colours.
inline constexpr DataFileDescription user_file_description = {
    .name = "user file",
    .dos_name_prefix = "col-parm.",
    .line_count = 60,
    .read_groups = user_file_lines::read_groups,
    .colour_lines = user_file_lines::colour_lines,
    .colour_regions = user_file_lines::colour_regions,
    .secret_line = user_file_lines::password,
    .line_end = "\n",
    // A new user file holds a password: only its owner may read it (and, in
    // an office folder shared by its group, that group, which edits it).
    .new_file_mode = 0600,
    .changed_question = "User File Has Changed Since It Was Read - Overwrite Y/N",
    .failed_message = "The User File Could Not Be Written... Please Hit Any Key",
};

// What the installer reads of a user file: the colour table, from lines up to
// the last colour line; lines past the end of a short file give colour 0.
void take_user_colours(std::string_view bytes);

}  // namespace console
