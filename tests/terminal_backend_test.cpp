// Tests of the terminal backend: its pure parts (the choice of colours, cursor
// shape and window size, the arrival of input), and the backend itself on a
// pseudo-terminal.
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

#include "platform/pc/cp437.h"
#include "platform/pc/keys.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "tests/printable.h"

namespace platform {
namespace {

using namespace std::string_view_literals;
using test_support::printable;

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
