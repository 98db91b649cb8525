// The terminal backend: the video memory drawn through curses, raw input
// through the key decoder, and the waits that hear the keys and the signals.
#include "platform/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/pc/system_clock.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/ncursesw.h"
#include "platform/terminal/session.h"
#include "platform/terminal/signals.h"

namespace platform {

bool standard_streams_are_terminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}
std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  std::unique_ptr<TerminalSession> session = TerminalSession::open(error);
  if (!session) return nullptr;
  return std::unique_ptr<TerminalBackend>{new TerminalBackend(std::move(session))};
}

TerminalBackend::TerminalBackend(std::unique_ptr<TerminalSession> session)
    : session_(std::move(session)) {}

TerminalBackend::~TerminalBackend() {
  session_.reset();
  if (!output_.empty()) {
    std::fwrite(output_.data(), 1, output_.size(), stdout);
    std::fflush(stdout);
  }
}

bool TerminalBackend::fits() const {
  return LINES >= screen_rows && COLS >= screen_columns;
}

void TerminalBackend::present(const VideoMemory& video) {
  video_ = video;
  presented_ = true;
  if (fits()) {
    draw();
  } else {
    show_size_note();
  }
  if (drop_due_) drop_waiting_input();
}

void TerminalBackend::draw() {
  const TerminalWrite writing;
  if (session_->scheme() == ColorScheme::monochrome) {
    const std::uint8_t work = choose_work_attribute(video_, work_attr_);
    if (work != work_attr_) {
      // Every cell's look follows from the work area's colours: draw them all anew.
      work_attr_ = work;
      drawn_ = false;
      styles_made_ = false;
    }
  }
  if (!styles_made_) {
    styles_ = choose_cell_styles(session_->scheme(), session_->color_pairs(), work_attr_);
    styles_made_ = true;
  }
  // Only the pair and the blank of each cell are kept: a cell's whole style is
  // looked up again where its row is drawn, which keeps this frame small.
  const auto style_of = [this](std::size_t i) -> const CellStyle& {
    return styles_[video_.cells[i].attr];
  };
  CellPairs pairs{};
  CellFlags blanks{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const CellStyle& style = style_of(i);
    pairs[i] = style.pair;
    blanks[i] = style.blank;
  }
  const int work_pair =
      session_->default_pair_possible() ? choose_default_pair(pairs, work_pair_) : 0;
  if (work_pair != work_pair_ || (!drawn_ && work_pair != default_pair_)) {
    // Cells curses holds in pair 0 change colour with it: repaint them all.
    // A repaint clears the screen in pair 0, so it is the work area's pair.
    session_->assume_default_pair(work_pair);
    work_pair_ = default_pair_ = work_pair;
    clearok(curscr, TRUE);
    drawn_ = false;
  }
  if (!drawn_) werase(stdscr);
  CellFlags changed{};
  CellFlags row_end_blanks{};
  for (std::size_t i = 0; i < changed.size(); ++i) {
    changed[i] = !drawn_ || video_.cells[i] != shown_.cells[i];
  }
  for (int row = 0; row < screen_rows; ++row) {
    const int last = (row + 1) * screen_columns - 1;
    const Cell end = video_.cells[last];
    if (end.ch != ' ' && !blanks[last]) continue;
    for (int i = last; i >= row * screen_columns && video_.cells[i] == end; --i) {
      row_end_blanks[i] = true;
    }
  }
  const CellFlags sent = choose_sent_cells(changed, row_end_blanks);
  if (drawn_ && default_pair_ != 0) {
    const Cursor& cursor = video_.cursor;
    const std::optional<std::size_t> cursor_cell =
        cursor.visible ? std::optional<std::size_t>{static_cast<std::size_t>(
                             std::clamp(cursor.row, 0, screen_rows - 1) * screen_columns +
                             std::clamp(cursor.column, 0, screen_columns - 1))}
                       : std::nullopt;
    const int typing_pair = choose_typing_pair(pairs, sent, cursor_cell, default_pair_);
    if (typing_pair != default_pair_) {
      session_->switch_default_pair(default_pair_, typing_pair);
      std::replace(handed_.begin(), handed_.end(), 0, default_pair_);
      default_pair_ = typing_pair;
    }
  }
  hand_curses_pairs(pairs, sent, default_pair_, handed_);
  std::array<cchar_t, screen_columns> line{};
  for (int row = 0; row < screen_rows; ++row) {
    const int first = row * screen_columns;
    if (!std::any_of(changed.begin() + first, changed.begin() + first + screen_columns,
                     [](bool cell) { return cell; })) {
      continue;
    }
    for (int column = 0; column < screen_columns; ++column) {
      const auto i = static_cast<std::size_t>(first) + static_cast<std::size_t>(column);
      // Runs of one cell (blanks, rules) are common: the cell before is copied.
      if (column > 0 && video_.cells[i] == video_.cells[i - 1] && handed_[i] == handed_[i - 1]) {
        line[column] = line[column - 1];
        continue;
      }
      const CellStyle& style = style_of(i);
      const Glyph glyph = style.blank ? Glyph{} : session_->glyph(video_.cells[i].ch);
      const wchar_t text[2] = {glyph.text, L'\0'};
      const attr_t attributes = glyph.attributes | (style.bold ? A_BOLD : A_NORMAL) |
                                (style.reverse ? A_REVERSE : A_NORMAL);
      if (column == 0 || handed_[i] != handed_[i - 1]) session_->make_pair(handed_[i]);
      setcchar(&line[column], text, attributes, static_cast<short>(handed_[i]), nullptr);
    }
    // mvadd_wchnstr neither wraps nor moves the cursor, so the bottom-right
    // cell is stored like any other; curses then writes it without scrolling
    // (curs_add_wchstr(3X)).
    mvadd_wchnstr(row, 0, line.data(), screen_columns);
  }
  shown_ = video_;
  drawn_ = true;
  ever_drawn_ = true;
  show_cursor();
}

// The update is one write; where the cursor's look changes, a write of its
// own comes before it (hidden before the update draws) or after it (shown
// where the update left it).
void TerminalBackend::show_cursor() {
  const TerminalWrite writing;
  const Cursor& cursor = video_.cursor;
  if (!cursor.visible && cursor_visible_ != false) {
    session_->set_cursor_look(std::nullopt, false);
    cursor_visible_ = false;
  }
  // A hidden cursor is left where the update ends: moving it costs bytes
  // and shows nothing.
  leaveok(stdscr, cursor.visible ? FALSE : TRUE);
  wmove(stdscr, std::clamp(cursor.row, 0, screen_rows - 1),
        std::clamp(cursor.column, 0, screen_columns - 1));
  wnoutrefresh(stdscr);
  doupdate();
  if (!cursor.visible) return;
  // Scan lines 1-5 are the insert mode's tall block, 6-7 the usual underline.
  const CursorShape shape = cursor.start_line < 6 ? CursorShape::block : CursorShape::underline;
  std::optional<bool> block;
  if (session_->cursor_shape_supported() && shape != cursor_shape_) {
    block = shape == CursorShape::block;
    cursor_shape_ = shape;
  }
  if (block || cursor_visible_ != true) {
    session_->set_cursor_look(block, true);
    cursor_visible_ = true;
  }
}

void TerminalBackend::show_size_note() {
  const TerminalWrite writing;
  drawn_ = false;
  werase(stdscr);
  // Before the first screen Esc leaves, as at a log-in prompt; after it Esc
  // would act on a screen the operator cannot see, and is dropped.
  const std::string note =
      "This program needs a terminal of at least 80 columns and 25 rows (now " +
      std::to_string(COLS) + "x" + std::to_string(LINES) + ").\n" +
      (ever_drawn_ ? "Enlarge the window to go on, or press Ctrl-C to leave without saving."
                   : "Enlarge the window to go on, or press Esc to leave.");
  mvaddnstr(0, 0, note.c_str(), static_cast<int>(note.size()));
  if (cursor_visible_ != false) {
    session_->set_cursor_look(std::nullopt, false);
    cursor_visible_ = false;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::repaint() {
  clearok(curscr, TRUE);
  drawn_ = false;
  if (!presented_) return;
  if (fits()) {
    draw();
  } else {
    show_size_note();
  }
}

void TerminalBackend::resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  repaint();
}

void TerminalBackend::take_signals() {
  bool resized = false;
  bool stopped = false;
  bool continued = false;
  std::array<unsigned char, 64> numbers{};
  ssize_t count = 0;
  while ((count = read(terminal_state.pipe_read, numbers.data(), numbers.size())) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      switch (numbers[i]) {
        case SIGWINCH:
          resized = true;
          break;
        case SIGTSTP:
          stopped = true;
          break;
        case SIGCONT:
          continued = true;
          break;
        default:
          if (!exit_status_) exit_status_ = 128 + numbers[i];
          break;
      }
    }
  }
  if (exit_status_) return;
  if (stopped) {
    session_->suspend();
    cursor_shape_ = CursorShape::unknown;
    cursor_visible_.reset();
  }
  // The size may have changed while the program was stopped.
  if (stopped || resized) {
    resize();
  } else if (continued) {
    repaint();
  }
}

TerminalBackend::InputRead TerminalBackend::read_input(
    short events, std::chrono::steady_clock::time_point arrived) {
  std::array<char, 256> bytes{};
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count > 0) {
    pending_.add({bytes.data(), static_cast<std::size_t>(count)}, arrived);
    return InputRead::bytes;
  }
  // Nothing to read is the end of input only where poll saw the terminal go.
  if (count == 0) {
    return (events & (POLLHUP | POLLERR | POLLNVAL)) == 0 ? InputRead::nothing : InputRead::lost;
  }
  return errno == EINTR || errno == EAGAIN ? InputRead::nothing : InputRead::lost;
}

std::chrono::steady_clock::time_point input_arrival(
    std::chrono::steady_clock::time_point asked, std::chrono::steady_clock::time_point answered,
    std::chrono::steady_clock::time_point seen_empty) {
  constexpr std::chrono::milliseconds at_once{1};
  return answered - asked < at_once ? std::max(seen_empty, answered - escape_delay) : answered;
}

// The size note hides the screen that a key would act on, so keys typed behind
// it are dropped, each with a bell; a partial sequence waits for its end. Esc
// before the program's first screen ends the program with status 0.
void TerminalBackend::drop_keys_behind_note() {
  for (;;) {
    const Decoded decoded = pending_.take(std::chrono::steady_clock::now(), session_->keys());
    if (decoded.match == Match::partial) return;
    if (decoded.match == Match::paste) {
      pending_.take_paste();
      ring_bell();
      continue;
    }
    if (decoded.match != Match::complete) continue;
    if (decoded.key == key_esc && !ever_drawn_) {
      pending_.clear();
      exit_status_ = 0;
      return;
    }
    ring_bell();
  }
}

Input TerminalBackend::next_key(std::optional<std::chrono::milliseconds> timeout) {
  return wait_for_input(timeout, -1, 0);
}

Input TerminalBackend::wait_for_descriptor(int fd, short events,
                                           std::chrono::milliseconds timeout) {
  return wait_for_input(timeout, fd, events);
}

Input TerminalBackend::wait_for_input(std::optional<std::chrono::milliseconds> timeout, int fd,
                                      short events) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  bool polled = false;
  if (drop_due_) drop_waiting_input();
  for (;;) {
    if (!fits() && !exit_status_) drop_keys_behind_note();
    if (exit_status_) return Input::closed(*exit_status_);
    bool waiting_for_more = false;
    if (!pending_.empty()) {
      const Decoded decoded = answer_wanted_ ? pending_.take_alone(Clock::now(), session_->keys())
                                             : pending_.take(Clock::now(), session_->keys());
      if (decoded.match != Match::partial) {
        if (decoded.match == Match::complete) {
          answer_wanted_ = false;
          return Input::of_key(decoded.key);
        }
        if (decoded.match == Match::paste) {
          if (!answer_wanted_) return Input::of_paste(pending_.take_paste());
          // Input that came together answers nothing: dropped whole, with a bell.
          ring_bell();
        }
        continue;
      }
      waiting_for_more = true;
    }
    int wait = -1;
    if (timeout) {
      if (polled && Clock::now() >= deadline) return Input::timed_out();
      wait = milliseconds_until(deadline);
    }
    if (waiting_for_more) {
      const int quiet_in = milliseconds_until(pending_.quiet_at());
      wait = wait < 0 ? quiet_in : std::min(wait, quiet_in);
    }
    std::array<pollfd, 3> fds{
        {{STDIN_FILENO, POLLIN, 0}, {terminal_state.pipe_read, POLLIN, 0}, {fd, events, 0}}};
    const Clock::time_point asked = Clock::now();
    const int ready = poll(fds.data(), fds.size(), wait);
    const Clock::time_point answered = Clock::now();
    polled = true;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Input::closed(1);
    }
    // A lost terminal (hang-up, end of input, read error) ends the program.
    const bool input_ready = fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL);
    if (!input_ready) input_seen_empty_ = answered;
    const bool lost = input_ready && read_input(fds[0].revents, input_arrival(asked, answered,
                                                                              input_seen_empty_)) ==
                                         InputRead::lost;
    // Keys that came with a resize were typed behind the note, if it is shown:
    // drop them before the resize uncovers the screen.
    if (input_ready && !lost && !fits()) drop_keys_behind_note();
    if (fds[1].revents & POLLIN) take_signals();
    if (exit_status_) continue;
    if (lost) return Input::closed(1);
    if (fds[2].revents != 0) return Input::became_ready();
  }
}

LocalTime TerminalBackend::local_time() {
  return read_system_clock();
}

void TerminalBackend::ring_bell() {
  const TerminalWrite writing;
  beep();
}

// Code page 437 text for the shell: control bytes (line ends, the bell) act as
// they did on the DOS console, every other byte becomes its glyph.
void TerminalBackend::write_output(std::string_view text) {
  output_ += output_text_as_utf8(text);
}

// The screen presented next asks for a key typed for it: once it is drawn,
// what the terminal has sent so far is dropped (drop_waiting_input). No wait
// comes before it is drawn.
void TerminalBackend::drop_typed_input() {
  drop_due_ = true;
}

// What the terminal has sent by now was typed before the question or message
// now shown, and is dropped. Until a key answers it, only a key that comes
// alone does (PendingInput::take_alone): a burst still coming, a paste and
// keys that arrive together are dropped with it, and a key typed for it is
// answered at once.
void TerminalBackend::drop_waiting_input() {
  using Clock = std::chrono::steady_clock;
  drop_due_ = false;
  pending_.drop_waiting(Clock::now(), session_->keys());
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) &&
         read_input(input.revents, Clock::now()) == InputRead::bytes) {
    pending_.drop_waiting(Clock::now(), session_->keys());
  }
  answer_wanted_ = true;
}

// Keys typed during the pause stay queued, unless the size note hides the
// screen: those are dropped as in next_key, before a resize could uncover it.
// A lost terminal ends the pause; the next wait ends the program.
void TerminalBackend::pause(std::chrono::milliseconds length) {
  const auto deadline = std::chrono::steady_clock::now() + length;
  while (!exit_status_) {
    const int wait = milliseconds_until(deadline);
    if (wait == 0) return;
    const bool watch_input = !fits();
    std::array<pollfd, 2> fds{{{terminal_state.pipe_read, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    if (poll(fds.data(), watch_input ? 2 : 1, wait) <= 0) continue;
    if (watch_input && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      if (read_input(fds[1].revents, std::chrono::steady_clock::now()) == InputRead::lost) return;
      drop_keys_behind_note();
    }
    if (fds[0].revents & POLLIN) take_signals();
  }
}

}  // namespace platform
