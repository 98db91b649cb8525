// PC keyboard codes as the programs see them: the character code of a key,
// or 256 plus the keyboard scan code when the character code is 0.
#pragma once

#include <cstdint>

namespace platform {

using KeyCode = std::uint16_t;

inline constexpr KeyCode key_backspace = 8;
inline constexpr KeyCode key_tab = 9;
inline constexpr KeyCode key_enter = 13;
inline constexpr KeyCode key_esc = 27;
inline constexpr KeyCode key_shift_tab = 256 + 0x0F;
inline constexpr KeyCode key_f1 = 256 + 0x3B;  // F1..F10 are consecutive scan codes
inline constexpr KeyCode key_f2 = key_f1 + 1;
inline constexpr KeyCode key_f3 = key_f1 + 2;
inline constexpr KeyCode key_f4 = key_f1 + 3;
inline constexpr KeyCode key_f7 = key_f1 + 6;
inline constexpr KeyCode key_f10 = key_f1 + 9;
inline constexpr KeyCode key_home = 256 + 0x47;
inline constexpr KeyCode key_up = 256 + 0x48;
inline constexpr KeyCode key_pgup = 256 + 0x49;
inline constexpr KeyCode key_left = 256 + 0x4B;
inline constexpr KeyCode key_right = 256 + 0x4D;
inline constexpr KeyCode key_end = 256 + 0x4F;
inline constexpr KeyCode key_down = 256 + 0x50;
inline constexpr KeyCode key_pgdn = 256 + 0x51;
inline constexpr KeyCode key_ins = 256 + 0x52;
inline constexpr KeyCode key_del = 256 + 0x53;

// Scan codes of the letter keys A..Z, for Alt+letter (256 + scan code).
inline constexpr std::uint8_t letter_scan_codes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr KeyCode alt_letter(char letter) {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  return static_cast<KeyCode>(256 + letter_scan_codes[upper - 'A']);
}

inline constexpr KeyCode key_alt_q = alt_letter('Q');
inline constexpr KeyCode key_alt_e = alt_letter('E');
inline constexpr KeyCode key_alt_t = alt_letter('T');
inline constexpr KeyCode key_alt_d = alt_letter('D');
inline constexpr KeyCode key_alt_z = alt_letter('Z');

static_assert(key_shift_tab == 271 && key_f1 == 315 && key_f10 == 324);
static_assert(key_home == 327 && key_up == 328 && key_pgup == 329 && key_left == 331);
static_assert(key_right == 333 && key_end == 335 && key_down == 336 && key_pgdn == 337);
static_assert(key_ins == 338 && key_del == 339);
static_assert(key_alt_q == 272 && key_alt_e == 274 && key_alt_t == 276 && key_alt_d == 288 &&
              key_alt_z == 300);

}  // namespace platform
