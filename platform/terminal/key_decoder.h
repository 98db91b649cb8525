// Turns the bytes a terminal sends into PC key codes: a pure function of the
// bytes waiting and of whether the input has gone quiet since the last one,
// and the store of those bytes, which is told the time instead of reading a clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/keys.h"

namespace platform {

// complete: the first `length` bytes are one key, `key`.
// partial: the bytes may be the start of a longer sequence; wait for more (length 0).
// none: the first `length` bytes give no key and are dropped (a sequence for a key
// the PC keyboard does not have, a character code page 437 lacks, a broken sequence).
// paste: a bracketed paste ended; its text is had from PendingInput::take_paste
// (decode_key itself never gives it).
enum class Match { complete, partial, none, paste };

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

// Bracketed paste (xterm control sequences): the terminal marks a paste with
// ESC [ 200 ~ before it and ESC [ 201 ~ after it.
inline constexpr std::string_view paste_begins = "\x1b[200~";
inline constexpr std::string_view paste_ends = "\x1b[201~";
// A paste whose end does not come within this long after its last byte ends
// there, so that a lost end never swallows the keys typed after it.
inline constexpr std::chrono::milliseconds paste_patience{1000};
// The most of a paste kept: far more than any field holds.
inline constexpr std::size_t paste_limit = 4096;

// Keys arrive together when they come in one read from the terminal, or when
// a read follows the one before it within burst_gap, sooner than a person
// presses one key after another: a paste, marked as one or not, or keys
// typed while the program was busy. What arrives together is a paste and
// answers no question or message.
inline constexpr std::chrono::milliseconds burst_gap{50};

// The bytes read from the terminal and not yet decoded. The caller tells the
// time, so the Esc delay and the burst gap are tested without waiting.
class PendingInput {
 public:
  using Clock = std::chrono::steady_clock;

  void add(std::string_view bytes, Clock::time_point now);
  // The next key of the bytes waiting, which are rid of it unless it is partial
  // (a sequence or a paste still coming, or nothing waiting). A paste is one
  // Match::paste once it has ended; take_paste then gives its text.
  Decoded take(Clock::time_point now, std::span<const TerminalKey> terminal_keys);
  // The printable characters of the paste that ended, as code page 437 bytes,
  // at most paste_limit of them; line ends, tabs, control characters and
  // escape sequences in it are dropped.
  std::string take_paste();
  // The next key for a question or message shown while these bytes came: as
  // take(), but only a key that came alone is complete. Input that came
  // together is dropped: Match::paste where it begins (one bell for all of
  // it), Match::none for the rest of it, as for a key the PC does not have.
  // The first key is taken as it comes, without waiting to see whether more
  // follow, so that a question is answered at once.
  Decoded take_alone(Clock::time_point now, std::span<const TerminalKey> terminal_keys);
  // Drops the bytes waiting, typed before the question or message now shown;
  // a bracketed paste under way is dropped to its end.
  void drop_waiting(Clock::time_point now, std::span<const TerminalKey> terminal_keys);
  bool empty() const { return bytes_.empty() && !in_paste_; }
  void clear();
  // When the input counts as quiet: a partial sequence is then decoded as it
  // stands, and a paste without its end ends.
  Clock::time_point quiet_at() const {
    return newest_ + (in_paste_ ? Clock::duration{paste_patience} : Clock::duration{escape_delay});
  }

 private:
  void end_paste(std::span<const TerminalKey> terminal_keys);

  std::string bytes_;
  Clock::time_point newest_;      // when the newest byte came
  bool any_read_ = false;         // newest_ is the time of a read
  bool together_ = false;         // the newest read came within burst_gap of the one before
  bool taken_from_read_ = false;  // a key of the newest read has been taken
  bool in_paste_ = false;         // bytes_ is inside a bracketed paste
  bool paste_together_ = false;   // the paste under way began with other input
  std::string paste_bytes_;       // the paste's bytes so far, at most 4 x paste_limit
  std::string paste_text_;        // the text of the paste that ended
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
