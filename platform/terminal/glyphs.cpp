// Each code page 437 glyph as the terminal shows it: in the locale's character
// set, else in the terminal's line drawing (a box in q and x), else as a letter.
#include "platform/terminal/glyphs.h"

#include <climits>
#include <cwchar>
#include <string_view>

#include "platform/pc/cp437.h"

namespace platform {

namespace {

// The line drawing (curses' WACS table, the terminal's alternate character
// set) for a glyph the locale cannot show: double lines as single ones, the
// blocks and shades as the terminal's own.
const cchar_t* line_drawing_for(char32_t c) {
  switch (c) {
    case U'\u2500':
    case U'\u2550':
      return WACS_HLINE;
    case U'\u2502':
    case U'\u2551':
      return WACS_VLINE;
    case U'\u250C':
    case U'\u2552':
    case U'\u2553':
    case U'\u2554':
      return WACS_ULCORNER;
    case U'\u2510':
    case U'\u2555':
    case U'\u2556':
    case U'\u2557':
      return WACS_URCORNER;
    case U'\u2514':
    case U'\u2558':
    case U'\u2559':
    case U'\u255A':
      return WACS_LLCORNER;
    case U'\u2518':
    case U'\u255B':
    case U'\u255C':
    case U'\u255D':
      return WACS_LRCORNER;
    case U'\u251C':
    case U'\u255E':
    case U'\u255F':
    case U'\u2560':
      return WACS_LTEE;
    case U'\u2524':
    case U'\u2561':
    case U'\u2562':
    case U'\u2563':
      return WACS_RTEE;
    case U'\u252C':
    case U'\u2564':
    case U'\u2565':
    case U'\u2566':
      return WACS_TTEE;
    case U'\u2534':
    case U'\u2567':
    case U'\u2568':
    case U'\u2569':
      return WACS_BTEE;
    case U'\u253C':
    case U'\u256A':
    case U'\u256B':
    case U'\u256C':
      return WACS_PLUS;
    case U'\u2588':
    case U'\u2584':
    case U'\u258C':
    case U'\u2590':
    case U'\u2580':
    case U'\u25A0':
      return WACS_BLOCK;
    case U'\u2591':
      return WACS_BOARD;
    case U'\u2592':
    case U'\u2593':
      return WACS_CKBOARD;
    case U'\u2666':
      return WACS_DIAMOND;
    case U'\u00B0':
      return WACS_DEGREE;
    case U'\u00B1':
      return WACS_PLMINUS;
    case U'\u2219':
    case U'\u00B7':
    case U'\u2022':
      return WACS_BULLET;
    case U'\u2264':
      return WACS_LEQUAL;
    case U'\u2265':
      return WACS_GEQUAL;
    case U'\u03C0':
      return WACS_PI;
    case U'\u00A3':
      return WACS_STERLING;
    case U'\u2191':
      return WACS_UARROW;
    case U'\u2193':
      return WACS_DARROW;
    case U'\u2192':
    case U'\u25BA':
      return WACS_RARROW;
    case U'\u2190':
    case U'\u25C4':
      return WACS_LARROW;
    default:
      return nullptr;
  }
}

bool locale_can_show(char32_t c) {
  std::array<char, MB_LEN_MAX> bytes{};
  std::mbstate_t state{};
  return std::wcrtomb(bytes.data(), static_cast<wchar_t>(c), &state) !=
         static_cast<std::size_t>(-1);
}

}  // namespace

// Each glyph as the locale and the terminal can show it: as it is where the
// locale has it, else the line drawing, else its letter without the accent
// (Latin-1's letters), else '?'. Made after newterm, which fills curses' WACS table.
std::array<Glyph, 256> make_glyphs() {
  // U+00C0 to U+00FF without their accents.
  constexpr std::string_view latin_letters =
      "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  std::array<Glyph, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = cp437_to_unicode[byte];
    Glyph& glyph = glyphs[byte];
    if (c == U'\u00A0') {
      glyph.text = L' ';
    } else if (locale_can_show(c)) {
      glyph.text = static_cast<wchar_t>(c);
    } else if (const cchar_t* drawing = line_drawing_for(c)) {
      std::array<wchar_t, CCHARW_MAX + 1> text{};
      short pair = 0;
      getcchar(drawing, text.data(), &glyph.attributes, &pair, nullptr);
      glyph.text = text[0];
    } else if (c >= U'\u00C0' && c <= U'\u00FF') {
      glyph.text = static_cast<wchar_t>(latin_letters[c - U'\u00C0']);
    } else {
      glyph.text = L'?';
    }
  }
  return glyphs;
}

}  // namespace platform
