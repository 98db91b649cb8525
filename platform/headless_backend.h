// A backend without a terminal: tests script the keys and the clock and read
// the presented screen back as text or as cells.
#pragma once

#include <chrono>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform {

class HeadlessBackend final : public Backend {
 public:
  void present(const VideoMemory& video) override;
  // Scripted keys come one by one; an empty script ends the input at once, so a
  // test that waits for a key it never scripted fails fast instead of hanging.
  Input next_key(std::optional<std::chrono::milliseconds> timeout) override;
  LocalTime local_time() override { return time_; }
  void ring_bell() override { ++bells_; }
  void write_output(std::string_view text) override { output_ += text; }
  void pause(std::chrono::milliseconds) override { ++pauses_; }
  // The next scripted happening of a wait (queue_wait_input); with none
  // scripted, the descriptor itself is polled for the time-out.
  Input wait_for_descriptor(int fd, short events, std::chrono::milliseconds timeout) override;

  void queue_keys(std::initializer_list<KeyCode> keys);
  void queue_text(std::string_view text);  // one key per byte
  // A wait that times out (the minute passes) before the next scripted key.
  void queue_timeout(std::optional<LocalTime> new_time = std::nullopt);
  std::size_t pending_keys() const { return script_.size(); }
  // What comes during waits for a lock, a spooler or a printer, apart from
  // the keys of the prompts: a key typed meanwhile, a time-out, or the end of
  // the program (closed, as a terminating signal brings).
  void queue_wait_input(const Input& input) { wait_script_.push_back(input); }
  std::size_t pending_wait_inputs() const { return wait_script_.size(); }

  void set_time(const LocalTime& time) { time_ = time; }
  const VideoMemory& presented() const { return presented_; }
  // True when any screen presented so far held the text (UTF-8).
  bool showed(std::string_view text) const;
  int presents() const { return presents_; }
  int bells() const { return bells_; }
  int pauses() const { return pauses_; }
  const std::string& output() const { return output_; }

 private:
  struct Step {
    bool timeout = false;
    KeyCode key = 0;
    std::optional<LocalTime> new_time;
  };
  std::deque<Step> script_;
  std::deque<Input> wait_script_;
  LocalTime time_{2026, 12, 20, 9, 5, 0, 0, 0};
  VideoMemory presented_{};
  std::vector<std::string> presented_texts_;
  int presents_ = 0;
  int bells_ = 0;
  int pauses_ = 0;
  std::string output_;
};

// Screen read-back helpers for tests: one row as UTF-8 text (CP437 glyphs),
// and one row of attribute bytes.
std::string screen_row_text(const VideoMemory& video, int row);  // row 1..25
std::string screen_text(const VideoMemory& video);               // 25 lines joined by '\n'

}  // namespace platform
