// The contents of a newly created key file.
#include "installer/default_key_file.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "installer/line_map.h"

namespace {

TEST(DefaultKeyFile, holds_the_drives_page_layout_and_display_variables_and_no_more) {
  const std::pair<int, std::string_view> filled[] = {
      {14, "\\VEK\\"}, {15, "\\VEK\\data\\"}, {16, "65"},  {17, "12"},  {48, "80"},
      {66, "001"},     {67, "002"},           {68, "003"}, {69, "004"},
  };
  for (int line = 1; line <= installer::key_file_line_count; ++line) {
    std::string_view expected;
    for (const auto& [filled_line, text] : filled) {
      if (filled_line == line) expected = text;
    }
    EXPECT_EQ(installer::default_key_file_line(line), expected) << "line " << line;
  }
}

}  // namespace
