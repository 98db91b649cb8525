// Turns the bytes a terminal sends into PC key codes: a pure function of the
// bytes waiting and of whether the input has gone quiet since the last one,
// and the store of those bytes, which is told the time instead of reading a clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace platform {

// complete: the first `length` bytes are one key, `key`.
// partial: the bytes may be the start of a longer sequence; wait for more (length 0).
// none: the first `length` bytes give no key and are dropped (a sequence for a key
// the PC keyboard does not have, a character code page 437 lacks, a broken sequence).
enum class Match { complete, partial, none };

struct Decoded {
  Match match = Match::partial;
  KeyCode key = 0;
  std::size_t length = 0;
};

// A key string the terminal's own description (terminfo) gives, such as kf1.
struct TerminalKey {
  std::string bytes;  // starts with ESC
  KeyCode key;
};

// `quiet` says that no byte has come for the Esc delay: a lone ESC is then the
// Esc key, and a sequence cut short is given up. Never partial when quiet,
// unless `pending` is empty. The terminal's own key strings come before the
// built-in rules, which still give what terminfo does not describe: Alt as an
// ESC prefix and the modifier forms.
Decoded decode_key(std::string_view pending, bool quiet,
                   std::span<const TerminalKey> terminal_keys = {});

// How long the input must be quiet before a lone ESC is the Esc key rather than
// the start of a sequence; terminals send a whole sequence at once.
inline constexpr std::chrono::milliseconds escape_delay{40};

// The bytes read from the terminal and not yet decoded. The caller tells the
// time, so the Esc delay is tested without waiting.
class PendingInput {
 public:
  using Clock = std::chrono::steady_clock;

  void add(std::string_view bytes, Clock::time_point now);
  // The next key of the bytes waiting, which are rid of it unless it is partial
  // (a sequence still coming, or nothing waiting).
  Decoded take(Clock::time_point now, std::span<const TerminalKey> terminal_keys);
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }
  // When the input counts as quiet: a partial sequence is then decoded as it stands.
  Clock::time_point quiet_at() const { return newest_ + escape_delay; }

 private:
  std::string bytes_;
  Clock::time_point newest_;  // when the newest byte came
};

// Modifier bits of a sequence, as xterm numbers them (its parameter minus one).
inline constexpr unsigned modifier_shift = 1;
inline constexpr unsigned modifier_alt = 2;
inline constexpr unsigned modifier_ctrl = 4;

struct KeySequence {
  std::string_view bytes;
  KeyCode key;             // the key without modifiers
  unsigned modifiers = 0;  // modifiers the sequence itself stands for (rxvt)
};

// The sequences decoded exactly; their modifier forms are derived from them.
std::span<const KeySequence> key_sequences();

}  // namespace platform
