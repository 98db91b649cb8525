// The title, status and base lines, the clock, the Y/N question and the error messages.
#include "console/messages.h"

#include <gtest/gtest.h>
#include <deque>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/form.h"
#include "console/screen.h"
#include "tests/support.h"

namespace {

using test_support::HeadlessTest;

constexpr console::MessageEntry program_messages[] = {
    {console::ErrorCode::key_file, "Bad Application Key File... Please Hit Any Key"},
};

class MessagesTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    console::set_default_colours();
    console::set_message_table(program_messages);
  }
};

// Slots of 42, 25 and 10 blanks with three bars fill the 80 columns. Each bar takes three bytes in
// UTF-8, so the string has 86 bytes, and byte offsets stop matching columns after the first bar.
const std::string base_line =
    std::string(42, ' ') + "│" + std::string(25, ' ') + "│" + std::string(10, ' ') + "│";

TEST_F(MessagesTest, show_status_centres_the_text_and_redraws_the_base_line) {
  struct Case {
    std::string text;
    // Half the free columns, rounded down: 46 characters leave 34 and so 17 blanks; 45 leave 35
    // and also 17; 79 leave 1 and so none.
    std::size_t left_blanks;
  };
  const Case cases[] = {
      {"Bad Application Key File... Please Hit Any Key", 17},
      {std::string(45, 'x'), 17},
      {std::string(79, 'y'), 0},
      {"", 80},
  };
  for (const Case& c : cases) {
    console::show_status(c.text);
    const std::string expected =
        (std::string(c.left_blanks, ' ') + c.text + std::string(80, ' ')).substr(0, 80);
    EXPECT_EQ(row(24), expected) << c.text;
    EXPECT_EQ(row(25), base_line);
    // Background 7 in the high four bits and text colour 0 in the low four.
    EXPECT_EQ(attribute(24, 1), 0x70);
  }
  // A text wider than the row loses its end and must not run on into row 25.
  console::show_status(std::string(90, 'z'));
  EXPECT_EQ(row(24), std::string(80, 'z'));
}

TEST_F(MessagesTest, an_edit_mark_leaves_the_base_line_alone) {
  // Puts something on row 25 that a redraw would wipe, so that the two calls below can be told
  // apart.
  console::show_text(25, 1, 7, 0, ' ', 5, "keep!");
  console::show_status("**edit mode");
  EXPECT_EQ(row(25).substr(0, 5), "keep!");
  // One letter short of the edit mark, so it is an ordinary status text and the base line is drawn
  // again.
  console::show_status("**EDI");
  EXPECT_EQ(row(25), base_line);
}

TEST_F(MessagesTest, base_line_shows_the_slots_display_variables_name) {
  console::set_value(7, "left part");
  console::set_value(8, "a middle part longer than twenty-five");
  // Each slot holds the number of a value as text, and leading blanks and zeros are accepted: "
  // 008" means value 8. The value is cut or padded to the slot: "left part" gets 33 blanks to fill
  // 42 columns, and the middle text stops after 25 characters.
  console::messages_state.display_variables[1] = "7";
  console::messages_state.display_variables[2] = " 008";
  console::messages_state.display_variables[3] = "1000";  // outside the table: blank
  console::show_base_line();
  EXPECT_EQ(row(25), "left part" + std::string(33, ' ') + "│a middle part longer than│" +
                         std::string(10, ' ') + "│");
}

TEST_F(MessagesTest, title_line_and_clock_layout) {
  console::set_application_name("VEKINSTL");
  // Year, month, day, hour, minute: 3 February 2027 at 9:05 is shown as 03/02/27, day first and
  // with leading zeros.
  backend.set_time({2027, 2, 3, 9, 5, 0, 0, 3});
  console::show_title_line("");
  EXPECT_EQ(row(1), "VEKINSTL  │" + std::string(53, ' ') + "│09:05│03/02/27│");
  EXPECT_EQ(attribute(1, 1), 0x70);

  console::set_application_name("A name longer than ten");
  // The percent sign must come out as typed, so the title cannot be used as a format string.
  console::show_title_line("Screen 100% title");
  // 30 bytes but 28 columns: ten characters of the name, a three-byte bar and 17 characters of
  // title.
  EXPECT_EQ(row(1).substr(0, 30), "A name lon│Screen 100% title");
}

TEST_F(MessagesTest, the_clock_keeps_the_cursor_where_it_was) {
  console::place_cursor(10, 20, 0);
  console::show_clock();
  EXPECT_EQ(platform::pc.video.cursor.row, 10);
  EXPECT_EQ(platform::pc.video.cursor.column, 20);
}

TEST_F(MessagesTest, wait_key_redraws_the_clock_when_the_minute_changes) {
  backend.set_time({2026, 12, 20, 9, 5, 0, 0, 0});
  console::show_title_line("");
  // Colours unlike those of the title line, so that a redraw which failed to restore them would
  // show in the checks at the end.
  platform::set_text_color(1);
  platform::set_background_color(2);
  // The delay moves the backend's clock before the key arrives: 09:05:00 plus 90 seconds is
  // 09:06:30, one change of minute.
  backend.queue_delay(std::chrono::seconds{90});
  backend.queue_keys({'k'});
  EXPECT_EQ(console::wait_key(), 'k');
  EXPECT_NE(row(1).find("│09:06│20/12/26│"), std::string::npos);
  // The field being edited keeps its colours across the redraw.
  EXPECT_EQ(platform::pc.text_color, 1);
  EXPECT_EQ(platform::pc.background_color, 2);
}

// The wait for a key sleeps to the very millisecond the minute changes, once
// for every minute that passes, and never in short steps.
TEST_F(MessagesTest, wait_key_sleeps_until_the_minute_changes) {
  using std::chrono::milliseconds;
  struct Case {
    platform::LocalTime start;
    milliseconds key_after;
    // The time-outs asked for, not the time that passed. In the second case the clock starts at
    // 30.250 seconds, so the first wait is 29.750; then come two of 60, the last cut short by the
    // key at 09:07:10.250.
    std::vector<std::optional<milliseconds>> waits;
    std::string clock;
  };
  const Case cases[] = {
      {{2026, 12, 20, 9, 5, 0, 0, 0},
       milliseconds{150'000},
       {milliseconds{60'000}, milliseconds{60'000}, milliseconds{60'000}},
       "│09:07│20/12/26│"},
      {{2026, 12, 20, 9, 5, 30, 250, 0},
       milliseconds{100'000},
       {milliseconds{29'750}, milliseconds{60'000}, milliseconds{60'000}},
       "│09:07│20/12/26│"},
      {{2026, 12, 20, 9, 5, 59, 0, 0},
       milliseconds{2'000},
       {milliseconds{1'000}, milliseconds{60'000}},
       "│09:06│20/12/26│"},
      {{2026, 12, 20, 9, 5, 59, 999, 0},
       milliseconds{5},
       {milliseconds{1}, milliseconds{60'000}},
       "│09:06│20/12/26│"},
      {{2026, 12, 31, 23, 59, 45, 0, 4},
       milliseconds{30'000},
       {milliseconds{15'000}, milliseconds{60'000}},
       "│00:00│01/01/27│"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    SetUp();
    backend.set_time(c.start);
    console::show_title_line("");
    backend.queue_delay(c.key_after);
    backend.queue_keys({'k'});
    EXPECT_EQ(console::wait_key(), 'k');
    EXPECT_EQ(backend.waits(), c.waits);
    EXPECT_NE(row(1).find(c.clock), std::string::npos) << row(1);
  }
}

TEST_F(MessagesTest, ask_yes_no_answers_and_rings_for_other_keys) {
  struct Case {
    std::vector<platform::KeyCode> keys;
    bool answer;
    // One bell for each key that is no answer: in the last case Enter, F1, PgDn and 'x' ring, then
    // 'Y' answers. Esc counts as no and stays silent.
    int bells;
  };
  const Case cases[] = {
      {{'y'}, true, 0},
      {{'Y'}, true, 0},
      {{'n'}, false, 0},
      {{'N'}, false, 0},
      {{platform::key_esc}, false, 0},
      {{platform::key_enter, platform::key_f1, platform::key_pgdn, 'x', 'Y'}, true, 4},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const platform::KeyCode key : c.keys) backend.queue_keys({key});
    EXPECT_EQ(console::ask_yes_no("Question Y/N"), c.answer);
    EXPECT_EQ(backend.bells(), c.bells);
    EXPECT_EQ(row(24), std::string(80, ' '));
  }
}

// However many keys were typed before the question appeared (typed ahead, or
// pasted), none of them answers it.
TEST_F(MessagesTest, ask_yes_no_drops_every_key_typed_ahead) {
  struct Case {
    std::deque<platform::KeyCode> typed_ahead;
    platform::KeyCode answer;
    bool yes;
  };
  const Case cases[] = {
      {{'y'}, 'n', false},
      {{'n', 'y'}, 'y', true},
      {{'y', 'y', platform::key_enter, 'y'}, platform::key_esc, false},
      {{platform::key_esc, 'n'}, 'Y', true},
  };
  for (const Case& row : cases) {
    // These keys are already in the program's buffer when the question appears, while the one
    // queued on the backend arrives afterwards. In the first case the old 'y' would give yes, so
    // the expected no proves it was dropped.
    platform::pc.keys = row.typed_ahead;
    backend.queue_keys({row.answer});
    EXPECT_EQ(console::ask_yes_no("Question Y/N"), row.yes);
    EXPECT_TRUE(platform::pc.keys.empty());
  }
}

// A question or a message is drawn as soon as it is asked: where the keys
// typed before it are dropped, the screen presented shows it, at the time it
// was asked, before any wait for a key has begun.
TEST_F(MessagesTest, a_question_or_message_is_shown_before_keys_typed_ahead_are_dropped) {
  struct Case {
    const char* what;
    void (*ask)();
    std::string_view shown;
  };
  const Case cases[] = {
      {"the Y/N question", [] { console::ask_yes_no("Question Y/N"); }, "Question Y/N"},
      {"a message", [] { console::report_error(console::ErrorCode::key_file); },
       "Bad Application Key File... Please Hit Any Key"},
      {"a message with its reason",
       [] { console::report_error(console::ErrorCode::key_file, "the reason"); }, "the reason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    backend.queue_keys({'y'});
    const platform::HeadlessBackend::Time asked = backend.now();
    c.ask();
    ASSERT_EQ(backend.input_drops().size(), 1u);
    const platform::HeadlessBackend::InputDrop& drop = backend.input_drops().front();
    EXPECT_NE(drop.screen.find(c.shown), std::string::npos) << drop.screen;
    EXPECT_EQ(drop.time, asked);
    EXPECT_EQ(drop.waits_before, 0u);
  }
  // After a wrong key the question is shown again before the next drop.
  SetUp();
  backend.queue_keys({'x'});
  backend.queue_delay(std::chrono::milliseconds{500});
  backend.queue_keys({'n'});
  EXPECT_FALSE(console::ask_yes_no("Question Y/N"));
  ASSERT_EQ(backend.input_drops().size(), 2u);
  EXPECT_NE(backend.input_drops()[1].screen.find("Question Y/N"), std::string::npos);
  EXPECT_EQ(backend.input_drops()[1].waits_before, 1u);
}

// Outside a field a paste is dropped whole: it neither answers a question nor
// a message.
TEST_F(MessagesTest, a_paste_answers_no_question_and_no_message) {
  // Any pasted 'y' taken as an answer would make this true; only the 'n' typed after it gives
  // false.
  backend.queue_paste("yyyy");
  backend.queue_keys({'n'});
  EXPECT_FALSE(console::ask_yes_no("Question Y/N"));

  backend.queue_paste("any key");
  backend.queue_keys({'k'});
  // wait_any_key leaves the key to be read. Reading 'k' and not 'a' shows that the paste did not
  // end the wait.
  console::wait_any_key();
  EXPECT_EQ(console::read_key(), 'k');
}

TEST_F(MessagesTest, report_error_shows_the_programs_wording_waits_and_leaves_the_key) {
  backend.queue_keys({platform::key_esc});
  console::report_error(console::ErrorCode::key_file);
  EXPECT_EQ(row(24), std::string(80, ' '));
  ASSERT_TRUE(platform::key_ready());
  EXPECT_EQ(console::read_key(), platform::key_esc);
  EXPECT_EQ(backend.presented().at(23, 17).ch, 'B');

  // A code the program words not is a plain wait.
  backend.queue_keys({'x'});
  console::report_error(console::ErrorCode::user_file);
  EXPECT_EQ(console::read_key(), 'x');
  EXPECT_EQ(row(24), std::string(80, ' '));

  // The codes both programs word alike come with the library.
  backend.queue_keys({'r'});
  console::report_error(console::ErrorCode::printer);
  EXPECT_NE(platform::screen_row_text(backend.presented(), 24).find("Printer Error"),
            std::string::npos);
}

TEST_F(MessagesTest, clear_work_area_blanks_rows_2_to_24_in_the_general_colours) {
  console::set_colour(console::general_background, 1);
  console::set_colour(console::general_text, 14);
  console::show_title_line("title");
  console::clear_work_area();
  // Background 1 in the high four bits and text 14, hexadecimal E, in the low four. The two cells
  // are opposite corners of the cleared area; the title row above must keep its own 0x70.
  EXPECT_EQ(attribute(2, 1), 0x1E);
  EXPECT_EQ(attribute(24, 80), 0x1E);
  EXPECT_EQ(attribute(1, 1), 0x70);
}

}  // namespace
