// A backend without a terminal: tests script the keys and the clock and read
// the presented screen back as text or as cells.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/backend.h"

namespace platform {

class HeadlessBackend final : public Backend {
 public:
  void present(const VideoMemory& video) override;
  // Scripted keys come one by one, each as soon as the one before it unless a
  // delay is queued between them. A wait lasts until the next key comes or its
  // time-out passes, and the clock moves on by as much. An empty script ends the
  // input at once, so a test that waits for a key it never scripted fails fast
  // instead of hanging.
  Input next_key(std::optional<std::chrono::milliseconds> timeout) override;
  LocalTime local_time() override;
  void ring_bell() override { ++bells_; }
  void write_output(std::string_view text) override { output_ += text; }
  // The clock moves on by the length; keys that come meanwhile stay queued.
  void pause(std::chrono::milliseconds length) override;
  // The next scripted happening of a wait (queue_wait_input); with none
  // scripted, the descriptor itself is polled for the time-out.
  Input wait_for_descriptor(int fd, short events, std::chrono::milliseconds timeout) override;
  // Scripted keys are typed for what comes next, so nothing is dropped; where
  // and when the drop would come (the next present or wait) is kept for the
  // test (input_drops).
  void drop_typed_input() override { drop_due_ = true; }

  void queue_keys(std::initializer_list<KeyCode> keys);
  void queue_text(std::string_view text);  // one key per byte
  // A bracketed paste whose printable characters are `text`, as the terminal
  // backend hands one over.
  void queue_paste(std::string_view text);
  // The next key queued comes this much later than the one before it.
  void queue_delay(std::chrono::milliseconds delay);
  std::size_t pending_keys() const { return script_.size(); }
  // What comes during waits for a lock, a spooler or a printer, apart from
  // the keys of the prompts: a key typed meanwhile, a time-out, or the end of
  // the program (closed, as a terminating signal brings).
  void queue_wait_input(const Input& input) { wait_script_.push_back(input); }
  std::size_t pending_wait_inputs() const { return wait_script_.size(); }

  // The weekday follows from the date.
  void set_time(const LocalTime& time);
  // The time-out of every wait for a key so far, in order (nullopt: none); a
  // key-ready test is no wait.
  const std::vector<std::optional<std::chrono::milliseconds>>& waits() const { return waits_; }
  const VideoMemory& presented() const { return presented_; }
  // True when any screen presented so far held the text (UTF-8).
  bool showed(std::string_view text) const;
  int presents() const { return presents_; }
  using Time = std::chrono::sys_time<std::chrono::milliseconds>;
  Time now() const { return now_; }
  // Each drop of typed input: what the presented screen showed then (UTF-8),
  // the time, and how many waits for a key had begun before it.
  struct InputDrop {
    std::string screen;
    Time time;
    std::size_t waits_before;
  };
  const std::vector<InputDrop>& input_drops() const { return input_drops_; }
  int bells() const { return bells_; }
  int pauses() const { return pauses_; }
  const std::string& output() const { return output_; }

  // Runs at every present, after the screen is taken: what another program
  // does while this one waits at what the screen shows.
  std::function<void(const VideoMemory&)> on_present;

 private:
  struct Step {
    std::chrono::milliseconds delay{0};  // after the key before it came
    KeyCode key = 0;
    std::optional<std::string> paste;  // a paste in place of the key
  };
  void queue_key(KeyCode key);
  void drop_if_due();
  void let_time_pass(std::chrono::milliseconds length);

  std::deque<Step> script_;
  std::chrono::milliseconds next_delay_{0};  // for the next key queued
  Time now_ = std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} + std::chrono::hours{9} +
              std::chrono::minutes{5};
  std::vector<std::optional<std::chrono::milliseconds>> waits_;
  std::deque<Input> wait_script_;
  VideoMemory presented_{};
  std::vector<std::string> presented_texts_;
  std::vector<InputDrop> input_drops_;
  bool drop_due_ = false;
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
