// How the emulated PC meets the world: a real terminal or a scripted test.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/pc/keys.h"
#include "platform/pc/video.h"

namespace platform {

struct LocalTime {
  int year = 2000;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 6;             // 0 Sunday .. 6 Saturday
  int utc_offset_minutes = 0;  // of the time zone in force: east of Greenwich is positive
};

// What a wait for input brought.
struct Input {
  enum class Kind { key, paste, timeout, closed, ready };
  Kind kind = Kind::timeout;  // ready: the descriptor of wait_for_descriptor
  KeyCode key = 0;            // for Kind::key
  int exit_status = 1;        // for Kind::closed: the status the program ends with
  std::string text;           // for Kind::paste: its printable characters, code page 437

  static Input of_key(KeyCode key) { return Input{Kind::key, key, 0, {}}; }
  static Input of_paste(std::string text) { return Input{Kind::paste, 0, 0, std::move(text)}; }
  static Input timed_out() { return Input{Kind::timeout, 0, 0, {}}; }
  static Input closed(int exit_status) { return Input{Kind::closed, 0, exit_status, {}}; }
  static Input became_ready() { return Input{Kind::ready, 0, 0, {}}; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the video memory; called whenever the program is about to wait for a key.
  virtual void present(const VideoMemory& video) = 0;
  // Waits for the next key; no timeout means wait as long as it takes. Never spins.
  virtual Input next_key(std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual LocalTime local_time() = 0;
  virtual void ring_bell() = 0;
  // Text for the program's standard output (usage and farewell lines).
  virtual void write_output(std::string_view text) = 0;
  // A short pause with the screen shown (the log-in animation); keys stay queued.
  virtual void pause(std::chrono::milliseconds length) = 0;
  // The screen presented next asks for a key typed for it (a question, a
  // message). Once it is drawn (or at the next wait, should one come first),
  // what the operator has typed so far is dropped, and until the next key is
  // given, whatever arrives together (a burst still coming, a paste marked or
  // not, keys typed faster than a person types), so that only a key typed for
  // that screen answers it. Nothing waits before the screen is drawn, and a
  // key typed for it is given at once. Scripted input is typed for what comes
  // next, so by default there is nothing to drop.
  virtual void drop_typed_input() {}
  // Waits until fd (none when negative) is ready for the poll events, a key
  // comes or the time-out passes, watching the signals as next_key does, so
  // that a wait for something else (a lock, a spooler, a printer) still hears
  // the operator. Backends without a keyboard wait on the descriptor alone.
  virtual Input wait_for_descriptor(int fd, short events, std::chrono::milliseconds timeout);
};

// The wait on the descriptor alone: ready or timed out. What a backend without
// a keyboard does, and what a wait does where no program runs.
Input wait_on_descriptor_alone(int fd, short events, std::chrono::milliseconds timeout);

}  // namespace platform
