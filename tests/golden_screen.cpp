// Rendering, comparing and recording golden screens.
#include "tests/golden_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/pc/headless_backend.h"

namespace test_support {

namespace {

// A final newline adds no empty line, and empty text gives an empty list.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that can't be opened gives the same empty string as an empty file, so expect_screen
// treats both as a missing golden screen. Binary mode keeps the bytes as stored for an exact
// comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace

std::string render_screen(const platform::VideoMemory& video) {
  std::ostringstream out;
  const platform::Cursor& cursor = video.cursor;
  // The cursor is held counting from 0 and printed counting from 1.
  out << "# 80x25 cursor=" << cursor.row + 1 << ',' << cursor.column + 1 << ' '
      << (cursor.visible ? "visible" : "hidden") << " shape=" << cursor.start_line << '-'
      << cursor.end_line << '\n';
  for (int row = 1; row <= platform::screen_rows; ++row) {
    out << '|' << platform::screen_row_text(video, row) << "|\n";
  }
  // Attributes as letters in order of first appearance, so that a reader
  // sees the colour regions at a glance.
  std::map<int, char> letters;
  std::string legend;
  for (const platform::Cell& cell : video.cells) {
    if (letters.count(cell.attr)) continue;
    // The letter is taken before the insertion below makes the map larger. If 07 appears first and
    // 1E second, the legend reads " a=07 b=1E".
    const char letter = static_cast<char>('a' + letters.size());
    letters[cell.attr] = letter;
    char entry[16];
    std::snprintf(entry, sizeof entry, " %c=%02X", letter, cell.attr);
    legend += entry;
  }
  out << "= attributes" << legend << '\n';
  // Cells are addressed from 0 here, while screen_row_text above counts rows from 1.
  for (int row = 0; row < platform::screen_rows; ++row) {
    out << '|';
    for (int column = 0; column < platform::screen_columns; ++column) {
      out << letters[video.at(row, column).attr];
    }
    out << "|\n";
  }
  return out.str();
}

void expect_screen(const platform::VideoMemory& video, const std::string& name) {
  const std::filesystem::path golden =
      std::filesystem::path(TEST_SOURCE_DIR) / "golden" / (name + ".screen");
  const std::filesystem::path failed =
      std::filesystem::path(TEST_BINARY_DIR) / "failed" / (name + ".screen");
  const std::string actual = render_screen(video);
  const std::string expected = read_file(golden);
  if (actual == expected) {
    // A match clears away the screen left by an earlier failing run; it is no error if there is
    // none.
    std::filesystem::remove(failed);
    return;
  }
  std::filesystem::create_directories(failed.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // failure message points to it.
  std::ofstream(failed, std::ios::binary) << actual;
  if (expected.empty()) {
    // This failure doesn't stop the calling test, so later checks in it still run.
    ADD_FAILURE() << "no golden screen " << golden << "; the actual screen is in " << failed;
    return;
  }
  const std::vector<std::string> want = split_lines(expected);
  const std::vector<std::string> got = split_lines(actual);
  std::ostringstream report;
  int shown = 0;
  // Running to the longer of the two lists also reports rows that only one side has. The report
  // stops after six differing rows.
  for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 6; ++i) {
    const std::string a = i < want.size() ? want[i] : "<missing>";
    const std::string b = i < got.size() ? got[i] : "<missing>";
    if (a == b) continue;
    // The index follows the layout of render_screen: 0 is the header, 1 to 25 are text rows, 26 is
    // the legend and 27 onwards are attribute rows. Index 30 is therefore attribute row 4.
    if (i == 0) {
      report << "header";
    } else if (i <= 25) {
      report << "text row " << i;
    } else if (i == 26) {
      report << "attribute legend";
    } else {
      report << "attribute row " << i - 26;
    }
    report << "\n  expected " << a << "\n  actual   " << b << '\n';
    ++shown;
  }
  ADD_FAILURE() << "screen " << name << " differs from " << golden << "; actual in " << failed
                << '\n'
                << report.str();
}

}  // namespace test_support
