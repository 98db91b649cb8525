// Tests of the key decoder: the table of sequences and characters, the Esc
// delay told the time, terminfo's key strings and bracketed pastes.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/keys.h"
#include "platform/terminal/terminal.h"
#include "tests/printable.h"

namespace platform {
namespace {

using namespace std::string_view_literals;
using test_support::printable;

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

// Bytes that come from the terminal at a time, in milliseconds.
struct Arrival {
  int at_ms;
  std::string bytes;  // owned: a case may build it from a paste and a key
};

// What the pending input gives ("key N", "paste TEXT") for bytes that come at
// their times, taken as the backend takes them: before each arrival and at
// `taken_at_ms`; and whether it still waits for more.
struct Taken {
  std::vector<std::string> events;
  bool still_waiting;
};

Taken take_arrivals(const std::vector<Arrival>& arrivals, int taken_at_ms) {
  const PendingInput::Clock::time_point start{};
  PendingInput pending;
  Taken taken{{}, false};
  const auto take_events = [&](int at_ms) {
    for (;;) {
      const Decoded decoded = pending.take(start + std::chrono::milliseconds{at_ms}, {});
      if (decoded.match == Match::partial) return;
      if (decoded.match == Match::complete) {
        taken.events.push_back("key " + std::to_string(decoded.key));
      }
      if (decoded.match == Match::paste) taken.events.push_back("paste " + pending.take_paste());
    }
  };
  for (const Arrival& arrival : arrivals) {
    take_events(arrival.at_ms);
    pending.add(arrival.bytes, start + std::chrono::milliseconds{arrival.at_ms});
  }
  take_events(taken_at_ms);
  taken.still_waiting = !pending.empty();
  return taken;
}

// The Esc delay with the time told: bytes come at the given milliseconds, and
// the keys are taken at the end, as the backend takes them when it wakes.
TEST(key_decoder, a_lone_esc_is_esc_once_the_input_is_quiet_for_the_delay) {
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
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const Taken taken = take_arrivals(row.arrivals, row.taken_at_ms);
    std::vector<std::string> keys;
    for (const KeyCode key : row.keys) keys.push_back("key " + std::to_string(key));
    EXPECT_EQ(taken.events, keys);
    EXPECT_EQ(taken.still_waiting, row.still_waiting);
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
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    int taken_at_ms;
    std::vector<std::string> events;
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
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(take_arrivals(row.arrivals, row.taken_at_ms).events, row.events);
  }
}

// What a question takes from bytes that come at their times once it is shown,
// taken as the backend takes them: the first key that came alone ("key N")
// answers it and ends the run; input that came together is dropped, with a
// bell where it begins. `waiting` came before the question was shown, at 0.
std::vector<std::string> answer_from(std::string_view waiting, const std::vector<Arrival>& arrivals,
                                     int taken_at_ms) {
  const PendingInput::Clock::time_point start{};
  PendingInput pending;
  std::vector<std::string> events;
  bool answered = false;
  const auto take_events = [&](int at_ms) {
    while (!answered) {
      const Decoded decoded = pending.take_alone(start + std::chrono::milliseconds{at_ms}, {});
      if (decoded.match == Match::partial) return;
      if (decoded.match == Match::paste) events.push_back("bell");
      if (decoded.match == Match::complete) {
        events.push_back("key " + std::to_string(decoded.key));
        answered = true;
      }
    }
  };
  if (!waiting.empty()) pending.add(waiting, start);
  pending.drop_waiting(start, {});
  for (const Arrival& arrival : arrivals) {
    take_events(arrival.at_ms);
    if (answered) break;
    pending.add(arrival.bytes, start + std::chrono::milliseconds{arrival.at_ms});
  }
  take_events(taken_at_ms);
  return events;
}

// Keys arrive together when they come in one read, or within burst_gap of
// the read before them; none of them answers a question, and a key that came
// alone is taken at once.
TEST(key_decoder, a_question_takes_only_a_key_that_came_alone) {
  const std::string y = "key " + std::to_string('y');
  const std::string n = "key " + std::to_string('n');
  const std::string paste = "\x1b[200~abc\x1b[201~";
  struct Case {
    const char* what;
    std::string_view waiting;
    std::vector<Arrival> arrivals;
    int taken_at_ms;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"a key alone", "", {{1000, "y"}}, 1000, {y}},
      {"a key alone as soon as the question shows", "", {{0, "y"}}, 0, {y}},
      {"keys typed before it, and a burst still coming",
       "yyy",
       {{30, "y"}, {70, "y"}, {200, "n"}},
       200,
       {n}},
      {"a paste and a key in one write", "", {{1000, paste + "y"}, {2000, "n"}}, 2000, {"bell", n}},
      {"a key 20 ms after a paste",
       "",
       {{1000, paste}, {1020, "y"}, {2000, "n"}},
       2000,
       {"bell", n}},
      {"a key 49 ms after a paste",
       "",
       {{1000, paste}, {1049, "y"}, {2000, "n"}},
       2000,
       {"bell", n}},
      {"a key 50 ms after a paste", "", {{1000, paste}, {1050, "y"}}, 1050, {"bell", y}},
      {"a paste alone", "", {{1000, paste}, {2000, "n"}}, 2000, {"bell", n}},
      {"a paste across reads",
       "",
       {{1000, "\x1b[200~ab"}, {1010, "cd"}, {1020, "\x1b[201~"}, {2000, "n"}},
       2000,
       {"bell", n}},
      {"lines in one write", "", {{1000, "y\nsome text\n"}, {2000, "n"}}, 2000, {"bell", n}},
      {"three keys in one write", "", {{1000, "yny"}, {2000, "n"}}, 2000, {"bell", n}},
      {"a raw paste across reads",
       "",
       {{1000, "yn"}, {1001, "yn"}, {1040, "y"}, {1080, "y"}, {1200, "n"}},
       1200,
       {"bell", n}},
      {"a key and an Esc in one write", "", {{1000, "y\x1b"}, {2000, "n"}}, 2000, {"bell", n}},
      {"Esc alone once the input is quiet", "", {{1000, "\x1b"}}, 1040, {"key 27"}},
      {"a key's sequence in one read",
       "",
       {{1000, "\x1b[A"}},
       1000,
       {"key " + std::to_string(key_up)}},
      {"a paste under way when it showed: its rest goes without a bell",
       "\x1b[200~ab",
       {{500, "cd\x1b[201~"}, {2000, "n"}},
       2000,
       {n}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(answer_from(row.waiting, row.arrivals, row.taken_at_ms), row.events);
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

TEST(key_decoder, every_glyph_typed_as_utf8_gives_its_cp437_byte) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string typed = utf8_of(cp437_to_unicode[byte]);
    const Decoded decoded = decode_key(typed, false);
    EXPECT_EQ(decoded.match, Match::complete);
    EXPECT_EQ(decoded.key, byte);
    EXPECT_EQ(decoded.length, typed.size());
  }
}

}  // namespace
}  // namespace platform
