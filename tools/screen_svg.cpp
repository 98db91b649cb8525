// Renders video memory as SVG text, a row at a time.
#include "tools/screen_svg.h"

#include <string>

#include "platform/pc/cp437.h"

namespace pictures {

namespace {

// Baseline of the text within its cell: the font's descent stays inside it.
constexpr int text_baseline = 14;
constexpr int font_size = 15;
// The cursor's start and end lines count eighths of a cell, which append_cursor() scales to the
// cell's height.
constexpr int cursor_scan_lines = 8;

// Bit 7 is a bright background, as the terminal shows it.
std::string_view foreground_of(std::uint8_t attr) {
  // The low four bits are the text colour: 0x1F gives entry 15, white, on background entry 1,
  // blue.
  return pc_colours[attr & 0x0F];
}
std::string_view background_of(std::uint8_t attr) {
  return pc_colours[attr >> 4];
}

// Quotes are left as they are, because the escaped text goes only between tags and never into an
// attribute value.
void append_escaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      platform::append_utf8(out, glyph);
  }
}

// The no-break space counts too, since code page 437 has it as character 0xFF and it leaves no
// mark.
bool is_blank(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

// Draws the cells from first up to but not including end, which must all share the attribute of
// first. Cells 10 to 14 of row 2 (first 10, end 15) give a rectangle at x 90, y 36, 45 wide, with
// the text's baseline at y 50.
void append_run(std::string& out, const platform::VideoMemory& video, int row, int first, int end) {
  const std::uint8_t attr = video.at(row, first).attr;
  const int x = first * cell_width;
  const int y = row * cell_height;
  const int width = (end - first) * cell_width;
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(cell_height) + "\" fill=\"" +
         std::string(background_of(attr)) + "\"/>\n";
  std::string glyphs;
  bool blank = true;
  for (int column = first; column < end; ++column) {
    const char32_t glyph = platform::cp437_to_unicode[video.at(row, column).ch];
    blank = blank && is_blank(glyph);
    append_escaped(glyphs, glyph);
  }
  // The rectangle is already written, so a blank run still shows its background colour.
  if (blank) return;
  // textLength holds every glyph to its cell whatever the font's advance.
  out += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + text_baseline) +
         "\" textLength=\"" + std::to_string(width) +
         "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + std::string(foreground_of(attr)) + "\">" +
         glyphs + "</text>\n";
}

void append_cursor(std::string& out, const platform::VideoMemory& video) {
  const platform::Cursor& cursor = video.cursor;
  // The range checks also protect the read of the cell under the cursor below. A start line past
  // the end line draws nothing.
  if (!cursor.visible || cursor.row < 0 || cursor.row >= platform::screen_rows ||
      cursor.column < 0 || cursor.column >= platform::screen_columns ||
      cursor.start_line > cursor.end_line) {
    return;
  }
  const int top = cursor.row * cell_height + cursor.start_line * cell_height / cursor_scan_lines;
  const int bottom =
      cursor.row * cell_height + (cursor.end_line + 1) * cell_height / cursor_scan_lines;
  out += "<rect class=\"cursor\" x=\"" + std::to_string(cursor.column * cell_width) + "\" y=\"" +
         std::to_string(top) + "\" width=\"" + std::to_string(cell_width) + "\" height=\"" +
         std::to_string(bottom - top) + "\" fill=\"" +
         std::string(foreground_of(video.at(cursor.row, cursor.column).attr)) + "\"/>\n";
}

}  // namespace

std::string render_screen_svg(const platform::VideoMemory& video, std::string_view title) {
  const std::string width = std::to_string(platform::screen_columns * cell_width);
  const std::string height = std::to_string(platform::screen_rows * cell_height);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
                    height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, "
                    "monospace\" font-size=\"" +
                    std::to_string(font_size) +
                    "\" shape-rendering=\"crispEdges\" "
                    "xml:space=\"preserve\">\n<title>";
  // Each byte is taken as one code point; the cast keeps a negative char from widening into a huge
  // value.
  for (const char c : title) append_escaped(out, static_cast<unsigned char>(c));
  out += "</title>\n<style>text { white-space: pre; }</style>\n";
  for (int row = 0; row < platform::screen_rows; ++row) {
    int first = 0;
    // Goes one step past the last column so that the row's final run is written too. With a single
    // change of attribute at column 30, the runs are 0 to 30 and 30 to the end of the row.
    for (int column = 1; column <= platform::screen_columns; ++column) {
      // The end of the row is tested first, so the cell past the last column is never read.
      if (column == platform::screen_columns ||
          video.at(row, column).attr != video.at(row, first).attr) {
        append_run(out, video, row, first, column);
        first = column;
      }
    }
  }
  // SVG paints later elements over earlier ones, so the cursor has to come after the rows.
  append_cursor(out, video);
  out += "</svg>\n";
  return out;
}

}  // namespace pictures
