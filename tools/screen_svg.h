// The emulated PC's text screen as an SVG picture: the cells in their 16
// colours and code page 437 glyphs, for documents that show the screens.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/pc/video.h"

namespace pictures {

// The PC's 16 text colours as CSS colours, by colour number.
inline constexpr std::array<std::string_view, 16> pc_colours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// One cell of the picture, in pixels.
inline constexpr int cell_width = 9;
inline constexpr int cell_height = 18;

// The screen with one background rectangle and one text element for each run
// of cells of the same attribute on a row (no text for a run of blanks), and
// the cursor when it is visible. title names the picture for readers.
std::string render_screen_svg(const platform::VideoMemory& video, std::string_view title);

}  // namespace pictures
