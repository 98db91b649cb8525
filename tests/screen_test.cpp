// Positioned text, the bottom-right corner, the video operations and the key reader.
#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/messages.h"
#include "console/text.h"
#include "tests/support.h"

namespace {

using test_support::HeadlessTest;

class ScreenTest : public HeadlessTest {};

// Rows and columns count from 1 here, while substr counts from 0, so column 10 is offset 9. Text
// colour 7 on background 1 makes 0x17, and it covers the fill as well: columns 10 to 17 are
// written and the position ends on 18.
TEST_F(ScreenTest, show_text_pads_with_the_fill_and_returns_the_text_length) {
  EXPECT_EQ(console::show_text(5, 10, 7, 1, '.', 8, "abc"), 3);
  EXPECT_EQ(row(5).substr(9, 9), "abc..... ");
  EXPECT_EQ(attribute(5, 10), 0x17);
  EXPECT_EQ(attribute(5, 17), 0x17);
  EXPECT_EQ(attribute(5, 18), 0x07);
  EXPECT_EQ(platform::text_position().column, 18);
}

TEST_F(ScreenTest, negative_colours_keep_the_colours_in_force_and_width_cuts) {
  // This call only puts text colour 4 and background 2 in force, which the -1 arguments below then
  // keep, giving 0x24. The result is the full text length, 6, though three characters are shown.
  console::show_text(1, 1, 4, 2, ' ', 1, "x");
  EXPECT_EQ(console::show_text(3, 1, -1, -1, ' ', 3, "abcdef"), 6);
  EXPECT_EQ(row(3).substr(0, 4), "abc ");
  EXPECT_EQ(attribute(3, 1), 0x24);
}

TEST_F(ScreenTest, row_and_column_zero_write_at_the_current_position) {
  // "ab" fills columns 20 and 21, so the second call carries on at column 22.
  console::show_text(7, 20, 7, 0, ' ', 2, "ab");
  console::show_text(0, 0, 7, 0, ' ', 2, "cd");
  EXPECT_EQ(row(7).substr(19, 4), "abcd");
}

TEST_F(ScreenTest, a_percent_sign_is_an_ordinary_character) {
  console::show_text(2, 1, 7, 0, ' ', 10, "100%s %d");
  EXPECT_EQ(row(2).substr(0, 10), "100%s %d  ");
}

TEST_F(ScreenTest, the_bottom_right_corner_is_filled_without_scrolling) {
  console::show_text(1, 1, 7, 0, ' ', 5, "first");
  // An empty text of width 80 writes fill alone, up to the last cell of the screen. Had that cell
  // advanced the position as usual, the screen would have scrolled and "first" would have left row
  // 1.
  console::show_text(25, 1, 0, 7, ' ', 80, "");
  EXPECT_EQ(row(1).substr(0, 5), "first");
  EXPECT_EQ(attribute(25, 80), 0x70);
  EXPECT_EQ(attribute(25, 1), 0x70);

  // Six characters from column 75 end exactly on column 80, so here the corner is reached by text
  // and not by fill.
  console::show_text(25, 75, 0, 7, ' ', 6, "corner");
  EXPECT_EQ(row(25).substr(74, 6), "corner");
  EXPECT_EQ(row(1).substr(0, 5), "first");
}

TEST_F(ScreenTest, row_24_full_width_leaves_the_position_on_row_25) {
  console::show_text(1, 1, 7, 0, ' ', 5, "first");
  console::show_text(24, 1, 7, 0, '-', 80, "");
  EXPECT_EQ(row(1).substr(0, 5), "first");
  EXPECT_EQ(platform::text_position().row, 25);
  EXPECT_EQ(platform::text_position().column, 1);
}

TEST_F(ScreenTest, text_that_runs_off_row_25_elsewhere_scrolls_the_screen) {
  console::show_text(1, 1, 7, 0, ' ', 5, "first");
  console::show_text(2, 1, 7, 0, ' ', 6, "second");
  // out_text is called directly, without show_text's handling of the corner: "b" lands on column
  // 80 of row 25, the screen moves up and row 2 becomes row 1.
  platform::set_text_position(25, 79);
  platform::out_text("ab");
  EXPECT_EQ(row(1).substr(0, 6), "second");
}

TEST_F(ScreenTest, clear_window_and_put_cell_use_bios_positions) {
  // These positions count from 0, so rows 1 to 23 are rows 2 to 24 for attribute(). The checks on
  // rows 1 and 25 catch a window that is one row too large.
  console::clear_window(1, 0, 23, 79, 0x1F);
  EXPECT_EQ(attribute(2, 1), 0x1F);
  EXPECT_EQ(attribute(24, 80), 0x1F);
  EXPECT_EQ(attribute(1, 1), 0x07);
  EXPECT_EQ(attribute(25, 1), 0x07);

  console::place_cursor(3, 4, 0);
  // Three copies are written from the cursor on, and the cursor itself stays at column 4.
  console::put_cell('x', 0x4E, 3, 0);
  EXPECT_EQ(row(4).substr(4, 3), "xxx");
  EXPECT_EQ(platform::pc.video.cursor.column, 4);
}

TEST_F(ScreenTest, cursor_shape_and_page_checks) {
  console::set_cursor_shape(1, 5);
  console::set_cursor_shape(15, 0);  // leaves the shape as it was
  EXPECT_EQ(platform::pc.video.cursor.start_line, 1);
  EXPECT_EQ(platform::pc.video.cursor.end_line, 5);
  console::hide_cursor();
  EXPECT_FALSE(platform::pc.video.cursor.visible);
  // Setting a valid shape also brings a hidden cursor back.
  console::set_cursor_shape(6, 7);
  EXPECT_TRUE(platform::pc.video.cursor.visible);

  console::get_video_state();
  EXPECT_EQ(console::select_page(4), -1);
  EXPECT_EQ(console::select_page(0), 0);
}

TEST_F(ScreenTest, put_text_at_cuts_pads_and_returns_the_next_column) {
  // The result is the start column plus the width, 10 + 5 = 15, so a width of 0 returns the start
  // column.
  EXPECT_EQ(console::put_text_at(2, 10, 0x1E, '*', 5, "abcdefgh"), 15);
  EXPECT_EQ(row(3).substr(10, 6), "abcde ");
  EXPECT_EQ(console::put_text_at(2, 10, 0x1E, '*', 0, "x"), 10);
}

// Keys typed before the message appeared never answer it.
TEST_F(ScreenTest, wait_any_key_drops_every_waiting_key_and_leaves_the_next) {
  // These three keys are already waiting, while 'c' comes from the backend only once the wait has
  // begun. It ends the wait but stays readable for read_key.
  platform::pc.keys = {'a', platform::key_esc, 'b'};
  backend.queue_keys({'c'});
  console::wait_any_key();
  EXPECT_EQ(console::read_key(), 'c');

  backend.queue_keys({platform::key_f1});
  console::wait_any_key();
  EXPECT_EQ(console::read_key(), platform::key_f1);
}

// A user file may hold any number as a colour: the table keeps the 16-bit
// number it becomes, and every attribute drawn from it is its low byte.
TEST_F(ScreenTest, colour_numbers_keep_sixteen_bits_and_attributes_their_low_byte) {
  struct Case {
    const char* text;
    int stored;
  };
  // The stored number is the low 16 bits read as signed: 65537 is 0x10001 and leaves 1, and 32768
  // becomes -32768. The number of twenty digits gives -1, as the largest 64-bit value does when
  // cut to 16 bits.
  const Case cases[] = {
      {"14", 14},          {" 12", 12},      {"-1", -1},        {"65537", 1},
      {"32768", -32768},   {"134217728", 0}, {"2147483648", 0}, {"99999999999999999999", -1},
      {"-2147483649", -1},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh screen and console, so no attribute left by the case before
    // can satisfy the checks.
    SetUp();
    console::set_colour(console::general_background, console::decimal_value(c.text));
    console::set_colour(console::general_text, console::decimal_value(c.text));
    EXPECT_EQ(console::colour(console::general_background), c.stored) << c.text;
    // Both colours hold the same number, so background * 16 + text is the number * 17. For 14 that
    // is 238, or 0xEE; for -1 it is -17, whose low byte is 0xEF.
    const auto expected = static_cast<std::uint8_t>(c.stored * 17);
    EXPECT_EQ(console::colour_attribute(console::general_background, console::general_text),
              expected)
        << c.text;
    console::clear_work_area();
    EXPECT_EQ(attribute(2, 1), expected) << c.text;
  }
}

}  // namespace
