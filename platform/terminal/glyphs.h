// Code page 437 glyphs as the terminal shows them, with the line-drawing
// fallback for a locale that lacks them.
#pragma once

#include <array>

#include "platform/terminal/ncursesw.h"

namespace platform {

// How a code page 437 glyph reaches the terminal: a character of the locale,
// with the alternate character set where it is the terminal's line drawing.
struct Glyph {
  wchar_t text = L' ';
  attr_t attributes = A_NORMAL;
};

// By code page 437 byte, for the locale and the terminal in use.
std::array<Glyph, 256> make_glyphs();

}  // namespace platform
