// The SVG pictures of the screen: runs of one attribute, the PC's colours and
// glyphs, and the cursor as the terminal shows it.
#include "tools/screen_svg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::VideoMemory;

// The lines of the picture that open with the tag (and, when given, its first attribute).
std::vector<std::string> elements(const std::string& svg, const std::string& tag) {
  std::vector<std::string> found;
  std::istringstream lines(svg);
  for (std::string line; std::getline(lines, line);) {
    // The tag must stand at the very start of the line, so an indented element, or a second one on
    // the same line, is not found. Asking for "rect" also matches a cursor rectangle, while "rect
    // class="cursor"" picks out the cursor alone.
    if (line.starts_with("<" + tag + " ")) found.push_back(line);
  }
  return found;
}

VideoMemory blank_screen() {
  VideoMemory video;
  // A visible cursor would add its own rectangle to the "rect" counts, so it is off unless a test
  // turns it on.
  video.cursor.visible = false;
  return video;
}

TEST(ScreenSvg, a_blank_screen_has_a_rectangle_a_row_and_no_text) {
  const std::string svg = pictures::render_screen_svg(blank_screen(), "blank");
  EXPECT_EQ(elements(svg, "rect").size(), 25u);
  EXPECT_TRUE(elements(svg, "text").empty());
  // A cell is 9 wide and 18 high: 80 columns give 720 and 25 rows give 450.
  EXPECT_NE(svg.find("width=\"720\" height=\"450\""), std::string::npos);
  EXPECT_NE(svg.find("<title>blank</title>"), std::string::npos);
}

TEST(ScreenSvg, each_run_of_one_attribute_is_one_text_in_its_colours) {
  VideoMemory video = blank_screen();
  // "A<B" in yellow on blue, then "&" in black on bright white (bit 7 set).
  const std::uint8_t row_text[] = {'A', '<', 'B'};
  // The high half of 0x1E is the background, 1 (blue), and the low half the text colour, 14
  // (yellow).
  for (int column = 0; column < 3; ++column) video.at(2, column) = {row_text[column], 0x1E};
  video.at(2, 3) = {'&', 0xF0};
  const std::vector<std::string> texts =
      elements(pictures::render_screen_svg(video, "runs"), "text");
  ASSERT_EQ(texts.size(), 2u);
  // Row index 2 starts at y = 36 and its text line lies 14 lower, at 50. The length counts cells,
  // not escaped characters: "A&lt;B" is three cells, 3 * 9 = 27.
  EXPECT_EQ(texts[0],
            "<text x=\"0\" y=\"50\" textLength=\"27\" lengthAdjust=\"spacingAndGlyphs\" "
            "fill=\"#FFFF55\">A&lt;B</text>");
  EXPECT_EQ(texts[1],
            "<text x=\"27\" y=\"50\" textLength=\"9\" lengthAdjust=\"spacingAndGlyphs\" "
            "fill=\"#000000\">&amp;</text>");
  const std::vector<std::string> rects =
      elements(pictures::render_screen_svg(video, "runs"), "rect");
  // Row 3 holds three runs: the two above and the blanks after them.
  ASSERT_EQ(rects.size(), 27u);
  // The two rows above take rects[0] and rects[1], and the 24 rows with one run plus these three
  // make 27. The last run covers the remaining 76 cells, 76 * 9 = 684.
  EXPECT_EQ(rects[2], "<rect x=\"0\" y=\"36\" width=\"27\" height=\"18\" fill=\"#0000AA\"/>");
  EXPECT_EQ(rects[3], "<rect x=\"27\" y=\"36\" width=\"9\" height=\"18\" fill=\"#FFFFFF\"/>");
  EXPECT_EQ(rects[4], "<rect x=\"36\" y=\"36\" width=\"684\" height=\"18\" fill=\"#000000\"/>");
}

TEST(ScreenSvg, bytes_show_as_code_page_437_glyphs) {
  struct GlyphCase {
    std::uint8_t byte;
    const char* glyph;
  };
  const GlyphCase cases[] = {
      {0xC9, "\u2554"}, {0xB3, "\u2502"}, {0x10, "\u25BA"}, {0x01, "\u263A"},
      {0x9C, "\u00A3"}, {0x7F, "\u2302"}, {'>', "&gt;"},
  };
  for (const GlyphCase& c : cases) {
    VideoMemory video = blank_screen();
    // Only the character changes, so the row stays one run and the glyph shares its text element
    // with the blanks after it.
    video.at(0, 0).ch = c.byte;
    const std::vector<std::string> texts =
        elements(pictures::render_screen_svg(video, "glyph"), "text");
    ASSERT_EQ(texts.size(), 1u) << int{c.byte};
    // The ">" that closes the opening tag pins the glyph to the first cell.
    EXPECT_NE(texts[0].find(std::string(">") + c.glyph + std::string(40, ' ')), std::string::npos)
        << int{c.byte};
  }
}

TEST(ScreenSvg, the_cursor_takes_its_scan_lines_and_the_cells_text_colour) {
  struct CursorCase {
    int start_line;
    int end_line;
    bool visible;
    const char* expected;  // empty for no cursor
  };
  const CursorCase cases[] = {
      {6, 7, true,
       "<rect class=\"cursor\" x=\"45\" y=\"85\" width=\"9\" height=\"5\" fill=\"#FFFF55\"/>"},
      {1, 5, true,
       "<rect class=\"cursor\" x=\"45\" y=\"74\" width=\"9\" height=\"11\" fill=\"#FFFF55\"/>"},
      {6, 7, false, ""},
  };
  for (const CursorCase& c : cases) {
    VideoMemory video = blank_screen();
    video.at(4, 5).attr = 0x1E;
    video.cursor = {4, 5, c.start_line, c.end_line, c.visible};
    const std::string svg = pictures::render_screen_svg(video, "cursor");
    const std::vector<std::string> cursors = elements(svg, "rect class=\"cursor\"");
    if (*c.expected == '\0') {
      EXPECT_TRUE(cursors.empty());
    } else {
      ASSERT_EQ(cursors.size(), 1u);
      EXPECT_EQ(cursors[0], c.expected);
    }
  }
}

}  // namespace
