// The contents of a newly created key file.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// A newly created key file is shorter than a saved one: the lines after it
// read as empty and the first save writes them out.
inline constexpr int default_key_file_line_count = 79;

// Line n of the default key file; empty for the lines it leaves empty.
std::string_view default_key_file_line(int line);

// The bytes of a new key file.
std::string default_key_file();

}  // namespace installer
