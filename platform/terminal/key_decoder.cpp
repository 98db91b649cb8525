// Key decoding: terminal byte sequences and UTF-8 characters to PC key codes.
//
// Rules, in order: a control sequence found in the table gives its key, and its
// xterm or rxvt modifier form the key the PC keyboard gives with that modifier;
// ESC and a letter or digit is Alt with that key; ESC and any other key (Alt-comma,
// Alt-Enter, Alt-Backspace) is dropped whole; a lone ESC is Esc once the input is
// quiet; a UTF-8 character is its code page 437 byte. Codes are those the BIOS
// read service (interrupt 16h, AH=00h) reports on an 84-key AT keyboard: a key
// combination that service does not report (Ctrl-Up, Alt-Left, Alt-comma, F11)
// is dropped, as that service drops it. Line feed is Ctrl-J, not Enter: a
// terminal in raw mode sends CR for Enter.
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/pc/cp437.h"

namespace platform {

namespace {

constexpr char esc = '\x1b';

// Longest control sequence we wait for; a longer one is no key and is dropped.
constexpr std::size_t max_sequence_length = 32;

constexpr KeySequence key_sequence_table[] = {
    // ANSI cursor keys in normal cursor mode: xterm, VTE, tmux, screen, linux console, rxvt.
    {"\x1b[A", key_up},
    {"\x1b[B", key_down},
    {"\x1b[C", key_right},
    {"\x1b[D", key_left},
    // Home and End of xterm, VTE and tmux.
    {"\x1b[H", key_home},
    {"\x1b[F", key_end},
    // The same keys in application cursor mode (DECCKM), which a terminal may be left in.
    {"\x1bOA", key_up},
    {"\x1bOB", key_down},
    {"\x1bOC", key_right},
    {"\x1bOD", key_left},
    {"\x1bOH", key_home},
    {"\x1bOF", key_end},
    // VT100 PF1-PF4, which xterm, VTE and tmux send for F1-F4.
    {"\x1bOP", key_f1},
    {"\x1bOQ", key_f1 + 1},
    {"\x1bOR", key_f1 + 2},
    {"\x1bOS", key_f1 + 3},
    // VT220 editing keypad: xterm, linux console, tmux, screen, PuTTY, rxvt.
    {"\x1b[1~", key_home},
    {"\x1b[2~", key_ins},
    {"\x1b[3~", key_del},
    {"\x1b[4~", key_end},
    {"\x1b[5~", key_pgup},
    {"\x1b[6~", key_pgdn},
    // VT220 function keys F5-F10, sent by all of the above.
    {"\x1b[15~", key_f1 + 4},
    {"\x1b[17~", key_f1 + 5},
    {"\x1b[18~", key_f1 + 6},
    {"\x1b[19~", key_f1 + 7},
    {"\x1b[20~", key_f1 + 8},
    {"\x1b[21~", key_f10},
    // F1-F4 of rxvt, PuTTY and old xterm; Home and End of rxvt.
    {"\x1b[11~", key_f1},
    {"\x1b[12~", key_f1 + 1},
    {"\x1b[13~", key_f1 + 2},
    {"\x1b[14~", key_f1 + 3},
    {"\x1b[7~", key_home},
    {"\x1b[8~", key_end},
    // linux console (and PuTTY in its linux mode) F1-F5.
    {"\x1b[[A", key_f1},
    {"\x1b[[B", key_f1 + 1},
    {"\x1b[[C", key_f1 + 2},
    {"\x1b[[D", key_f1 + 3},
    {"\x1b[[E", key_f1 + 4},
    // Back-tab (cbt): xterm, VTE, linux console, rxvt, tmux, screen.
    {"\x1b[Z", key_shift_tab},
    // rxvt Shift-cursor and Ctrl-cursor keys.
    {"\x1b[a", key_up, modifier_shift},
    {"\x1b[b", key_down, modifier_shift},
    {"\x1b[c", key_right, modifier_shift},
    {"\x1b[d", key_left, modifier_shift},
    {"\x1bOa", key_up, modifier_ctrl},
    {"\x1bOb", key_down, modifier_ctrl},
    {"\x1bOc", key_right, modifier_ctrl},
    {"\x1bOd", key_left, modifier_ctrl},
    // VT100 application keypad (DECKPAM) of xterm and rxvt, for a terminal left in that mode.
    {"\x1bOM", key_enter},
    {"\x1bOX", '='},
    {"\x1bOj", '*'},
    {"\x1bOk", '+'},
    {"\x1bOl", ','},
    {"\x1bOm", '-'},
    {"\x1bOn", '.'},
    {"\x1bOo", '/'},
    {"\x1bOp", '0'},
    {"\x1bOq", '1'},
    {"\x1bOr", '2'},
    {"\x1bOs", '3'},
    {"\x1bOt", '4'},
    {"\x1bOu", '5'},
    {"\x1bOv", '6'},
    {"\x1bOw", '7'},
    {"\x1bOx", '8'},
    {"\x1bOy", '9'},
};

// Ctrl with a cursor key; 0 where the AT keyboard's read service reports nothing.
struct CtrlCode {
  KeyCode plain;
  KeyCode ctrl;
};
constexpr CtrlCode ctrl_codes[] = {
    {key_home, 256 + 0x77},  {key_end, 256 + 0x75},  {key_left, 256 + 0x73},
    {key_right, 256 + 0x74}, {key_pgup, 256 + 0x84}, {key_pgdn, 256 + 0x76},
};

// Shift-F1, Ctrl-F1 and Alt-F1 scan codes; F2 to F10 follow each.
constexpr KeyCode shift_f1 = 256 + 0x54;
constexpr KeyCode ctrl_f1 = 256 + 0x5E;
constexpr KeyCode alt_f1 = 256 + 0x68;

// Alt-1 .. Alt-9, Alt-0, Alt-minus and Alt-equals have consecutive scan codes.
constexpr KeyCode alt_1 = 256 + 0x78;

std::optional<KeySequence> find_sequence(std::string_view bytes) {
  const auto* const it = std::find_if(std::begin(key_sequence_table), std::end(key_sequence_table),
                                      [bytes](const KeySequence& s) { return s.bytes == bytes; });
  if (it == std::end(key_sequence_table)) return std::nullopt;
  return *it;
}

// The code of a key pressed with modifiers; 0 when the PC reports none.
KeyCode apply_modifiers(KeyCode plain, unsigned modifiers) {
  if (modifiers == 0) return plain;
  const bool ctrl = modifiers & modifier_ctrl;
  const bool alt = modifiers & modifier_alt;
  if (ctrl && alt) return 0;
  if (plain >= key_f1 && plain <= key_f10) {
    const KeyCode base = ctrl ? ctrl_f1 : alt ? alt_f1 : shift_f1;
    return static_cast<KeyCode>(base + (plain - key_f1));
  }
  // Shift leaves every other key as it is, as the PC's grey keys do.
  if (!ctrl && !alt) return plain;
  if (alt) return 0;
  for (const CtrlCode& code : ctrl_codes) {
    if (code.plain == plain) return code.ctrl;
  }
  return 0;
}

Decoded key_of(KeyCode key, std::size_t length) {
  return key == 0 ? Decoded{Match::none, 0, length} : Decoded{Match::complete, key, length};
}

Decoded dropped(std::size_t length) {
  return Decoded{Match::none, 0, length};
}

constexpr Decoded wait_for_more{Match::partial, 0, 0};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// xterm's modifier parameter is 1 + the modifier bits; Meta counts as Alt.
std::optional<unsigned> modifiers_from_parameter(int parameter) {
  if (parameter < 1 || parameter > 16) return std::nullopt;
  const unsigned bits = static_cast<unsigned>(parameter - 1);
  return (bits & 7) | ((bits & 8) ? modifier_alt : 0);
}

// Up to two decimal parameters separated by ';'; nullopt for anything else
// (private markers, sub-parameters, numbers of more than three digits).
struct Parameters {
  int count = 0;
  std::array<int, 2> values{};
};

std::optional<Parameters> parse_parameters(std::string_view text) {
  Parameters result;
  if (text.empty()) return result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view number = text.substr(start, end - start);
    if (result.count == 2 || number.empty() || number.size() > 3 ||
        !std::all_of(number.begin(), number.end(), is_digit)) {
      return std::nullopt;
    }
    int value = 0;
    for (const char c : number) value = value * 10 + (c - '0');
    result.values[result.count++] = value;
    if (end == text.size()) return result;
    start = end + 1;
  }
}

// A complete CSI sequence that is not in the table: an xterm or rxvt modifier
// form of one that is, or a key we do not know.
Decoded decode_modified_csi(std::string_view sequence) {
  const char final_byte = sequence.back();
  const std::optional<Parameters> parameters =
      parse_parameters(sequence.substr(2, sequence.size() - 3));
  if (!parameters || parameters->count == 0) return dropped(sequence.size());
  const Parameters& p = *parameters;
  std::string base{esc, '['};
  std::optional<unsigned> modifiers;
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    // xterm: CSI n ; m ~. rxvt: CSI n $ (Shift), CSI n ^ (Ctrl), CSI n @ (Ctrl-Shift).
    base += std::to_string(p.values[0]);
    base += '~';
    if (final_byte == '~') {
      modifiers = p.count == 2 ? modifiers_from_parameter(p.values[1]) : std::nullopt;
    } else if (p.count == 1) {
      modifiers = final_byte == '$'   ? modifier_shift
                  : final_byte == '^' ? modifier_ctrl
                                      : modifier_ctrl | modifier_shift;
    }
  } else {
    // xterm: CSI 1 ; m A, and older xterm CSI m A. F1-F4 come as CSI 1 ; m P..S.
    if (p.count == 2 && p.values[0] != 1) return dropped(sequence.size());
    modifiers = modifiers_from_parameter(p.values[p.count - 1]);
    base += final_byte;
    if (final_byte >= 'P' && final_byte <= 'S') base = std::string{esc, 'O', final_byte};
  }
  const std::optional<KeySequence> found = find_sequence(base);
  if (!found || !modifiers) return dropped(sequence.size());
  return key_of(apply_modifiers(found->key, found->modifiers | *modifiers), sequence.size());
}

// ESC [ ...: parameter and intermediate bytes up to a final byte (ECMA-48), with
// the linux console's extra '[' and rxvt's '$' ending a sequence.
Decoded decode_csi(std::string_view pending, bool quiet) {
  std::size_t i = 2;
  if (i < pending.size() && pending[i] == '[') ++i;
  for (; i < pending.size() && i < max_sequence_length; ++i) {
    const char c = pending[i];
    if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      const std::string_view sequence = pending.substr(0, i + 1);
      if (const std::optional<KeySequence> found = find_sequence(sequence)) {
        return key_of(apply_modifiers(found->key, found->modifiers), sequence.size());
      }
      if (sequence[2] == '[') return dropped(sequence.size());
      return decode_modified_csi(sequence);
    }
    // A byte no sequence holds ends a broken one; it is decoded by itself next.
    if (c < 0x20 || c > 0x3F) return dropped(i);
  }
  if (i == max_sequence_length) return dropped(i);
  // Cut short, and Alt-[ too, which the PC keyboard does not report.
  return quiet ? dropped(pending.size()) : wait_for_more;
}

// ESC O x, with the modifier digits older xterm put before x.
Decoded decode_ss3(std::string_view pending, bool quiet) {
  constexpr std::size_t max_ss3_length = 6;
  const KeyCode alt_o = alt_letter('O');
  std::size_t i = 2;
  while (i < pending.size() && i < max_ss3_length && is_digit(pending[i])) ++i;
  if (i == pending.size()) {
    if (!quiet) return wait_for_more;
    return i == 2 ? Decoded{Match::complete, alt_o, 2} : dropped(i);
  }
  const char c = pending[i];
  if (c < 0x40 || c > 0x7E) {
    // Not a sequence after all: ESC O was Alt-O.
    return i == 2 ? Decoded{Match::complete, alt_o, 2} : dropped(i);
  }
  const std::size_t length = i + 1;
  const std::optional<KeySequence> found = find_sequence(std::string{esc, 'O', c});
  if (!found) return dropped(length);
  unsigned modifiers = found->modifiers;
  if (i > 2) {
    const std::optional<Parameters> p = parse_parameters(pending.substr(2, i - 2));
    const std::optional<unsigned> extra = p ? modifiers_from_parameter(p->values[0]) : std::nullopt;
    if (!extra) return dropped(length);
    modifiers |= *extra;
  }
  return key_of(apply_modifiers(found->key, modifiers), length);
}

// One byte below 0x80 other than ESC.
KeyCode key_of_ascii(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return 256 + 0x03;  // Ctrl-@, which the PC reports with scan code 3 alone
    case '\r':
      return key_enter;
    case 0x7F:
      return key_backspace;
    default:
      return byte;
  }
}

// A UTF-8 character (RFC 3629, well-formed sequences only).
Decoded decode_utf8(std::string_view pending, bool quiet) {
  const auto lead = static_cast<unsigned char>(pending[0]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return dropped(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == pending.size()) return quiet ? dropped(i) : wait_for_more;
    const auto byte = static_cast<unsigned char>(pending[i]);
    // The second byte's range also rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (byte < low || byte > high) return dropped(i);
    code = (code << 6) | (byte & 0x3F);
  }
  const std::optional<std::uint8_t> byte = cp437_from_unicode(code);
  return byte ? Decoded{Match::complete, *byte, length} : dropped(length);
}

Decoded decode_escape(std::string_view pending, bool quiet) {
  if (pending.size() == 1) return quiet ? Decoded{Match::complete, key_esc, 1} : wait_for_more;
  const char second = pending[1];
  if (second == '[') return decode_csi(pending, quiet);
  if (second == 'O') return decode_ss3(pending, quiet);
  // Terminals send Alt+key as ESC and the key (xterm's metaSendsEscape, VTE, tmux).
  if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z')) {
    return Decoded{Match::complete, alt_letter(second), 2};
  }
  constexpr std::string_view alt_digits = "1234567890-=";
  if (const std::size_t digit = alt_digits.find(second); digit != std::string_view::npos) {
    return Decoded{Match::complete, static_cast<KeyCode>(alt_1 + digit), 2};
  }
  // Esc typed ahead of Esc, or the start of the next sequence.
  if (second == esc) return Decoded{Match::complete, key_esc, 1};
  // Alt with a key the PC reports nothing for; a UTF-8 character goes with it whole.
  if (static_cast<unsigned char>(second) >= 0x80) {
    const Decoded character = decode_utf8(pending.substr(1), quiet);
    return character.match == Match::partial ? character : dropped(1 + character.length);
  }
  return dropped(2);
}

}  // namespace

std::span<const KeySequence> key_sequences() {
  return key_sequence_table;
}

Decoded decode_key(std::string_view pending, bool quiet,
                   std::span<const TerminalKey> terminal_keys) {
  if (pending.empty()) return wait_for_more;
  const TerminalKey* longest = nullptr;
  bool longer_key_possible = false;
  for (const TerminalKey& key : terminal_keys) {
    if (pending.starts_with(key.bytes) && (!longest || key.bytes.size() > longest->bytes.size())) {
      longest = &key;
    }
    longer_key_possible = longer_key_possible || std::string_view{key.bytes}.starts_with(pending);
  }
  if (longest) return Decoded{Match::complete, longest->key, longest->bytes.size()};
  if (longer_key_possible && !quiet) return wait_for_more;
  const auto first = static_cast<unsigned char>(pending[0]);
  if (first == esc) return decode_escape(pending, quiet);
  if (first < 0x80) return Decoded{Match::complete, key_of_ascii(first), 1};
  return decode_utf8(pending, quiet);
}

void PendingInput::add(std::string_view bytes, Clock::time_point now) {
  together_ = any_read_ && now - newest_ < burst_gap;
  any_read_ = true;
  taken_from_read_ = false;
  bytes_ += bytes;
  newest_ = now;
}

Decoded PendingInput::take(Clock::time_point now, std::span<const TerminalKey> terminal_keys) {
  if (!in_paste_ && bytes_.starts_with(paste_begins)) {
    bytes_.erase(0, paste_begins.size());
    in_paste_ = true;
    paste_together_ = together_ || taken_from_read_;
    paste_bytes_.clear();
  }
  const bool quiet = now >= quiet_at();
  if (in_paste_) {
    const std::size_t end = bytes_.find(paste_ends);
    // Bytes that may be the start of the end mark stay until the rest comes.
    std::size_t content = end != std::string::npos ? end : bytes_.size();
    if (end == std::string::npos && !quiet) {
      for (std::size_t tail = std::min(paste_ends.size() - 1, bytes_.size()); tail > 0; --tail) {
        if (paste_ends.starts_with(std::string_view{bytes_}.substr(bytes_.size() - tail))) {
          content -= tail;
          break;
        }
      }
    }
    const std::size_t room = 4 * paste_limit - std::min(paste_bytes_.size(), 4 * paste_limit);
    paste_bytes_.append(bytes_, 0, std::min(content, room));
    bytes_.erase(0, end != std::string::npos ? end + paste_ends.size() : content);
    if (end == std::string::npos && !quiet) return Decoded{Match::partial, 0, 0};
    end_paste(terminal_keys);
    taken_from_read_ = true;
    return Decoded{Match::paste, 0, 0};
  }
  const Decoded decoded = decode_key(bytes_, quiet, terminal_keys);
  if (decoded.match != Match::partial) {
    bytes_.erase(0, decoded.length);
    taken_from_read_ = true;
  }
  return decoded;
}

Decoded PendingInput::take_alone(Clock::time_point now,
                                 std::span<const TerminalKey> terminal_keys) {
  const bool first_of_read = !taken_from_read_;
  const Decoded decoded = take(now, terminal_keys);
  if (decoded.match == Match::partial) return decoded;
  if (decoded.match != Match::paste && !together_ && first_of_read && bytes_.empty() &&
      !in_paste_) {
    return decoded;
  }
  paste_text_.clear();
  // A paste that spans reads is told by the read it began in.
  const bool rest_of_burst = decoded.match == Match::paste ? paste_together_ : together_;
  if (rest_of_burst) return Decoded{Match::none, 0, 0};
  // What is left of this read came with it, and goes with it.
  together_ = true;
  return Decoded{Match::paste, 0, 0};
}

void PendingInput::drop_waiting(Clock::time_point now, std::span<const TerminalKey> terminal_keys) {
  // Decoded to their end, so that a paste they begin is known as one.
  while (!bytes_.empty() && take(now, terminal_keys).match != Match::partial) {
  }
  // A paste's tail may be the start of its end mark; anything else is dropped.
  if (!in_paste_) bytes_.clear();
  paste_text_.clear();
  // The rest of a paste under way was typed with what was waiting.
  paste_together_ = true;
}

// A paste's text is what typing it would give: each character decoded as a
// key, and only the printable ones kept.
void PendingInput::end_paste(std::span<const TerminalKey> terminal_keys) {
  in_paste_ = false;
  paste_text_.clear();
  std::string_view rest = paste_bytes_;
  while (!rest.empty() && paste_text_.size() < paste_limit) {
    const Decoded decoded = decode_key(rest, true, terminal_keys);
    if (decoded.match == Match::complete && decoded.key >= 0x20 && decoded.key <= 0xFF &&
        decoded.key != 0x7F) {
      paste_text_ += static_cast<char>(decoded.key);
    }
    rest.remove_prefix(std::max<std::size_t>(decoded.length, 1));
  }
  paste_bytes_.clear();
}

std::string PendingInput::take_paste() {
  return std::exchange(paste_text_, {});
}

void PendingInput::clear() {
  bytes_.clear();
  in_paste_ = false;
  paste_bytes_.clear();
  paste_text_.clear();
}

}  // namespace platform
