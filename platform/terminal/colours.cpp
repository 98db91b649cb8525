// The sixteen PC colours on the terminal: the colour scheme, each attribute's
// style and pair, the default pair and the pairs handed to curses.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "platform/terminal/terminal.h"

namespace platform {

ColorScheme choose_color_scheme(int colors, int color_pairs) {
  // Pair 0 is the terminal's default colours, so pairs start at 1. Text in its
  // own background colour needs no pair (choose_cell_style draws a blank), so
  // sixteen colours need pairs 1 to 255 and eight colours pairs 1 to 63 or 64.
  if (colors >= 16 && color_pairs >= 256) return ColorScheme::sixteen;
  if (colors >= 8 && color_pairs >= 64) return ColorScheme::eight;
  return ColorScheme::monochrome;
}

bool no_color_requested(const char* no_color) {
  return no_color != nullptr && *no_color != '\0';
}

// Bit 7 of the attribute is taken as a bright background, as on a PC with
// blinking switched off: the user setup offers all sixteen colours for the
// backgrounds, and each then shows as the colour chosen.
CellStyle choose_cell_style(std::uint8_t attr, ColorScheme scheme, int color_pairs,
                            std::uint8_t work_attr) {
  const int foreground = attr & 0x0F;
  const int background = attr >> 4;
  CellStyle style;
  // Text in its own background colour is invisible on the PC too.
  style.blank = foreground == background;
  switch (scheme) {
    case ColorScheme::sixteen: {
      const int text = style.blank ? (background == 0 ? 7 : 0) : foreground;
      style.pair = 1 + text + 16 * background;
      break;
    }
    case ColorScheme::eight: {
      const int base_background = background & 7;
      int text = foreground & 7;
      style.bold = !style.blank && (foreground & 8) != 0;
      // With exactly 64 pairs the last one (white on white, made bright by bold or
      // by the background bit) does not exist; the cell then shows its background.
      if (style.blank || 1 + text + 8 * base_background >= color_pairs) {
        style.blank = true;
        style.bold = false;
        text = base_background == 0 ? 7 : 0;
      }
      style.pair = 1 + text + 8 * base_background;
      break;
    }
    case ColorScheme::monochrome: {
      // The work area is the terminal's own look. Reverse video is the work
      // area turned round, its background colour becoming the text's: so a
      // background of another colour is reverse, and text of a colour that
      // the look in use does not give it is bold.
      const int work_text = work_attr & 0x0F;
      const int work_background = work_attr >> 4;
      style.reverse = background != work_background;
      style.bold = !style.blank && foreground != (style.reverse ? work_background : work_text);
      break;
    }
  }
  return style;
}

CellStyles choose_cell_styles(ColorScheme scheme, int color_pairs, std::uint8_t work_attr) {
  CellStyles styles;
  for (std::size_t attr = 0; attr < styles.size(); ++attr) {
    styles[attr] =
        choose_cell_style(static_cast<std::uint8_t>(attr), scheme, color_pairs, work_attr);
  }
  return styles;
}

namespace {

// The index with the highest count; `current` stays unless that count is
// more than twice its own, since a change repaints the whole screen.
std::size_t choose_most_counted(std::span<const int> counts, std::size_t current) {
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most <= 2 * counts[current]) return current;
  return static_cast<std::size_t>(most - counts.begin());
}

}  // namespace

int choose_default_pair(const CellPairs& pairs, int current) {
  std::array<int, 257> cells{};
  for (const int pair : pairs) ++cells[static_cast<std::size_t>(std::clamp(pair, 0, 256))];
  cells[0] = 0;  // a cell without a pair (monochrome) never makes the default
  const std::size_t chosen = choose_most_counted(cells, static_cast<std::size_t>(current));
  return cells[chosen] == 0 ? 0 : static_cast<int>(chosen);
}

std::uint8_t choose_work_attribute(const VideoMemory& video, std::uint8_t current) {
  std::array<int, 256> cells{};
  for (const Cell& cell : video.cells) ++cells[cell.attr];
  return static_cast<std::uint8_t>(choose_most_counted(cells, current));
}

CellFlags choose_sent_cells(const CellFlags& changed, const CellFlags& row_end_blanks) {
  // Curses sends again the unchanged cells of a short gap between two changes
  // on a row rather than move the cursor over them (a gap up to the cost of a
  // cursor move, 5 bytes on xterm), and clears the blanks that end a row with
  // one erase when any of them changes.
  constexpr int resent_gap = 5;
  CellFlags sent = changed;
  for (int row = 0; row < screen_rows; ++row) {
    const auto first = sent.begin() + row * screen_columns;
    // A row changed throughout (every row of a new screen) is sent whole.
    if (std::all_of(first, first + screen_columns, [](bool cell) { return cell; })) continue;
    int last_change = -1;
    bool end_changes = false;
    for (int column = 0; column < screen_columns; ++column) {
      const int i = row * screen_columns + column;
      if (!changed[i]) continue;
      if (last_change >= 0 && column - last_change - 1 <= resent_gap) {
        std::fill(first + last_change + 1, first + column, true);
      }
      last_change = column;
      end_changes = end_changes || row_end_blanks[i];
    }
    if (!end_changes) continue;
    for (int column = 0; column < screen_columns; ++column) {
      if (row_end_blanks[row * screen_columns + column]) first[column] = true;
    }
  }
  return sent;
}

int choose_typing_pair(const CellPairs& pairs, const CellFlags& sent,
                       std::optional<std::size_t> cursor, int current) {
  if (!cursor || pairs[*cursor] == 0 || pairs[*cursor] == current) return current;
  for (std::size_t i = sent.size(); i-- > 0;) {
    if (sent[i]) return pairs[i] == pairs[*cursor] ? pairs[i] : current;
  }
  return current;
}

void hand_curses_pairs(const CellPairs& pairs, const CellFlags& sent, int default_pair,
                       CellPairs& handed) {
  std::size_t tail = 0;  // the cell after the last one sent in another pair
  for (std::size_t i = pairs.size(); i-- > 0;) {
    if (sent[i] && pairs[i] != default_pair) {
      tail = i + 1;
      break;
    }
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (sent[i]) handed[i] = pairs[i] == default_pair && i >= tail ? 0 : pairs[i];
  }
}

}  // namespace platform
