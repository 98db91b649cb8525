// Tests of the terminal backend: its pure parts (key decoding, the code page
// 437 table in both directions, the choice of colours and cursor shape), and
// the backend itself on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

// The bytes with control characters spelled out, for failure messages.
std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      out += "ESC ";
    } else if (byte < 0x20 || byte >= 0x7F) {
      constexpr char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
      out += ' ';
    } else {
      out += c;
      out += ' ';
    }
  }
  return out;
}

std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

constexpr KeyCode pc_code(int scan_code) {
  return static_cast<KeyCode>(256 + scan_code);
}

struct DecodeCase {
  std::string_view bytes;
  bool quiet;
  Match match;
  KeyCode key;
  std::size_t length;
};

constexpr DecodeCase complete(std::string_view bytes, KeyCode key, std::size_t length,
                              bool quiet = false) {
  return {bytes, quiet, Match::complete, key, length};
}
constexpr DecodeCase dropped(std::string_view bytes, std::size_t length, bool quiet = false) {
  return {bytes, quiet, Match::none, 0, length};
}
constexpr DecodeCase partial(std::string_view bytes) {
  return {bytes, false, Match::partial, 0, 0};
}

const DecodeCase decode_cases[] = {
    // Plain bytes: characters, Enter from CR, Backspace from DEL or BS, Ctrl-letters
    // (a line feed is Ctrl-J, which the editor ignores).
    complete("a", 'a', 1),
    complete("ab", 'a', 1),
    complete("~", '~', 1),
    complete("\r", key_enter, 1),
    complete("\n", 10, 1),
    complete("\t", key_tab, 1),
    complete("\x7f", key_backspace, 1),
    complete("\x08", key_backspace, 1),
    complete("\x01", 1, 1),
    complete("\x1a", 26, 1),
    complete("\0"sv, pc_code(0x03), 1),
    // UTF-8 characters become code page 437 bytes; others are dropped whole.
    complete("\xc3\xa9", 0x82, 2),      // é
    complete("\xe2\x94\x82", 0xB3, 3),  // │
    complete("\xe2\x95\x94", 0xC9, 3),  // ╔
    complete("\xe2\x98\xba", 0x01, 3),  // ☺
    complete("\xc2\xa0", 0xFF, 2),      // no-break space
    complete("\xc3\xa9z", 0x82, 2),     // the next character waits its turn
    dropped("\xe2\x82\xac", 3),         // €
    dropped("\xf0\x9f\x98\x80", 4),     // an emoji
    partial("\xc3"),
    partial("\xe2\x94"),
    dropped("\xc3", 1, true),
    dropped("\xe2\x94", 2, true),
    dropped("\xc3z", 1),  // a broken character gives way to the next byte
    dropped("\x80", 1),
    dropped("\xff", 1),
    dropped("\xe0\x80\x80", 1),      // overlong
    dropped("\xed\xa0\x80", 1),      // surrogate
    dropped("\xf4\x90\x80\x80", 1),  // beyond U+10FFFF
    // Esc, and Alt as an ESC prefix (written \033 where a hex escape would take the
    // digit after it).
    partial("\x1b"),
    complete("\x1b", key_esc, 1, true),
    complete("\033a", 286, 2),  // Alt-A
    complete("\033A", pc_code(0x1E), 2),
    complete("\x1bq", key_alt_q, 2, true),
    complete("\x1bz", key_alt_z, 2),
    complete("\033d", key_alt_d, 2),
    complete("\0331", pc_code(0x78), 2),
    complete("\0330", pc_code(0x81), 2),
    complete("\x1b=", pc_code(0x83), 2),
    complete("\x1b\x1b", key_esc, 1),  // Esc typed ahead of Esc
    // Alt with a key that is neither letter nor digit is no key on the PC: never
    // Esc, and never the key without Alt.
    dropped("\x1b,", 2),
    dropped("\x1b.", 2),
    dropped("\x1b.", 2, true),
    dropped("\x1b\x7f", 2),  // Alt-Backspace
    dropped("\x1b\x08", 2),
    dropped("\x1b\r", 2),  // Alt-Enter
    dropped("\x1b\n", 2),
    dropped("\x1b\t", 2),
    dropped("\x1b ", 2),
    dropped("\x1b~", 2),
    dropped("\x1b]", 2),
    dropped("\x1b\x01", 2),
    dropped("\x1b\0"sv, 2),
    dropped("\x1b,a", 2),            // the next key waits its turn
    dropped("\x1b\xc3\xa9", 3),      // Alt-é goes whole
    dropped("\x1b\xe2\x82\xac", 4),  // Alt-€
    partial("\x1b\xc3"),
    dropped("\x1b\xc3", 2, true),
    dropped("\x1b\xc3z", 2),  // a broken character gives way to the next byte
    dropped("\x1b\x80", 2),
    partial("\x1bO"),
    complete("\x1bO", pc_code(0x18), 2, true),  // Alt-O once nothing follows
    complete("\x1bO\r", pc_code(0x18), 2),
    partial("\x1b["),
    dropped("\x1b[", 2, true),  // Alt-[, which the PC does not report
    partial("\x1b[1;5"),
    dropped("\x1b[1;5", 5, true),  // a sequence cut short is given up
    partial("\x1b[["),
    partial("\x1bO5"),
    dropped("\x1bO5", 3, true),
    // Cursor and editing keys: ANSI, application mode, VT220, rxvt.
    complete("\x1b[A", key_up, 3),
    complete("\x1b[B", key_down, 3),
    complete("\x1b[C", key_right, 3),
    complete("\x1b[D", key_left, 3),
    complete("\x1b[H", key_home, 3),
    complete("\x1b[F", key_end, 3),
    complete("\x1bOA", key_up, 3),
    complete("\x1bOD", key_left, 3),
    complete("\x1bOH", key_home, 3),
    complete("\x1bOF", key_end, 3),
    complete("\x1b[1~", key_home, 4),
    complete("\x1b[2~", key_ins, 4),
    complete("\x1b[3~", key_del, 4),
    complete("\x1b[4~", key_end, 4),
    complete("\x1b[5~", key_pgup, 4),
    complete("\x1b[6~", key_pgdn, 4),
    complete("\x1b[7~", key_home, 4),
    complete("\x1b[8~", key_end, 4),
    complete("\x1b[6~x", key_pgdn, 4),
    complete("\x1b[Z", key_shift_tab, 3),
    // Function keys: xterm, VT220, rxvt, linux console.
    complete("\x1bOP", key_f1, 3),
    complete("\x1bOQ", key_f2, 3),
    complete("\x1bOR", key_f3, 3),
    complete("\x1bOS", key_f4, 3),
    complete("\x1b[11~", key_f1, 5),
    complete("\x1b[14~", key_f4, 5),
    complete("\x1b[15~", 319, 5),
    complete("\x1b[17~", 320, 5),
    complete("\x1b[18~", key_f7, 5),
    complete("\x1b[19~", 322, 5),
    complete("\x1b[20~", 323, 5),
    complete("\x1b[21~", key_f10, 5),
    complete("\x1b[[A", key_f1, 4),
    complete("\x1b[[E", 319, 4),
    // Application keypad.
    complete("\x1bOM", key_enter, 3),
    complete("\x1bOp", '0', 3),
    complete("\x1bOy", '9', 3),
    // xterm modifier forms give the PC's codes for that combination, or nothing.
    complete("\x1b[1;2A", key_up, 6),  // Shift leaves a cursor key as it is
    complete("\x1b[3;2~", key_del, 6),
    complete("\x1b[1;5D", pc_code(0x73), 6),   // Ctrl-Left
    complete("\x1b[1;5C", pc_code(0x74), 6),   // Ctrl-Right
    complete("\x1b[1;5H", pc_code(0x77), 6),   // Ctrl-Home
    complete("\x1b[1;5F", pc_code(0x75), 6),   // Ctrl-End
    complete("\x1b[5;5~", pc_code(0x84), 6),   // Ctrl-PgUp
    complete("\x1b[6;5~", pc_code(0x76), 6),   // Ctrl-PgDn
    complete("\x1b[5D", pc_code(0x73), 4),     // older xterm: the modifier alone
    complete("\x1b[1;2P", pc_code(0x54), 6),   // Shift-F1
    complete("\x1b[1;5S", pc_code(0x61), 6),   // Ctrl-F4
    complete("\x1b[15;5~", pc_code(0x62), 7),  // Ctrl-F5
    complete("\x1b[21;3~", pc_code(0x71), 7),  // Alt-F10
    complete("\x1b[21;9~", pc_code(0x71), 7),  // Meta counts as Alt
    complete("\x1bO2P", pc_code(0x54), 4),     // older xterm Shift-F1
    dropped("\x1b[1;5A", 6),                   // Ctrl-Up: enhanced keyboard only
    dropped("\x1b[1;3B", 6),                   // Alt-Down
    dropped("\x1b[2;5~", 6),                   // Ctrl-Ins
    dropped("\x1b[1;7P", 6),                   // Ctrl-Alt-F1
    dropped("\x1b[2;1;5~", 8),
    // rxvt's own modifier forms.
    complete("\x1b[a", key_up, 3),
    complete("\x1b[d", key_left, 3),
    complete("\x1bOd", pc_code(0x73), 3),    // Ctrl-Left
    dropped("\x1bOa", 3),                    // Ctrl-Up
    complete("\x1b[5^", pc_code(0x84), 4),   // Ctrl-PgUp
    complete("\x1b[2$", key_ins, 4),         // Shift-Ins
    complete("\x1b[11^", pc_code(0x5E), 5),  // Ctrl-F1
    complete("\x1b[7@", pc_code(0x77), 4),   // Ctrl-Shift-Home
    // Sequences of keys the PC lacks, and broken sequences, give nothing.
    dropped("\x1b[23~", 5),  // F11
    dropped("\x1b[200~", 6),
    dropped("\x1b[<0;10;5M", 10),
    dropped("\x1b[?1;2c", 7),
    dropped("\x1b[I", 3),
    dropped("\x1b[E", 3),
    dropped("\x1b[[Z", 4),
    dropped("\x1bOz", 3),
    dropped("\x1b[1\r", 3),  // the CR is decoded by itself next
    dropped("\x1b[1234~", 7),
    dropped("\x1b[1111111111111111111111111111111111111111", 32),
};

TEST(key_decoder, decodes_each_case_of_the_table) {
  for (const DecodeCase& row : decode_cases) {
    SCOPED_TRACE(printable(row.bytes) + (row.quiet ? "(quiet)" : ""));
    const Decoded decoded = decode_key(row.bytes, row.quiet);
    EXPECT_EQ(decoded.match, row.match);
    EXPECT_EQ(decoded.key, row.key);
    EXPECT_EQ(decoded.length, row.length);
  }
}

TEST(key_decoder, every_sequence_of_the_table_is_decoded_whole) {
  for (const KeySequence& sequence : key_sequences()) {
    SCOPED_TRACE(printable(sequence.bytes));
    const Decoded decoded = decode_key(sequence.bytes, false);
    EXPECT_NE(decoded.match, Match::partial);
    EXPECT_EQ(decoded.length, sequence.bytes.size());
    if (sequence.modifiers == 0) {
      EXPECT_EQ(decoded.match, Match::complete);
      EXPECT_EQ(decoded.key, sequence.key);
    }
    // Cut anywhere, the sequence waits for the rest.
    for (std::size_t cut = 1; cut < sequence.bytes.size(); ++cut) {
      EXPECT_EQ(decode_key(sequence.bytes.substr(0, cut), false).match, Match::partial) << cut;
    }
  }
}

TEST(key_decoder, a_sequence_split_in_two_reads_waits_then_completes) {
  const std::string first = "\x1b[1";
  EXPECT_EQ(decode_key(first, false).match, Match::partial);
  const Decoded decoded = decode_key(first + "5~", false);
  EXPECT_EQ(decoded.match, Match::complete);
  EXPECT_EQ(decoded.key, 319);
  EXPECT_EQ(decoded.length, 5u);
}

// Decodes all the bytes as the backend does, the input going quiet at the end.
std::vector<KeyCode> decode_stream(std::string_view bytes) {
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    Decoded decoded = decode_key(bytes, false);
    if (decoded.match == Match::partial) decoded = decode_key(bytes, true);
    if (decoded.match == Match::complete) keys.push_back(decoded.key);
    bytes.remove_prefix(decoded.length);
  }
  return keys;
}

TEST(key_decoder, decodes_a_stream_key_by_key) {
  EXPECT_EQ(decode_stream("a\x1b[Ab\x1b[1;5A\xe2\x82\xac\xc3\xa9\x1b"),
            (std::vector<KeyCode>{'a', key_up, 'b', 0x82, key_esc}));
  EXPECT_EQ(decode_stream("\x1b\x1b[6~\x1bx"),
            (std::vector<KeyCode>{key_esc, key_pgdn, alt_letter('x')}));
  EXPECT_EQ(decode_stream("\x1b,\x1b\r\x1b\x7f\n\r"), (std::vector<KeyCode>{10, key_enter}));
}

// Key strings as the terminal types' terminfo descriptions give them, decoded
// with those descriptions. The last groups are terminals whose keys the built-in
// table does not know, and forms that terminfo does not describe.
TEST(key_decoder, keys_of_terminfo_descriptions) {
  struct Row {
    const char* term;
    std::string_view bytes;
    KeyCode key;
  };
  const Row rows[] = {
      {"xterm-256color", "\x1bOH", key_home},
      {"xterm-256color", "\x1bOF", key_end},
      {"xterm-256color", "\x1bOP", key_f1},
      {"xterm", "\x1b[21~", key_f10},
      {"screen-256color", "\x1b[1~", key_home},
      {"screen-256color", "\x1b[4~", key_end},
      {"tmux-256color", "\x1b[1~", key_home},
      {"tmux-256color", "\x1b[Z", key_shift_tab},
      {"rxvt-unicode", "\x1b[7~", key_home},
      {"rxvt-unicode", "\x1b[8~", key_end},
      {"rxvt-unicode", "\x1b[11~", key_f1},
      {"vt220", "\x1b[2~", key_ins},
      {"linux", "\x1b[[A", key_f1},
      // linux: back-tab is ESC Tab, which the table drops as Alt-Tab.
      {"linux", "\x1b\t", key_shift_tab},
      {"vt52",
       "\x1b"
       "A",
       key_up},
      {"vt52", "\x1bP", key_f1},
      {"cons25", "\x1b[M", key_f1},
      {"cons25", "\x1b[I", key_pgup},
      {"cons25", "\x1b[G", key_pgdn},
      {"cons25", "\x1b[L", key_ins},
      {"sun", "\x1b[224z", key_f1},
      {"sun", "\x1b[233z", key_f10},
      {"sun", "\x1b[222z", key_pgdn},
      // cons25 and sun call DEL their Delete key; it stays Backspace.
      {"cons25", "\x7f", key_backspace},
      {"sun", "\x7f", key_backspace},
      {"vt52", "\x1bx", alt_letter('x')},
      {"xterm-256color", "\x1b[1;5D", pc_code(0x73)},
      {"sun", "\x1b[6;2~", key_pgdn},
  };
  std::map<std::string, std::vector<TerminalKey>> keys;
  for (const Row& row : rows) {
    if (!keys.contains(row.term)) {
      keys[row.term] = read_terminfo_keys(row.term);
      ASSERT_FALSE(keys[row.term].empty()) << "terminfo does not know " << row.term;
    }
    SCOPED_TRACE(std::string{row.term} + ": " + printable(row.bytes));
    const Decoded decoded = decode_key(row.bytes, false, keys[row.term]);
    EXPECT_EQ(decoded.match, Match::complete);
    EXPECT_EQ(decoded.key, row.key);
    EXPECT_EQ(decoded.length, row.bytes.size());
  }
}

TEST(key_decoder, a_terminfo_key_cut_short_waits_and_is_given_up_when_quiet) {
  const std::vector<TerminalKey> sun = read_terminfo_keys("sun");
  EXPECT_EQ(decode_key("\x1b[224", false, sun).match, Match::partial);
  EXPECT_EQ(decode_key("\x1b[224", true, sun).match, Match::none);
  EXPECT_TRUE(read_terminfo_keys("no-such-terminal").empty());
}

// The Esc delay with the time told: bytes come at the given milliseconds, and
// the keys are taken at the end, as the backend takes them when it wakes.
TEST(key_decoder, a_lone_esc_is_esc_once_the_input_is_quiet_for_the_delay) {
  using std::chrono::milliseconds;
  struct Arrival {
    int at_ms;
    std::string_view bytes;
  };
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    int taken_at_ms;
    std::vector<KeyCode> keys;
    bool still_waiting;
  };
  const Case cases[] = {
      {"ESC alone, within the delay", {{0, "\x1b"}}, 39, {}, true},
      {"ESC alone, at the delay", {{0, "\x1b"}}, 40, {key_esc}, false},
      {"a sequence sent in two parts", {{0, "\x1b"}, {30, "[6~"}}, 30, {key_pgdn}, false},
      {"ESC then a letter within the delay",
       {{0, "\x1b"}, {39, "x"}},
       39,
       {alt_letter('x')},
       false},
      {"ESC then a letter after it", {{0, "\x1b"}, {40, "x"}}, 40, {key_esc, 'x'}, false},
      // The delay runs from the newest byte.
      {"a sequence cut short, within the delay", {{0, "\x1b"}, {30, "[1"}}, 69, {}, true},
      {"a sequence cut short, at the delay", {{0, "\x1b"}, {30, "[1"}}, 70, {}, false},
  };
  const PendingInput::Clock::time_point start{};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    PendingInput pending;
    std::vector<KeyCode> keys;
    const auto take_keys = [&](int at_ms) {
      for (;;) {
        const Decoded decoded = pending.take(start + milliseconds{at_ms}, {});
        if (decoded.match == Match::partial) return;
        if (decoded.match == Match::complete) keys.push_back(decoded.key);
      }
    };
    for (const Arrival& arrival : row.arrivals) {
      take_keys(arrival.at_ms);
      pending.add(arrival.bytes, start + milliseconds{arrival.at_ms});
    }
    take_keys(row.taken_at_ms);
    EXPECT_EQ(keys, row.keys);
    EXPECT_EQ(!pending.empty(), row.still_waiting);
  }
}

// The backend sleeps until the time quiet_at gives: the ESC is then a key, and
// not a millisecond sooner, so that it neither wakes for nothing nor sleeps on.
TEST(key_decoder, the_wait_for_the_rest_of_a_sequence_ends_when_the_input_is_quiet) {
  const PendingInput::Clock::time_point start{};
  PendingInput pending;
  pending.add("\x1b", start);
  pending.add("[", start + std::chrono::milliseconds{30});
  EXPECT_EQ(pending.quiet_at(), start + std::chrono::milliseconds{70});
  EXPECT_EQ(pending.take(pending.quiet_at() - std::chrono::milliseconds{1}, {}).match,
            Match::partial);
  EXPECT_EQ(pending.take(pending.quiet_at(), {}).match, Match::none);
  EXPECT_TRUE(pending.empty());
}

// A bracketed paste is one event carrying its printable text, however the
// terminal's writes cut it; the keys around it stay keys.
TEST(key_decoder, a_bracketed_paste_is_one_paste_of_its_printable_text) {
  using std::chrono::milliseconds;
  struct Arrival {
    int at_ms;
    std::string_view bytes;
  };
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    int taken_at_ms;
    std::vector<std::string> events;  // "key N" or "paste TEXT"
  };
  const Case cases[] = {
      {"in one piece", {{0, "\x1b[200~Hello world\x1b[201~"}}, 0, {"paste Hello world"}},
      {"line ends, tabs, controls and sequences dropped",
       {{0,
         "\x1b[200~a\r\nb\tc\x01"
         "d\x1b[Ae\x7f\x1b[201~"}},
       0,
       {"paste abcde"}},
      {"UTF-8 as code page 437", {{0, "\x1b[200~caf\xc3\xa9\x1b[201~"}}, 0, {"paste caf\x82"}},
      {"cut anywhere, the end mark too",
       {{0, "\x1b[20"}, {5, "0~ab"}, {10, "c\x1b[2"}, {15, "01~"}},
       15,
       {"paste abc"}},
      {"keys before and after",
       {{0, "x\x1b[200~ab\x1b[201~y"}},
       0,
       {"key 120", "paste ab", "key 121"}},
      {"still coming within its patience", {{0, "\x1b[200~ab"}}, 999, {}},
      {"a lost end ends it after its patience", {{0, "\x1b[200~ab"}}, 1000, {"paste ab"}},
      {"an empty paste", {{0, "\x1b[200~\x1b[201~"}}, 0, {"paste "}},
  };
  const PendingInput::Clock::time_point start{};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    PendingInput pending;
    std::vector<std::string> events;
    const auto take_events = [&](int at_ms) {
      for (;;) {
        const Decoded decoded = pending.take(start + milliseconds{at_ms}, {});
        if (decoded.match == Match::partial) return;
        if (decoded.match == Match::complete)
          events.push_back("key " + std::to_string(decoded.key));
        if (decoded.match == Match::paste) events.push_back("paste " + pending.take_paste());
      }
    };
    for (const Arrival& arrival : row.arrivals) {
      take_events(arrival.at_ms);
      pending.add(arrival.bytes, start + milliseconds{arrival.at_ms});
    }
    take_events(row.taken_at_ms);
    EXPECT_EQ(events, row.events);
  }
}

TEST(key_decoder, a_paste_keeps_at_most_its_limit) {
  PendingInput pending;
  const PendingInput::Clock::time_point start{};
  pending.add(paste_begins, start);
  for (int i = 0; i < 100; ++i) pending.add(std::string(1000, 'x'), start);
  pending.add(paste_ends, start);
  EXPECT_EQ(pending.take(start, {}).match, Match::paste);
  EXPECT_EQ(pending.take_paste(), std::string(paste_limit, 'x'));
  EXPECT_TRUE(pending.empty());
}

// Input that a poll found at once has waited since the input was last seen
// empty; input a poll woke for came when it woke.
TEST(terminal_input, arrival_of_what_a_poll_reports) {
  using std::chrono::milliseconds;
  const std::chrono::steady_clock::time_point t{std::chrono::seconds{100}};
  struct Case {
    const char* what;
    int asked_ms, answered_ms, seen_empty_ms, arrived_ms;
  };
  constexpr Case cases[] = {
      {"woke for it", 0, 500, -10, 500},
      {"found at once, empty long before", 500, 500, 0, 460},
      {"found at once, empty a moment before", 500, 500, 490, 490},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(input_arrival(t + milliseconds{row.asked_ms}, t + milliseconds{row.answered_ms},
                            t + milliseconds{row.seen_empty_ms}),
              t + milliseconds{row.arrived_ms})
        << row.what;
  }
}

TEST(cp437, every_byte_from_1_to_255_round_trips) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(cp437_from_unicode(cp437_to_unicode[byte]), byte);
  }
  EXPECT_EQ(cp437_from_unicode(U' '), 0x20);
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), std::nullopt);
}

// Whatever bytes a data file holds, the terminal is sent printable characters
// only: no C0 or C1 control code and no DEL that could start a sequence.
TEST(cp437, no_byte_is_shown_as_a_control_code) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = cp437_to_unicode[byte];
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << byte;
  }
}

TEST(cp437, control_bytes_in_a_message_are_escaped) {
  struct Case {
    std::string_view text, escaped;
  };
  constexpr Case cases[] = {
      {"xterm-256color", "xterm-256color"},
      {"x\x1b[2Jterm", "x\\x1B[2Jterm"},
      {"\x9b"
       "2J",
       "\\x9B2J"},  // 8-bit CSI
      {"a\x7f\x07\n", "a\\x7F\\x07\\x0A"},
      {"caf\xc3\xa9 \xa0", "caf\xc3\xa9 \xa0"},  // not controls: as they are
  };
  for (const Case& row : cases) EXPECT_EQ(escape_control_bytes(row.text), row.escaped);
}

TEST(cp437, every_glyph_typed_as_utf8_gives_its_byte) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string typed = utf8_of(cp437_to_unicode[byte]);
    const Decoded decoded = decode_key(typed, false);
    EXPECT_EQ(decoded.match, Match::complete);
    EXPECT_EQ(decoded.key, byte);
    EXPECT_EQ(decoded.length, typed.size());
  }
}

TEST(terminal_colors, ansi_from_bios_swaps_red_and_blue) {
  // BIOS: 1 blue, 4 red, 6 brown; curses: 1 red, 4 blue, 3 yellow.
  constexpr int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int bios = 0; bios < 16; ++bios) EXPECT_EQ(ansi_from_bios(bios), expected[bios]) << bios;
}

TEST(terminal_colors, scheme_follows_colours_and_pairs) {
  struct Row {
    int colors;
    int color_pairs;
    ColorScheme scheme;
  };
  const Row rows[] = {
      {256, 65536, ColorScheme::sixteen},  // xterm-256color, tmux-256color
      {88, 7744, ColorScheme::sixteen},    // rxvt-unicode
      {16, 256, ColorScheme::sixteen},    {16, 255, ColorScheme::eight},
      {8, 64, ColorScheme::eight},  // xterm, linux, screen
      {8, 63, ColorScheme::monochrome},   {0, 0, ColorScheme::monochrome},
      {-1, -1, ColorScheme::monochrome},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(choose_color_scheme(row.colors, row.color_pairs), row.scheme)
        << row.colors << " colours, " << row.color_pairs << " pairs";
  }
}

TEST(terminal_colors, no_color_asks_for_monochrome_when_set_and_not_empty) {
  EXPECT_FALSE(no_color_requested(nullptr));
  EXPECT_FALSE(no_color_requested(""));
  EXPECT_TRUE(no_color_requested("1"));
  EXPECT_TRUE(no_color_requested("0"));  // any value, even one that reads as "no"
}

TEST(terminal_colors, cell_styles) {
  struct Row {
    std::uint8_t attr;
    ColorScheme scheme;
    int color_pairs;
    CellStyle style;
    std::uint8_t work_attr = 0x07;
  };
  const Row rows[] = {
      {0x07, ColorScheme::sixteen, 256, {8, false, false, false}},
      {0x1F, ColorScheme::sixteen, 256, {1 + 15 + 16, false, false, false}},
      {0xCE,
       ColorScheme::sixteen,
       256,
       {1 + 14 + 16 * 12, false, false, false}},  // bright background
      {0x77, ColorScheme::sixteen, 256, {1 + 16 * 7, false, false, true}},
      {0x00, ColorScheme::sixteen, 256, {1 + 7, false, false, true}},
      {0xFF, ColorScheme::sixteen, 256, {1 + 16 * 15, false, false, true}},
      {0x1F, ColorScheme::eight, 64, {1 + 7 + 8, true, false, false}},
      {0xCE, ColorScheme::eight, 64, {1 + 6 + 8 * 4, true, false, false}},
      {0x08, ColorScheme::eight, 64, {1, true, false, false}},  // grey on black stays visible
      {0x7F, ColorScheme::eight, 64, {1 + 8 * 7, false, false, true}},
      {0x7F, ColorScheme::eight, 65, {64, true, false, false}},
      {0xF7, ColorScheme::eight, 64, {1 + 8 * 7, false, false, true}},
      // The colour schemes draw every attribute alike, whatever the work area's.
      {0x1F, ColorScheme::sixteen, 256, {1 + 15 + 16, false, false, false}, 0x1F},
      // Monochrome, beside the PC's own white on black: bright text is bold,
      // black on white is the work area turned round.
      {0x07, ColorScheme::monochrome, 0, {0, false, false, false}},
      {0x0F, ColorScheme::monochrome, 0, {0, true, false, false}},
      {0x70, ColorScheme::monochrome, 0, {0, false, true, false}},
      {0x1F, ColorScheme::monochrome, 0, {0, true, true, false}},
      {0x00, ColorScheme::monochrome, 0, {0, false, false, true}},
      // Beside the sample user's bright white on blue: the work area is plain,
      // the yellow headings bold, the black on cyan title and the black on white
      // status line reverse and bold (their text is not the work area's blue),
      // the blue on bright white of a field being edited only reverse.
      {0x1F, ColorScheme::monochrome, 0, {0, false, false, false}, 0x1F},
      {0x1E, ColorScheme::monochrome, 0, {0, true, false, false}, 0x1F},
      {0x30, ColorScheme::monochrome, 0, {0, true, true, false}, 0x1F},
      {0x70, ColorScheme::monochrome, 0, {0, true, true, false}, 0x1F},
      {0xF1, ColorScheme::monochrome, 0, {0, false, true, false}, 0x1F},
      {0x07, ColorScheme::monochrome, 0, {0, true, true, false}, 0x1F},
      // Blanks show their background: the work area's plain, another reversed.
      {0x11, ColorScheme::monochrome, 0, {0, false, false, true}, 0x1F},
      {0x44, ColorScheme::monochrome, 0, {0, false, true, true}, 0x1F},
  };
  for (const Row& row : rows) {
    const CellStyle style = choose_cell_style(row.attr, row.scheme, row.color_pairs, row.work_attr);
    SCOPED_TRACE(static_cast<int>(row.attr));
    EXPECT_EQ(style.pair, row.style.pair);
    EXPECT_EQ(style.bold, row.style.bold);
    EXPECT_EQ(style.reverse, row.style.reverse);
    EXPECT_EQ(style.blank, row.style.blank);
  }
}

TEST(terminal_colors, every_attribute_has_a_pair_the_terminal_offers) {
  struct Limits {
    ColorScheme scheme;
    int color_pairs;
    int colors;
  };
  for (const Limits limits :
       {Limits{ColorScheme::sixteen, 256, 16}, Limits{ColorScheme::eight, 64, 8}}) {
    // Visible text keeps its colours: each distinct pair stands for one colour combination.
    std::map<int, int> combination_of_pair;
    for (int attr = 0; attr < 256; ++attr) {
      SCOPED_TRACE(attr);
      const CellStyle style = choose_cell_style(static_cast<std::uint8_t>(attr), limits.scheme,
                                                limits.color_pairs, 0x07);
      EXPECT_GE(style.pair, 1);
      EXPECT_LT(style.pair, limits.color_pairs);
      if (style.blank) continue;
      const int mask = limits.colors - 1;
      const int combination = (attr & mask) | (((attr >> 4) & mask) << 4);
      const auto it = combination_of_pair.emplace(style.pair, combination).first;
      EXPECT_EQ(it->second, combination);
    }
  }
}

// A screen of `work` cells with `others` cells of another attribute at its start.
VideoMemory screen_of(std::uint8_t work, std::uint8_t other, int others) {
  VideoMemory video;
  for (Cell& cell : video.cells) cell = Cell{'.', work};
  for (int i = 0; i < others; ++i) video.cells[i].attr = other;
  return video;
}

TEST(terminal_colors, default_pair_is_the_one_most_cells_use_and_changes_reluctantly) {
  constexpr int pair_1f = 1 + 15 + 16 * 1;
  constexpr int pair_07 = 1 + 7;
  struct Row {
    const char* what;
    VideoMemory video;
    ColorScheme scheme;
    int current;
    int expected;
  };
  const Row rows[] = {
      {"first frame", screen_of(0x1F, 0x70, 400), ColorScheme::sixteen, 0, pair_1f},
      {"log-in to user colours", screen_of(0x1F, 0x07, 100), ColorScheme::sixteen, pair_07,
       pair_1f},
      {"a large box keeps the work colours", screen_of(0x1F, 0x70, 1300), ColorScheme::sixteen,
       pair_1f, pair_1f},
      {"a clear screen in other colours", screen_of(0x07, 0x1F, 80), ColorScheme::sixteen, pair_1f,
       pair_07},
      // Bright white on blue is bold white on blue: the pair of 17 and 1F is one.
      {"eight colours", screen_of(0x1F, 0x17, 1500), ColorScheme::eight, 0, 1 + 7 + 8},
      {"monochrome has no pairs", screen_of(0x1F, 0x70, 0), ColorScheme::monochrome, 0, 0},
  };
  for (const Row& row : rows) {
    const int pairs = row.scheme == ColorScheme::sixteen ? 256 : 64;
    CellPairs cell_pairs{};
    for (std::size_t i = 0; i < cell_pairs.size(); ++i) {
      cell_pairs[i] = choose_cell_style(row.video.cells[i].attr, row.scheme, pairs, 0x07).pair;
    }
    EXPECT_EQ(choose_default_pair(cell_pairs, row.current), row.expected) << row.what;
  }
}

TEST(terminal_colors, work_attribute_is_the_one_most_cells_have_and_changes_reluctantly) {
  struct Row {
    const char* what;
    VideoMemory video;
    std::uint8_t current;
    std::uint8_t expected;
  };
  const Row rows[] = {
      {"first frame", screen_of(0x1F, 0x70, 400), 0x07, 0x1F},
      {"log-in to user colours", screen_of(0x1F, 0x0F, 100), 0x0F, 0x1F},
      {"a large box keeps the work colours", screen_of(0x1F, 0x70, 1300), 0x1F, 0x1F},
      {"a box covering most of the screen takes over", screen_of(0x1F, 0x70, 1500), 0x1F, 0x70},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(choose_work_attribute(row.video, row.current), row.expected) << row.what;
  }
}

// Cells in the default pair are curses' pair 0 only after the last cell sent in
// another pair; before it they keep the default's own number (same colours),
// so that curses changes colours without resetting every attribute. The cells
// curses sends anyway (short gaps, the blanks that end a row) go with them.
TEST(terminal_colors, default_cells_are_pair_0_only_where_nothing_in_another_pair_follows) {
  constexpr int d = 30;  // the default pair
  constexpr int y = 41;  // another pair
  struct Row {
    const char* what;
    std::string pairs;    // row 0, from column 0: 'd' or 'y'
    std::string changed;  // 'x' where the cell changes
    std::string before;   // what the cells were handed: '0', 'd' or 'y'
    std::string handed;
    std::string ends = "";  // 'b' for the blanks that end the row
  };
  const Row rows[] = {
      {"a typed character", "ddddd", "..x..", "00000", "00000"},
      {"colours change in the middle", "ddyyddd", "xxxxxxx", "0000000", "ddyy000"},
      {"nothing changes after the last other colour", "ddyydd", "xxxx..", "000000", "ddyy00"},
      {"unchanged cells keep their pair", "dddyd", "x..x.", "dddd0", "dddy0"},
      {"a short gap is sent again in the tail's pair", "ydddddd", "xx...xx", "0dddddd", "y000000"},
      {"a long gap is left as it is", "ydddddddddd", "xx.......xx", "0dddddddddd", "y0ddddddd00"},
      {"the blanks that end a row go alike when one changes", "yddddddddddd", "x........x..",
       "0dddddd00ddd", "ydddddd00000", ".......bbbbb"},
      {"the blanks that end a row stay when none changes", "ydddddddd", "x........", "0ddddd0dd",
       "yddddd0dd", "......bbb"},
  };
  const auto number = [](char c) { return c == 'd' ? d : c == 'y' ? y : 0; };
  for (const Row& row : rows) {
    CellPairs pairs{};
    CellFlags changed{};
    CellPairs handed{};
    pairs.fill(d);
    for (std::size_t i = 0; i < row.pairs.size(); ++i) {
      pairs[i] = number(row.pairs[i]);
      changed[i] = row.changed[i] == 'x';
      handed[i] = number(row.before[i]);
    }
    CellFlags row_end_blanks{};
    for (std::size_t i = 0; i < row.ends.size(); ++i) row_end_blanks[i] = row.ends[i] == 'b';
    hand_curses_pairs(pairs, choose_sent_cells(changed, row_end_blanks), d, handed);
    std::string got;
    for (std::size_t i = 0; i < row.handed.size(); ++i) {
      got += handed[i] == d ? 'd' : handed[i] == y ? 'y' : handed[i] == 0 ? '0' : '?';
    }
    EXPECT_EQ(got, row.handed) << row.what;
  }
}

// Typing in a field in other colours than the default pair makes the field's
// pair the default, which spares curses its return to pair 0 after every key;
// anything else keeps the default.
TEST(terminal_colors, the_pair_typed_in_becomes_the_default_where_an_update_ends_in_it) {
  constexpr int d = 30;   // the default pair
  constexpr int f = 113;  // a field's pair
  constexpr int s = 41;   // a status line's pair
  struct Row {
    const char* what;
    std::string pairs;  // row 0, from column 0: 'd', 'f' or 's'
    std::string sent;   // 'x' where the update sends the cell
    std::optional<std::size_t> cursor;
    int expected;
  };
  const Row rows[] = {
      {"a character typed in the field", "dfffd", ".x...", 2, f},
      {"a character typed in the default colours", "dfffd", "....x", 3, d},
      {"the update ends in another pair than the cursor's", "dfffs", ".x..x", 2, d},
      {"the cursor in the field, the update ends elsewhere", "dfffd", ".x..x", 2, d},
      {"a hidden cursor", "dfffd", ".x...", std::nullopt, d},
      {"nothing sent", "dfffd", ".....", 2, d},
  };
  const auto number = [](char c) { return c == 'f' ? f : c == 's' ? s : d; };
  for (const Row& row : rows) {
    CellPairs pairs{};
    CellFlags sent{};
    pairs.fill(d);
    for (std::size_t i = 0; i < row.pairs.size(); ++i) {
      pairs[i] = number(row.pairs[i]);
      sent[i] = row.sent[i] == 'x';
    }
    EXPECT_EQ(choose_typing_pair(pairs, sent, row.cursor, d), row.expected) << row.what;
  }
}

TEST(terminal_colors, without_a_default_pair_every_cell_is_handed_its_own) {
  CellPairs pairs{};
  CellFlags changed{};
  CellPairs handed{};
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = 1 + static_cast<int>(i % 7);
  changed.fill(true);
  hand_curses_pairs(pairs, changed, 0, handed);
  EXPECT_EQ(handed, pairs);
}

TEST(terminal_cursor, shape_only_where_the_terminal_takes_decscusr) {
  EXPECT_TRUE(supports_cursor_shape(true, "foot"));
  EXPECT_TRUE(supports_cursor_shape(false, "xterm-256color"));
  EXPECT_TRUE(supports_cursor_shape(false, "tmux-256color"));
  EXPECT_TRUE(supports_cursor_shape(false, "screen"));
  EXPECT_FALSE(supports_cursor_shape(false, "linux"));
  EXPECT_FALSE(supports_cursor_shape(false, "vt100"));
  EXPECT_FALSE(supports_cursor_shape(false, ""));
}

TEST(terminal_size, only_terminals_that_resize_their_window_are_asked) {
  struct Case {
    std::string_view term;
    bool asked;
  };
  constexpr Case cases[] = {
      {"xterm-256color", true},
      {"xterm", true},
      {"vte-256color", true},
      {"gnome-256color", true},
      {"konsole", true},
      {"rxvt-unicode-256color", true},
      {"putty", true},
      {"mintty", true},
      {"tmux-256color", false},
      {"screen-256color", false},
      {"linux", false},
      {"vt100", false},
      {"", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(takes_window_size_request(row.term), row.asked) << row.term;
  }
  EXPECT_EQ(window_size_request(25, 80), "\x1b[8;25;80t");
}

// The terminal backend in a child process on a pseudo-terminal of a given
// size. The child shows a screen holding `marker`, then waits for keys and
// reports each ("key 120") and the end of its waiting ("closed 143") on a pipe;
// the test types, resizes and reads what the terminal was sent.
class PtyBackend {
 public:
  static constexpr std::string_view marker = "BEHIND-THE-NOTE";

  PtyBackend(int columns, int rows) {
    int reports[2];
    if (pipe(reports) != 0) return;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      ::close(reports[0]);
      run_child(reports[1]);
    }
    ::close(reports[1]);
    reports_fd_ = reports[0];
  }
  ~PtyBackend() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (reports_fd_ >= 0) ::close(reports_fd_);
  }
  PtyBackend(const PtyBackend&) = delete;
  PtyBackend& operator=(const PtyBackend&) = delete;

  bool started() const { return child_ > 0 && reports_fd_ >= 0; }
  pid_t child() const { return child_; }
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The kernel tells the child with SIGWINCH.
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  void hang_up() {
    ::close(master_);
    master_ = -1;
  }
  std::size_t bells() const { return std::count(output_.begin(), output_.end(), '\a'); }

  // The next report of the child; empty when it ended without one.
  std::string next_report() {
    pump([this] { return !reports_.empty(); });
    if (reports_.empty()) return {};
    std::string report = reports_.front();
    reports_.pop_front();
    return report;
  }
  // Until the terminal has been sent `text` (after the first `from` bytes of
  // its output), or the child reports a key.
  bool wait_for_output(std::string_view text, std::size_t from = 0) {
    return pump_until([&] { return output_.find(text, from) != std::string::npos; });
  }
  // Until the terminal has rung `count` bells, or the child reports a key.
  bool wait_for_bells(std::size_t count) {
    return pump([&] { return bells() >= count || !reports_.empty(); }) && reports_.empty();
  }
  // Until `done` holds, or the child reports a key.
  template <typename Done>
  bool pump_until(Done done) {
    return pump([&] { return done() || !reports_.empty(); }) && reports_.empty();
  }
  // The reports not yet taken, for a failure message.
  std::string pending_reports() const {
    std::string text;
    for (const std::string& report : reports_) text += "[" + report + "] ";
    return text;
  }
  const std::string& output() const { return output_; }

 private:
  [[noreturn]] static void run_child(int reports) {
    setenv("TERM", "xterm-256color", 1);
    const auto report = [reports](const std::string& line) {
      const std::string text = line + "\n";
      if (write(reports, text.data(), text.size()) < 0) _exit(3);
    };
    std::string error;
    std::unique_ptr<TerminalBackend> backend = TerminalBackend::open(error);
    if (!backend) {
      report("error " + error);
      _exit(2);
    }
    VideoMemory video;
    for (std::size_t i = 0; i < marker.size(); ++i) {
      video.at(0, static_cast<int>(i)).ch = static_cast<std::uint8_t>(marker[i]);
    }
    backend->present(video);
    report("ready");
    for (;;) {
      const Input input = backend->next_key(std::nullopt);
      if (input.kind == Input::Kind::closed) {
        report("closed " + std::to_string(input.exit_status));
        break;
      }
      if (input.kind == Input::Kind::key) report("key " + std::to_string(input.key));
    }
    backend.reset();
    _exit(0);
  }

  // Reads from the terminal and the report pipe until `done` holds. False when
  // the child ends first, or when nothing at all comes for long enough to call
  // it a hang.
  template <typename Done>
  bool pump(Done done) {
    constexpr int hang_ms = 20'000;
    while (!done()) {
      std::array<pollfd, 2> fds{{{reports_fd_, POLLIN, 0}, {master_, POLLIN, 0}}};
      if (poll(fds.data(), master_ >= 0 ? 2 : 1, hang_ms) <= 0) return false;
      std::array<char, 4096> bytes{};
      if (master_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
        const ssize_t count = read(master_, bytes.data(), bytes.size());
        if (count > 0) output_.append(bytes.data(), static_cast<std::size_t>(count));
      }
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        const ssize_t count = read(reports_fd_, bytes.data(), bytes.size());
        if (count <= 0) return done();
        partial_report_.append(bytes.data(), static_cast<std::size_t>(count));
        for (std::size_t end; (end = partial_report_.find('\n')) != std::string::npos;) {
          reports_.push_back(partial_report_.substr(0, end));
          partial_report_.erase(0, end + 1);
        }
      }
    }
    return true;
  }

  pid_t child_ = -1;
  int master_ = -1;
  int reports_fd_ = -1;
  std::string output_;          // everything the terminal was sent
  std::string partial_report_;  // a report line not yet ended
  std::deque<std::string> reports_;
};

// Starts the backend on a 60x20 terminal, which shows the size note.
void start_behind_note(PtyBackend& pty) {
  ASSERT_TRUE(pty.started());
  ASSERT_EQ(pty.next_report(), "ready");
  ASSERT_TRUE(pty.wait_for_output("columns")) << pty.output();
}

// Starts the backend on an 80x25 terminal, then makes it 60x20 once the screen
// has been drawn.
void shrink_behind_note(PtyBackend& pty) {
  ASSERT_TRUE(pty.started());
  ASSERT_EQ(pty.next_report(), "ready");
  ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker)) << pty.output();
  const std::size_t drawn = pty.output().size();
  pty.resize(60, 20);
  ASSERT_TRUE(pty.wait_for_output("columns", drawn)) << pty.output();
}

// Q, Esc and y behind the note would type into a field, leave the screens and
// answer the save question, all unseen: each is dropped with a bell instead,
// and once the terminal is large enough the next key is acted on.
TEST(terminal_backend, keys_typed_behind_the_size_note_are_dropped) {
  PtyBackend pty(80, 25);
  shrink_behind_note(pty);
  ASSERT_TRUE(pty.wait_for_output("Ctrl-C to leave")) << printable(pty.output());
  std::size_t bells = pty.bells();
  for (const std::string_view key : {"Q"sv, "\x1b"sv, "y"sv, "\x1b[6~"sv}) {
    SCOPED_TRACE(printable(key));
    pty.type(key);
    ASSERT_TRUE(pty.wait_for_bells(++bells)) << "reported: " << pty.pending_reports();
  }
  const std::size_t behind_note = pty.output().size();
  pty.resize(80, 25);
  ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker, behind_note));
  pty.type("x");
  EXPECT_EQ(pty.next_report(), "key 120");
}

// Before the program's first screen nothing is at stake: Esc leaves as at a
// log-in prompt, and a key that is not Esc is dropped as behind any note.
TEST(terminal_backend, esc_at_the_size_note_before_the_first_screen_ends_the_program) {
  PtyBackend pty(60, 20);
  start_behind_note(pty);
  ASSERT_TRUE(pty.wait_for_output("press Esc to leave")) << printable(pty.output());
  pty.type("Q");
  ASSERT_TRUE(pty.wait_for_bells(pty.bells() + 1)) << "reported: " << pty.pending_reports();
  pty.type("\x1b");
  EXPECT_EQ(pty.next_report(), "closed 0");
}

// A terminal that can be asked for a larger window is asked once, at start,
// and asked back to its old size at the end if it took the size asked for.
TEST(terminal_backend, a_small_terminal_is_asked_for_the_screen_size_and_back) {
  {
    PtyBackend pty(80, 25);
    ASSERT_TRUE(pty.started());
    ASSERT_EQ(pty.next_report(), "ready");
    ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker));
    EXPECT_EQ(pty.output().find("\x1b[8;"), std::string::npos) << printable(pty.output());
  }
  PtyBackend pty(80, 24);
  start_behind_note(pty);
  EXPECT_NE(pty.output().find("\x1b[8;25;80t"), std::string::npos) << printable(pty.output());
  const std::size_t asked = pty.output().size();
  pty.resize(80, 25);  // as the terminal would
  ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker, asked));
  kill(pty.child(), SIGTERM);
  EXPECT_EQ(pty.next_report(), "closed 143");
  EXPECT_TRUE(pty.wait_for_output("\x1b[8;24;80t")) << printable(pty.output());
}

// Ctrl-C and Ctrl-\ end the program as SIGINT and SIGQUIT do; Ctrl-Z hands
// the terminal back (here the stop itself is ignored by the kernel, as for
// any process group without a shell's job control) and draws the screen again.
TEST(terminal_backend, ctrl_c_ctrl_backslash_and_ctrl_z_keep_their_meaning) {
  for (const auto& [key, report] :
       {std::pair{"\x03"sv, "closed 130"sv}, {"\x1c"sv, "closed 131"sv}}) {
    SCOPED_TRACE(printable(key));
    PtyBackend pty(80, 25);
    ASSERT_TRUE(pty.started());
    ASSERT_EQ(pty.next_report(), "ready");
    ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker));
    pty.type(key);
    EXPECT_EQ(pty.next_report(), report);
  }
  PtyBackend pty(80, 25);
  ASSERT_TRUE(pty.started());
  ASSERT_EQ(pty.next_report(), "ready");
  ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker));
  const std::size_t before = pty.output().size();
  pty.type("\x1a");
  ASSERT_TRUE(pty.wait_for_output("\x1b[?1049l", before)) << printable(pty.output());
  const std::size_t handed_back = pty.output().find("\x1b[?1049l", before);
  ASSERT_TRUE(pty.wait_for_output(PtyBackend::marker, handed_back)) << printable(pty.output());
  pty.type("x");
  EXPECT_EQ(pty.next_report(), "key 120");
}

// What ends the program still ends it while the note is shown.
TEST(terminal_backend, a_signal_or_a_lost_terminal_ends_the_wait_behind_the_size_note) {
  struct Case {
    const char* what;
    void (*end)(PtyBackend&);
    std::vector<std::string> reports;  // any one of these
  };
  const Case cases[] = {
      {"SIGTERM", [](PtyBackend& pty) { kill(pty.child(), SIGTERM); }, {"closed 143"}},
      {"SIGUSR1", [](PtyBackend& pty) { kill(pty.child(), SIGUSR1); }, {"closed 138"}},
      // The hang-up also sends SIGHUP to the child, which may come first.
      {"hang-up", [](PtyBackend& pty) { pty.hang_up(); }, {"closed 1", "closed 129"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    PtyBackend pty(60, 20);
    start_behind_note(pty);
    row.end(pty);
    const std::string report = pty.next_report();
    EXPECT_NE(std::find(row.reports.begin(), row.reports.end(), report), row.reports.end())
        << report;
  }
}

}  // namespace
}  // namespace platform
