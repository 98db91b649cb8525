// The scripted backend used by unit tests.
#include "platform/headless_backend.h"

#include "platform/cp437.h"

namespace platform {

// Plays a scripted run against a simulated clock and records what the program shows. The queue
// functions append steps, each with its delay after the step before; next_key takes them from the
// front. No real time passes for keys and pauses: let_time_pass moves now_ and shortens the delays
// still ahead, and local_time reads that same clock. Each presented screen is kept as text for
// showed, the latest also as cells.
void HeadlessBackend::present(const VideoMemory& video) {
  presented_ = video;
  ++presents_;
  presented_texts_.push_back(screen_text(video));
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
  if (timeout && timeout->count() == 0) return Input{Input::Kind::timeout, 0, 0};
  if (script_.empty()) return Input{Input::Kind::closed, 0, 3};
  const Step step = script_.front();
  if (step.timeout) {
    // A wait without a time-out cannot time out: the scripted tick is skipped.
    script_.pop_front();
    if (step.new_time) time_ = *step.new_time;
    if (!timeout) return next_key(timeout);
    return Input{Input::Kind::timeout, 0, 0};
  }
  script_.pop_front();
  return Input{Input::Kind::key, step.key, 0};
}

Input HeadlessBackend::wait_for_descriptor(int fd, short events,
                                           std::chrono::milliseconds timeout) {
  if (wait_script_.empty()) return Backend::wait_for_descriptor(fd, events, timeout);
  const Input input = wait_script_.front();
  wait_script_.pop_front();
  return input;
}

void HeadlessBackend::queue_keys(std::initializer_list<KeyCode> keys) {
  for (const KeyCode key : keys) script_.push_back(Step{false, key, std::nullopt});
}

void HeadlessBackend::queue_text(std::string_view text) {
  for (const char byte : text) {
    script_.push_back(Step{false, static_cast<KeyCode>(static_cast<unsigned char>(byte)), {}});
  }
}

void HeadlessBackend::queue_timeout(std::optional<LocalTime> new_time) {
  script_.push_back(Step{true, 0, new_time});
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
    // Text that continues on the next row is found by showed only with the '\n' in it.
    if (row > 1) text += '\n';
    text += screen_row_text(video, row);
  }
  return text;
}

}  // namespace platform
