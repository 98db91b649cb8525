// The emulated PC's colour text screen: 80x25 cells of a code page 437 byte and
// an attribute byte, plus the cursor. A plain value that backends present.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

struct Cell {
  std::uint8_t ch = ' ';     // code page 437 byte
  std::uint8_t attr = 0x07;  // background << 4 | foreground; bit 7 blink or bright background
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Cursor {
  int row = 0;  // BIOS position, 0-based
  int column = 0;
  int start_line = 6;  // scan lines of the cursor shape: 6-7 underline, 1-5 tall block
  int end_line = 7;
  bool visible = true;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

struct VideoMemory {
  std::array<Cell, screen_rows * screen_columns> cells{};
  Cursor cursor;

  Cell& at(int row, int column) { return cells[row * screen_columns + column]; }
  const Cell& at(int row, int column) const { return cells[row * screen_columns + column]; }
  friend bool operator==(const VideoMemory&, const VideoMemory&) = default;
};

// Rows, columns and display pages of the BIOS video modes 0..16; -1 marks a mode
// without a value, 0 pages means page numbers are not checked against a count.
struct VideoModeInfo {
  int rows;
  int columns;
  int pages;
};

inline constexpr std::array<VideoModeInfo, 17> video_mode_table = {{
    {25, 40, 8},
    {25, 40, 8},
    {25, 80, 4},
    {25, 80, 4},
    {25, 40, 1},
    {25, 40, 1},
    {25, 80, 1},
    {25, 80, 1},
    {25, -1, 0},
    {25, 40, 0},
    {25, 80, 0},
    {-1, -1, -1},
    {-1, -1, -1},
    {25, 80, 8},
    {25, 80, 4},
    {25, 80, 1},
    {25, 80, 1},
}};

}  // namespace platform
