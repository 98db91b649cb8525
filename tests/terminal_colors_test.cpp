// The colours a terminal really shows: the real programs run in a
// pseudo-terminal whose output drives an independent emulator (libvterm), and
// every cell's colours are compared with the attributes of the reviewed golden
// screens. This sees what a screen capture of tmux cannot: the background of
// cells that curses cleared rather than wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"

namespace {

using platform::ColorScheme;

// The attribute of each cell of a golden screen, row by row.
std::vector<std::vector<int>> golden_attributes(const std::string& name) {
  std::ifstream in(std::string{TEST_SOURCE_DIR} + "/golden/" + name + ".screen");
  std::string line;
  for (int skip = 0; skip < 26; ++skip) std::getline(in, line);
  std::getline(in, line);
  std::map<char, int> legend;
  std::istringstream entries(line.substr(line.find("attributes") + 10));
  std::string entry;
  while (entries >> entry) legend[entry[0]] = std::stoi(entry.substr(2), nullptr, 16);
  std::vector<std::vector<int>> rows;
  while (std::getline(in, line) && rows.size() < 25) {
    std::vector<int> row;
    for (std::size_t column = 1; column + 1 < line.size(); ++column) {
      row.push_back(legend[line[column]]);
    }
    rows.push_back(row);
  }
  return rows;
}

// The emulator's view of one cell in the terms of the colour schemes.
struct Seen {
  int foreground = -1;  // colour index, -1 for the terminal's default
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool blank = false;
};

std::string describe(const Seen& seen) {
  std::ostringstream out;
  out << "fg " << seen.foreground << " bg " << seen.background << (seen.bold ? " bold" : "")
      << (seen.reverse ? " reverse" : "");
  return out.str();
}

// The attribute most cells of a screen have: its work area's.
int work_attribute(const std::vector<std::vector<int>>& attributes) {
  std::map<int, int> cells;
  for (const auto& row : attributes) {
    for (const int attr : row) ++cells[attr];
  }
  return std::max_element(cells.begin(), cells.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The PC's sixteen colours in their BIOS numbers, each as the number of the
// same colour in the ANSI palette (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white; 8 more for the bright ones).
enum Ansi { black, red, green, yellow, blue, magenta, cyan, white, bright };
constexpr int ansi_colour[16] = {
    black,             // 0 black
    blue,              // 1 blue
    green,             // 2 green
    cyan,              // 3 cyan
    red,               // 4 red
    magenta,           // 5 magenta
    yellow,            // 6 brown
    white,             // 7 light grey
    bright + black,    // 8 dark grey
    bright + blue,     // 9 light blue
    bright + green,    // 10 light green
    bright + cyan,     // 11 light cyan
    bright + red,      // 12 light red
    bright + magenta,  // 13 light magenta
    bright + yellow,   // 14 yellow
    bright + white,    // 15 white
};

// What a cell of the attribute must look like. The text colour of a blank is
// not seen, so it is not compared. On a monochrome terminal the work area is
// plain; another background is reverse video, and text stands out in bold
// unless it has the colour that plain or reverse video gives it there.
Seen expected_look(int attr, ColorScheme scheme, bool blank, int work_attr) {
  const int foreground = attr & 15;
  const int background = attr >> 4;
  Seen seen;
  seen.blank = blank || foreground == background;
  switch (scheme) {
    case ColorScheme::sixteen:
      seen.foreground = ansi_colour[foreground];
      seen.background = ansi_colour[background];
      break;
    case ColorScheme::eight:
      seen.foreground = ansi_colour[foreground & 7];
      seen.background = ansi_colour[background & 7];
      seen.bold = (foreground & 8) != 0;
      break;
    case ColorScheme::monochrome:
      seen.reverse = background != work_attr >> 4;
      seen.bold = foreground != (seen.reverse ? work_attr >> 4 : work_attr & 15);
      break;
  }
  return seen;
}

int color_index(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return -2;  // a direct colour, which the programs never send
}

// A program in a pseudo-terminal of 80x25 and the emulator that reads it.
class EmulatedTerminal {
 public:
  // no_color: the value of NO_COLOR, or nullptr to run without it.
  EmulatedTerminal(const std::string& term, const char* no_color, const std::string& office,
                   const std::vector<std::string>& argv)
      : vterm_(vterm_new(25, 80)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      if (chdir(office.c_str()) != 0) _exit(126);
      setenv("TERM", term.c_str(), 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      if (no_color != nullptr) {
        setenv("NO_COLOR", no_color, 1);
      } else {
        unsetenv("NO_COLOR");
      }
      std::vector<char*> args;
      args.reserve(argv.size() + 1);
      for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~EmulatedTerminal() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vterm_);
  }
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  // How long a screen may take to come: the sanitizer build on a busy
  // machine can take seconds, and every wait ends as soon as it is there.
  static constexpr std::chrono::seconds patience{30};

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads the terminal until the text is on its screen.
  void wait_for_text(const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (screen_text().find(text) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no '" << text << "' on the screen";
      read_output(20);
    }
  }

  // Types one key and reads the terminal until its answer has come and the
  // terminal has been quiet a while; the bytes of the answer.
  std::size_t bytes_for(const std::string& key) {
    const std::size_t before = received_;
    type(key);
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (received_ == before && std::chrono::steady_clock::now() < give_up) read_output(20);
    read_output(100);
    return received_ - before;
  }

  // Reads the terminal until every cell looks as the golden screen's
  // attributes say; the differences left once the patience is spent fail the test.
  void expect_colors(const std::string& golden, ColorScheme scheme) {
    const auto attributes = golden_attributes(golden);
    ASSERT_EQ(attributes.size(), 25u) << golden;
    const int work_attr = work_attribute(attributes);
    const auto give_up = std::chrono::steady_clock::now() + patience;
    std::vector<std::string> differences;
    do {
      read_output(20);
      differences.clear();
      for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
          const Seen seen = look_at(row, column);
          const Seen expected =
              expected_look(attributes[row][column], scheme, seen.blank, work_attr);
          if (!same_look(seen, expected) && differences.size() < 10) {
            differences.push_back("row " + std::to_string(row + 1) + " column " +
                                  std::to_string(column + 1) + ": " + describe(seen) +
                                  ", expected " + describe(expected));
          }
        }
      }
    } while (!differences.empty() && std::chrono::steady_clock::now() < give_up);
    for (const std::string& difference : differences) ADD_FAILURE() << golden << ": " << difference;
  }

 private:
  void read_output(int wait_ms) {
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, wait_ms) > 0) {
      char buffer[8192];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return;
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
      received_ += static_cast<std::size_t>(got);
      wait_ms = 0;
    }
  }

  // The screen's ASCII characters, rows one after another; others as '?'.
  std::string screen_text() const {
    std::string text;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const std::uint32_t c = cell.chars[0];
        text += c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '?';
      }
    }
    return text;
  }

  Seen look_at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    Seen seen;
    seen.foreground = color_index(cell.fg);
    seen.background = color_index(cell.bg);
    seen.bold = cell.attrs.bold != 0;
    seen.reverse = cell.attrs.reverse != 0;
    seen.blank = cell.chars[0] == 0 || cell.chars[0] == U' ' || cell.chars[0] == 0xA0;
    return seen;
  }

  static bool same_look(const Seen& seen, const Seen& expected) {
    if (seen.background != expected.background || seen.reverse != expected.reverse) return false;
    return expected.blank || (seen.foreground == expected.foreground && seen.bold == expected.bold);
  }

  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  pid_t child_ = -1;
  int master_ = -1;
  std::size_t received_ = 0;  // bytes read from the terminal
};

// A terminal type, the NO_COLOR setting (nullptr for none) and the colour
// scheme the programs must draw in there.
struct TerminalCase {
  const char* name;
  const char* term;
  const char* no_color;
  ColorScheme scheme;
};

// A scratch copy of the sample office, removed with the fixture.
class TerminalColorsTest : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    office = std::filesystem::temp_directory_path() /
             ("vek-colors-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::copy(std::string{SOURCE_DIR} + "/demo", office,
                          std::filesystem::copy_options::recursive);
  }
  void TearDown() override { std::filesystem::remove_all(office); }

  ColorScheme scheme() const { return GetParam().scheme; }

  std::filesystem::path office;
  static inline int counter = 0;
};

const std::string pgdn = "\x1b[6~";

TEST_P(TerminalColorsTest, installer_log_in_then_every_screen_in_the_users_colours) {
  EmulatedTerminal terminal(GetParam().term, GetParam().no_color, office,
                            {VEKINSTL_BINARY, "DEM", "DM"});
  terminal.expect_colors("installer_log_in", scheme());
  // Each key after the screen it answers: a field drops a key typed ahead of it.
  terminal.type("DEM");
  terminal.wait_for_text("Enter  Application     Code");
  terminal.type("DM\r");
  for (int screen = 1; screen <= 8; ++screen) {
    if (screen > 1) terminal.type(pgdn);
    terminal.wait_for_text("Screen #" + std::to_string(screen) + " of 8");
    terminal.expect_colors("installer_screen_" + std::to_string(screen), scheme());
  }
  // Back on the first screen, the field that F2 empties is drawn in the same
  // colours: the cleared cells are dots of the field, not the terminal's.
  for (int screen = 7; screen >= 1; --screen) {
    terminal.type("\x1b[5~");
    terminal.wait_for_text("Screen #" + std::to_string(screen) + " of 8");
  }
  terminal.type("\x1bOQ");
  terminal.wait_for_text("User  Name         :.......");
  terminal.expect_colors("installer_screen_1", scheme());
}

TEST_P(TerminalColorsTest, user_setup_recoloured_when_a_user_is_chosen) {
  EmulatedTerminal terminal(GetParam().term, GetParam().no_color, office,
                            {VEKUSER_BINARY, "/x", "y"});
  terminal.expect_colors("user_screen_1", scheme());
  terminal.type("DEM");
  terminal.wait_for_text("Demonstration User");
  terminal.expect_colors("user_screen_1_read", scheme());
  terminal.type(pgdn);
  terminal.expect_colors("user_screen_2_read", scheme());
}

// A field in other colours than most of its screen: the log-in prompt and the
// initials before a user is read. Curses returns to its default pair at the
// end of every update, so the field's pair becomes the default once typing
// starts there, without a repaint: after the first character each costs a
// byte or so, and every cell keeps its colours. Monochrome draws the field in
// reverse video, which no default pair spares.
TEST_P(TerminalColorsTest, typing_in_a_field_of_other_colours_sends_few_bytes) {
  struct Prompt {
    const char* binary;
    std::vector<std::string> arguments;
    const char* golden;
    const char* typed_after;  // the rest of the initials, then the screen that follows
    const char* next_golden;
  };
  const Prompt prompts[] = {
      {VEKINSTL_BINARY, {"DEM", "DM"}, "installer_log_in", "M", nullptr},
      {VEKUSER_BINARY, {"/x", "y"}, "user_screen_1", "M", "user_screen_1_read"},
  };
  for (const Prompt& prompt : prompts) {
    std::vector<std::string> argv{prompt.binary};
    argv.insert(argv.end(), prompt.arguments.begin(), prompt.arguments.end());
    EmulatedTerminal terminal(GetParam().term, GetParam().no_color, office, argv);
    terminal.expect_colors(prompt.golden, scheme());
    terminal.bytes_for("D");
    const std::size_t typed = terminal.bytes_for("E");
    if (scheme() != ColorScheme::monochrome) {
      EXPECT_LE(typed, 5u) << prompt.golden;
    }
    terminal.expect_colors(prompt.golden, scheme());
    const std::size_t erased = terminal.bytes_for("\x7f");
    if (scheme() != ColorScheme::monochrome) {
      EXPECT_LE(erased, 5u) << prompt.golden;
    }
    terminal.expect_colors(prompt.golden, scheme());
    terminal.type("E");
    terminal.wait_for_text("DE");
    terminal.type(prompt.typed_after);
    if (prompt.next_golden == nullptr) {
      terminal.wait_for_text("Enter  Application     Code");
      terminal.type("DM\r");
      terminal.wait_for_text("Screen #1 of 8");
      terminal.expect_colors("installer_screen_1", scheme());
    } else {
      terminal.wait_for_text("Demonstration User");
      terminal.expect_colors(prompt.next_golden, scheme());
    }
  }
}

// Sixteen colours, the eight-colour fallback and monochrome; NO_COLOR set and
// not empty draws a colour terminal as a monochrome one, empty it does not.
const TerminalCase terminal_cases[] = {
    {"xterm_256color", "xterm-256color", nullptr, ColorScheme::sixteen},
    {"xterm", "xterm", nullptr, ColorScheme::eight},
    {"vt220", "vt220", nullptr, ColorScheme::monochrome},
    {"xterm_256color_no_color", "xterm-256color", "1", ColorScheme::monochrome},
    {"xterm_no_color_empty", "xterm", "", ColorScheme::eight},
};

INSTANTIATE_TEST_SUITE_P(terminals, TerminalColorsTest, ::testing::ValuesIn(terminal_cases),
                         [](const auto& terminal) { return std::string(terminal.param.name); });

}  // namespace
