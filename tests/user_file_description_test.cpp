// The user file's description: which line holds which value slot and colour entry.
#include "console/user_file_description.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// line -> slot -> colour entry, written out from the file layout.
struct MapRow {
  // Lines count from 1, and user_file_map is indexed with the same number. A colour entry of 0
  // marks a line that holds no colour.
  int line;
  int slot;
  int colour_entry;
};
constexpr MapRow expected_map[] = {
    {1, 1, 0},   {2, 42, 1},  {3, 43, 2},  {4, 45, 3},  {5, 44, 4},   {6, 48, 5},   {7, 46, 6},
    {8, 47, 7},  {9, 2, 0},   {10, 6, 0},  {11, 7, 0},  {12, 8, 0},   {13, 10, 0},  {14, 11, 0},
    {15, 12, 0}, {16, 13, 0}, {17, 15, 0}, {18, 16, 0}, {19, 17, 0},  {20, 18, 0},  {21, 20, 0},
    {22, 21, 0}, {23, 22, 0}, {24, 23, 0}, {25, 25, 0}, {26, 26, 0},  {27, 27, 0},  {28, 28, 0},
    {29, 30, 0}, {30, 31, 0}, {31, 32, 0}, {32, 33, 0}, {33, 35, 0},  {34, 36, 0},  {35, 37, 0},
    {36, 38, 0}, {37, 40, 0}, {38, 49, 8}, {39, 51, 9}, {40, 50, 10}, {41, 53, 11}, {42, 52, 12},
    {43, 3, 0},  {44, 4, 0},  {45, 9, 0},  {46, 14, 0}, {47, 19, 0},  {48, 24, 0},  {49, 29, 0},
    {50, 34, 0}, {51, 39, 0}, {52, 56, 0}, {53, 57, 0}, {54, 58, 0},  {55, 59, 0},  {56, 60, 0},
    {57, 61, 0}, {58, 62, 0}, {59, 63, 0}, {60, 64, 0},
};

TEST(UserFileMap, every_line_names_its_slot_and_colour_entry) {
  // Guards the table itself, since a row lost in editing would otherwise just leave its line
  // untested.
  ASSERT_EQ(std::size(expected_map), 60u);
  for (const MapRow& row : expected_map) {
    EXPECT_EQ(console::user_file_map[row.line].slot, row.slot) << "line " << row.line;
    EXPECT_EQ(console::user_file_map[row.line].colour_entry, row.colour_entry)
        << "line " << row.line;
  }
}

}  // namespace
