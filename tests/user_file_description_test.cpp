// The data files' descriptions: the user file's lines where the screens show
// them, and what every description must hold together.
#include "console/user_file_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "console/form.h"
#include "installer/key_file.h"
#include "tests/support.h"
#include "usersetup/screens.h"
#include "usersetup/user_setup.h"

namespace {

using test_support::HeadlessTest;

// line -> the screen, row and column of the one field that edits it, written
// out from the file layout.
struct Place {
  int line;
  int screen;
  int row;
  int column;
};
constexpr Place user_file_places[] = {
    {1, 1, 3, 5},    {2, 1, 15, 5},   {3, 1, 15, 65},  {4, 1, 16, 65},  {5, 1, 16, 5},
    {6, 1, 18, 5},   {7, 1, 17, 5},   {8, 1, 17, 65},  {9, 1, 3, 37},   {10, 1, 6, 2},
    {11, 1, 6, 42},  {12, 1, 6, 56},  {13, 1, 6, 68},  {14, 1, 7, 2},   {15, 1, 7, 42},
    {16, 1, 7, 56},  {17, 1, 7, 68},  {18, 1, 8, 2},   {19, 1, 8, 42},  {20, 1, 8, 56},
    {21, 1, 8, 68},  {22, 1, 9, 2},   {23, 1, 9, 42},  {24, 1, 9, 56},  {25, 1, 9, 68},
    {26, 1, 10, 2},  {27, 1, 10, 42}, {28, 1, 10, 56}, {29, 1, 10, 68}, {30, 1, 11, 2},
    {31, 1, 11, 42}, {32, 1, 11, 56}, {33, 1, 11, 68}, {34, 1, 12, 2},  {35, 1, 12, 42},
    {36, 1, 12, 56}, {37, 1, 12, 68}, {38, 1, 18, 65}, {39, 1, 19, 65}, {40, 1, 19, 5},
    {41, 1, 20, 65}, {42, 1, 20, 5},  {43, 1, 4, 5},   {44, 1, 4, 37},  {45, 1, 6, 61},
    {46, 1, 7, 61},  {47, 1, 8, 61},  {48, 1, 9, 61},  {49, 1, 10, 61}, {50, 1, 11, 61},
    {51, 1, 12, 61}, {52, 2, 4, 3},   {53, 2, 5, 3},   {54, 2, 7, 3},   {55, 2, 8, 3},
    {56, 2, 10, 3},  {57, 2, 11, 3},  {58, 2, 12, 3},  {59, 2, 15, 3},  {60, 2, 16, 3},
};

// line -> colour-table entry; every other line gives none.
constexpr console::ColourLine expected_colours[] = {
    {2, 1}, {3, 2},  {4, 3},  {5, 4},   {6, 5},   {7, 6},
    {8, 7}, {38, 8}, {39, 9}, {40, 10}, {41, 11}, {42, 12},
};

class UserFileLayout : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    usersetup::reset_user_setup();
  }
};

TEST_F(UserFileLayout, every_line_is_edited_by_one_field_at_its_place) {
  const console::DataFileDescription& file = console::user_file_description;
  ASSERT_EQ(std::size(user_file_places), static_cast<std::size_t>(file.line_count));
  std::vector<std::vector<Place>> found(static_cast<std::size_t>(file.line_count) + 1);
  for (int screen = 1; screen <= 2; ++screen) {
    usersetup::user_screen_builders[static_cast<std::size_t>(screen) - 1]();
    const console::FormState& form = console::form_state;
    for (int entry = 1; entry < form.entry_count; ++entry) {
      const console::FieldDescriptor& field = form.fields[entry];
      if (field.width == 0) continue;
      ASSERT_GE(field.value_index, 1) << "screen " << screen << ", entry " << entry;
      ASSERT_LE(field.value_index, file.line_count) << "screen " << screen << ", entry " << entry;
      found[field.value_index].push_back({field.value_index, screen, field.row, field.column});
    }
  }
  for (const Place& place : user_file_places) {
    ASSERT_EQ(found[place.line].size(), 1u) << "line " << place.line;
    const Place& got = found[place.line][0];
    EXPECT_EQ(got.screen, place.screen) << "line " << place.line;
    EXPECT_EQ(got.row, place.row) << "line " << place.line;
    EXPECT_EQ(got.column, place.column) << "line " << place.line;
  }
  for (int line = 1; line <= file.line_count; ++line) {
    int expected = 0;
    for (const console::ColourLine& colour : expected_colours) {
      if (colour.line == line) expected = colour.colour_entry;
    }
    EXPECT_EQ(console::colour_entry_of(file, line), expected) << "line " << line;
  }
}

class DataFileDescriptions : public ::testing::TestWithParam<const console::DataFileDescription*> {
};

// A load reads every saved line once, in order; what a description names
// lies within the saved lines, and an older file is shorter than a saved one.
TEST_P(DataFileDescriptions, hold_together) {
  const console::DataFileDescription& file = *GetParam();
  int next = 1;
  for (const console::ReadGroup& group : file.read_groups) {
    EXPECT_EQ(group.first_line, next) << file.name;
    EXPECT_GE(group.last_line, group.first_line) << file.name;
    next = group.last_line + 1;
  }
  EXPECT_EQ(next, file.line_count + 1) << file.name << ": the read groups end elsewhere";
  for (const console::ColourLine& colour : file.colour_lines) {
    EXPECT_GE(colour.line, 1) << file.name;
    EXPECT_LE(colour.line, file.line_count) << file.name;
  }
  for (const console::NewFileLine& line : file.new_file_lines) {
    EXPECT_GE(line.line, 1) << file.name;
    EXPECT_LE(line.line, file.new_file_line_count) << file.name;
  }
  EXPECT_LE(file.new_file_line_count, file.line_count) << file.name;
  for (const int older : file.older_line_counts) EXPECT_LT(older, file.line_count) << file.name;
  // The colour regions pair the colour lines: each in one region.
  std::vector<int> paired;
  for (const console::ColourRegion& region : file.colour_regions) {
    paired.push_back(region.background_line);
    paired.push_back(region.text_line);
  }
  std::vector<int> colour_lines;
  for (const console::ColourLine& colour : file.colour_lines) colour_lines.push_back(colour.line);
  std::sort(paired.begin(), paired.end());
  std::sort(colour_lines.begin(), colour_lines.end());
  EXPECT_EQ(paired, colour_lines) << file.name;
}

INSTANTIATE_TEST_SUITE_P(EachFile, DataFileDescriptions,
                         ::testing::Values(&installer::key_file_description,
                                           &console::user_file_description));

}  // namespace
