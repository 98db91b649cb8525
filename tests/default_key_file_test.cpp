// The contents of a newly created key file.
#include "installer/default_key_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "installer/key_file.h"
#include "tests/support.h"

namespace {

TEST(DefaultKeyFile, holds_the_drives_page_layout_and_display_variables_and_no_more) {
  const std::map<int, std::string> filled = {
      {14, "\\VEK\\"}, {15, "\\VEK\\data\\"}, {16, "65"},  {17, "12"},  {48, "80"},
      {66, "001"},     {67, "002"},           {68, "003"}, {69, "004"},
  };
  const std::vector<std::string> lines =
      test_support::split_lines(console::new_file_bytes(installer::key_file_description), "\r\n");
  const int count = installer::key_file_description.new_file_line_count;
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
  for (int line = 1; line <= count; ++line) {
    const auto found = filled.find(line);
    EXPECT_EQ(lines[line - 1], found == filled.end() ? "" : found->second) << "line " << line;
  }
}

}  // namespace
