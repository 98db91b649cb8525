// The emulated PC: video BIOS, the text-graphics library's positioned text,
// keyboard buffer, clock and standard output, over one backend.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/backend.h"
#include "platform/pc/keys.h"
#include "platform/pc/video.h"

namespace platform {

class PrinterPort;

// Ending the program from inside a wait (lost terminal, termination signal)
// unwinds to main(), so that every owner of the terminal can restore it.
struct ProgramExit {
  int status;
};

struct PcState {
  VideoMemory video;   // the one display page
  int video_mode = 3;  // 80x25 colour text
  int active_page = 0;
  int text_row = 1;  // text-graphics position, 1-based
  int text_column = 1;
  int text_color = 7;  // text-graphics current colours
  long background_color = 0;
  std::deque<KeyCode> keys;          // keyboard buffer
  std::optional<std::string> paste;  // a paste for the field being edited, not yet taken
  Backend* backend = nullptr;
  PrinterPort* printer = nullptr;
};

extern PcState pc;

// Starts afresh on a blank screen with the given backend (not owned).
void reset_pc(Backend* backend);

// Video BIOS services; positions are 0-based.
struct VideoStateInfo {
  int mode;
  int columns;
  int page;
};
VideoStateInfo bios_video_state();
void bios_set_cursor_position(int row, int column, int page);
Cursor bios_cursor(int page);
// CH and CL as the BIOS takes them: bit 5 of CH hides the cursor.
void bios_set_cursor_shape(int ch, int cl);
// Scrolls the rectangle up (or down) by lines, blanking freed lines in attr; 0 lines clears it.
void bios_scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
void bios_scroll_down(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
// Writes count copies at the cursor; the cursor does not move and nothing scrolls.
void bios_write_char_attr(std::uint8_t ch, std::uint8_t attr, int count, int page);
Cell bios_read_char_attr(int page);
void bios_select_page(int page);
std::uint8_t bios_shift_flags();

// Text-graphics library: positioned text in current colours, 1-based positions.
// Output wraps at column 80, and wrapping off row 25 scrolls the screen up.
struct TextPosition {
  int row;
  int column;
};
TextPosition text_position();
void set_text_position(int row, int column);
void set_text_color(int color);
void set_background_color(long color);
void out_text(std::string_view text);

// Keyboard.
bool key_ready();    // never blocks
KeyCode take_key();  // blocks until a key comes
// Presents the screen and waits until a key is in the buffer or the time-out
// passes; no time-out waits as long as it takes. True when a key is ready. A
// paste that comes meanwhile is dropped whole: only a field takes a paste.
bool wait_for_key(std::optional<std::chrono::milliseconds> timeout);
// The same for the field editor, which also takes a paste: true when a key or
// a paste is ready (take_paste then gives it).
bool wait_for_key_or_paste(std::optional<std::chrono::milliseconds> timeout);
// The paste waiting, if any, as code page 437 printable characters.
std::optional<std::string> take_paste();
// Drops every key and paste typed so far: the screen presented next asks for
// a key typed for it (a question, a message). Until a key answers it, the
// backend drops a burst still coming and whatever else arrives together
// (Backend::drop_typed_input).
void drop_typed_input();

// A wait for something other than a key (another program's lock, a spooler,
// a printer device), during which the keyboard and the signals are watched.
struct Wait {
  using Clock = std::chrono::steady_clock;
  int fd = -1;  // waited on for events; negative for none (a wait for the deadline)
  short events = 0;
  Clock::time_point deadline;
  // Esc ends the wait and is left in the keyboard buffer for the caller, as
  // a key typed while the PC printed; otherwise it is dropped like any key.
  bool esc_stops = false;
  // From then on the screen is presented: its status line says what the
  // program waits for. None keeps the screen as the operator last saw it.
  std::optional<Clock::time_point> show_from;
};

enum class WaitEnd { ready, timeout, esc };

// Keys typed during the wait answer nothing that follows it: they are
// dropped, also those still coming in when it ends. A terminating signal or
// a lost terminal ends the program from inside the wait (ProgramExit).
WaitEnd wait_for(const Wait& wait);

LocalTime local_time();
void ring_bell();
void write_standard_output(std::string_view text);
// A short pause (the log-in animation).
void pause_briefly(std::chrono::milliseconds length);

}  // namespace platform
