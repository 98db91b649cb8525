// The waits for something other than a key (a lock, a spooler, a printer):
// what the keys typed meanwhile do, how a signal ends the program from inside
// one, and when the screen is shown.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/pc/pc.h"
#include "tests/support.h"

namespace {

using platform::Input;
using platform::key_enter;
using platform::key_esc;
using platform::KeyCode;
using platform::Wait;
using platform::WaitEnd;
using test_support::HeadlessTest;

Input key(KeyCode code) {
  return Input::of_key(code);
}
const Input timed_out = Input::timed_out();

class WaitTest : public HeadlessTest {
 protected:
  // A wait on nothing but a short deadline, unless the script says otherwise.
  static Wait short_wait(bool esc_stops) {
    Wait wait;
    wait.deadline = Wait::Clock::now() + std::chrono::milliseconds{5};
    wait.esc_stops = esc_stops;
    return wait;
  }
};

TEST_F(WaitTest, keys_typed_during_a_wait_are_dropped_and_esc_stops_only_where_it_may) {
  struct Case {
    const char* name;
    std::vector<Input> during;  // what the backend brings, in order
    bool esc_stops;
    WaitEnd end;
    std::deque<KeyCode> left;  // the keyboard buffer afterwards
  };
  const Case cases[] = {
      {"keys_then_the_deadline",
       {key('y'), key(key_enter), key(key_enter)},
       false,
       WaitEnd::timeout,
       {}},
      {"esc_of_a_lock_wait_is_dropped_too", {key(key_esc), key('y')}, false, WaitEnd::timeout, {}},
      // Keys still coming in as the wait ends go the same way.
      {"keys_after_the_deadline",
       {timed_out, key('y'), key(key_enter)},
       false,
       WaitEnd::timeout,
       {}},
      {"esc_stops_a_printer_wait_and_waits_for_the_report",
       {key('x'), key(key_esc)},
       true,
       WaitEnd::esc,
       {key_esc}},
      {"esc_just_after_the_deadline_stops_it_still",
       {timed_out, key(key_esc)},
       true,
       WaitEnd::esc,
       {key_esc}},
  };
  for (const Case& c : cases) {
    platform::pc.keys.clear();
    for (const Input& input : c.during) backend.queue_wait_input(input);
    EXPECT_EQ(platform::wait_for(short_wait(c.esc_stops)), c.end) << c.name;
    EXPECT_EQ(platform::pc.keys, c.left) << c.name;
    EXPECT_EQ(backend.pending_wait_inputs(), 0U) << c.name;
  }
}

TEST_F(WaitTest, the_descriptor_ready_ends_the_wait_and_the_keys_typed_with_it_are_dropped) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  backend.queue_wait_input(key('n'));
  Wait wait;
  wait.fd = fds[0];
  wait.events = POLLIN;
  wait.deadline = Wait::Clock::now() + std::chrono::seconds{60};
  EXPECT_EQ(platform::wait_for(wait), WaitEnd::ready);
  EXPECT_TRUE(platform::pc.keys.empty());
  close(fds[0]);
  close(fds[1]);
}

TEST_F(WaitTest, a_terminating_signal_ends_the_program_from_inside_the_wait) {
  backend.queue_wait_input(key('y'));
  backend.queue_wait_input(Input::closed(143));
  try {
    platform::wait_for(short_wait(true));
    ADD_FAILURE() << "the wait went on after the signal";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 143);
  }
}

TEST_F(WaitTest, the_screen_is_shown_once_the_wait_lasts_past_its_time_and_not_before) {
  platform::pc.video.at(23, 0).ch = 'P';
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> show_after;  // from the start of the wait
    int presents;
  };
  const Case cases[] = {
      {"never_asked", std::nullopt, 0},
      {"asked_before_the_deadline", std::chrono::milliseconds{1}, 1},
      {"asked_after_the_deadline", std::chrono::seconds{60}, 0},
  };
  for (const Case& c : cases) {
    const int before = backend.presents();
    Wait wait = short_wait(true);
    if (c.show_after) wait.show_from = Wait::Clock::now() + *c.show_after;
    // The first time-out is the sooner of the two moments.
    backend.queue_wait_input(timed_out);
    EXPECT_EQ(platform::wait_for(wait), WaitEnd::timeout) << c.name;
    EXPECT_EQ(backend.presents() - before, c.presents) << c.name;
  }
  EXPECT_EQ(platform::screen_row_text(backend.presented(), 24).front(), 'P');
}

}  // namespace
