// The scripted backend used by unit tests.
#include "platform/pc/headless_backend.h"

#include <algorithm>
#include <utility>

#include "platform/pc/cp437.h"

namespace platform {

void HeadlessBackend::present(const VideoMemory& video) {
  presented_ = video;
  ++presents_;
  presented_texts_.push_back(screen_text(video));
  drop_if_due();
  if (on_present) on_present(video);
}

void HeadlessBackend::drop_if_due() {
  if (!drop_due_) return;
  drop_due_ = false;
  input_drops_.push_back({screen_text(presented_), now_, waits_.size()});
}

bool HeadlessBackend::showed(std::string_view text) const {
  for (const std::string& screen : presented_texts_) {
    if (screen.find(text) != std::string::npos) return true;
  }
  return false;
}

Input HeadlessBackend::next_key(std::optional<std::chrono::milliseconds> timeout) {
  // A key-ready test never takes a scripted key: keys typed ahead of a prompt are
  // put straight into the keyboard buffer by the test.
  drop_if_due();
  if (timeout && timeout->count() == 0) return Input::timed_out();
  waits_.push_back(timeout);
  if (script_.empty()) return Input::closed(3);
  const Step step = script_.front();
  if (timeout && *timeout < step.delay) {
    let_time_pass(*timeout);
    return Input::timed_out();
  }
  let_time_pass(step.delay);
  script_.pop_front();
  if (step.paste) return Input::of_paste(*step.paste);
  return Input::of_key(step.key);
}

LocalTime HeadlessBackend::local_time() {
  using namespace std::chrono;
  const sys_days date = floor<days>(now_);
  const year_month_day ymd{date};
  const hh_mm_ss clock{now_ - date};
  return LocalTime{static_cast<int>(ymd.year()),
                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())),
                   static_cast<int>(clock.hours().count()),
                   static_cast<int>(clock.minutes().count()),
                   static_cast<int>(clock.seconds().count()),
                   static_cast<int>(clock.subseconds().count()),
                   static_cast<int>(weekday{date}.c_encoding()),
                   0};
}

void HeadlessBackend::set_time(const LocalTime& time) {
  using namespace std::chrono;
  const year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                            day{static_cast<unsigned>(time.day)}};
  now_ = sys_days{date} + hours{time.hour} + minutes{time.minute} + seconds{time.second} +
         milliseconds{time.millisecond};
}

void HeadlessBackend::pause(std::chrono::milliseconds length) {
  ++pauses_;
  let_time_pass(length);
}

// The script is a timeline: time passing brings the keys after the next one
// nearer too.
void HeadlessBackend::let_time_pass(std::chrono::milliseconds length) {
  now_ += length;
  for (Step& step : script_) {
    if (length.count() == 0) break;
    const std::chrono::milliseconds taken = std::min(step.delay, length);
    step.delay -= taken;
    length -= taken;
  }
}

Input HeadlessBackend::wait_for_descriptor(int fd, short events,
                                           std::chrono::milliseconds timeout) {
  drop_if_due();
  if (wait_script_.empty()) return Backend::wait_for_descriptor(fd, events, timeout);
  Input input = std::move(wait_script_.front());
  wait_script_.pop_front();
  return input;
}

void HeadlessBackend::queue_keys(std::initializer_list<KeyCode> keys) {
  for (const KeyCode key : keys) queue_key(key);
}

void HeadlessBackend::queue_text(std::string_view text) {
  for (const char byte : text) queue_key(static_cast<KeyCode>(static_cast<unsigned char>(byte)));
}

void HeadlessBackend::queue_key(KeyCode key) {
  script_.push_back(Step{next_delay_, key, std::nullopt});
  next_delay_ = {};
}

void HeadlessBackend::queue_paste(std::string_view text) {
  script_.push_back(Step{next_delay_, 0, std::string(text)});
  next_delay_ = {};
}

void HeadlessBackend::queue_delay(std::chrono::milliseconds delay) {
  next_delay_ += delay;
}

std::string screen_row_text(const VideoMemory& video, int row) {
  std::string text;
  for (int column = 0; column < screen_columns; ++column) {
    append_utf8(text, cp437_to_unicode[video.at(row - 1, column).ch]);
  }
  return text;
}

std::string screen_text(const VideoMemory& video) {
  std::string text;
  for (int row = 1; row <= screen_rows; ++row) {
    if (row > 1) text += '\n';
    text += screen_row_text(video, row);
  }
  return text;
}

}  // namespace platform
