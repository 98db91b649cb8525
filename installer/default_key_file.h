// The contents of a newly created key file.
#pragma once

#include "console/data_file.h"
#include "installer/line_map.h"

namespace installer {

// A newly created key file is shorter than a saved one: the lines after it
// read as empty and the first save writes them out.
inline constexpr int default_key_file_line_count = 79;

// The lines of a new key file that are not empty.
inline constexpr console::NewFileLine default_key_file_lines[] = {
    {program_path_line, "\\VEK\\"},    {database_path_line, "\\VEK\\data\\"},
    {lines_per_page_line, "65"},       {page_feed_code_line, "12"},
    {characters_per_line_line, "80"},  {display_variable_line(1), "001"},
    {display_variable_line(2), "002"}, {display_variable_line(3), "003"},
    {display_variable_line(4), "004"},
};

}  // namespace installer
