// The form model: drawing entries, the field loop and the walk through screens.
#include "console/form.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "console/messages.h"
#include "console/screen.h"
#include "tests/support.h"

namespace {

using namespace platform;  // key codes
using test_support::HeadlessTest;

// Each builder appends its screen number here as it runs, so a test can check which screens were
// built, in what order and how often. A rebuild shows up as a repeated number.
std::vector<int> builds;

// Screen 1: a heading, a field, a heading between fields, two more fields.
void build_first() {
  builds.push_back(1);
  console::begin_screen();
  console::add_entry("First", "", 1, 2, 0, 0, 0);
  console::add_entry("A:", "help for a", 1, 4, 5, 0, 10);
  console::add_entry("between", "", 1, 5, 0, 0, 0);
  console::add_entry("B:", "", 1, 6, 5, 0, 11);
  console::add_entry("C:", "help for c", 20, 6, 3, 0, 12);
}

void build_second() {
  builds.push_back(2);
  console::begin_screen();
  console::add_entry("D:", "", 1, 4, 4, 0, 20);
  console::add_entry("E:", "", 1, 5, 4, 0, 21);
}

class FormTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    builds.clear();
    console::set_default_colours();
    console::set_screen_builder(1, build_first);
    console::set_screen_builder(2, build_second);
  }
};

TEST_F(FormTest, navigation) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::vector<int> builds;  // screens built, in order
    int current;              // entry current when the walk ended
    std::map<int, std::string> values;
    // Two digits name a screen, so the default runs screens 1 and 2. The list "010" leaves a lone
    // 0 after screen 1, for which no builder is registered.
    const char* list = "0102";
  };
  // Three Enters go from entry 2 over heading 3 to entry 4, then to 5, then to screen 2, where
  // entry 1 is current. In the case with other ending keys, F1 ends the edit holding "x", and the
  // "y" typed next replaces it, so slot 10 ends as "y".
  const Case cases[] = {
      {"Esc leaves at the first field", {key_esc}, {1}, 2, {}},
      {"Down skips the heading", {key_down, key_esc}, {1}, 4, {}},
      {"Up on the first field stays", {key_up, key_esc}, {1}, 2, {}},
      {"Down on the last field stays", {key_down, key_down, key_down, key_esc}, {1}, 5, {}},
      {"Enter on the last field goes on",
       {key_enter, key_enter, key_enter, key_esc},
       {1, 2},
       1,
       {}},
      {"Tab on the last screen ends the walk", {key_tab, key_tab}, {1, 2}, 1, {}},
      {"Enter on the last field of the last screen ends the walk",
       {key_tab, key_enter, key_enter},
       {1, 2},
       2,
       {}},
      {"PgDn on the last screen restarts it without a rebuild",
       {key_pgdn, key_down, key_pgdn, key_esc},
       {1, 2},
       1,
       {}},
      {"PgUp on the first screen restarts it", {key_down, key_pgup, key_esc}, {1}, 2, {}},
      {"PgUp goes back and rebuilds", {key_pgdn, key_pgup, key_esc}, {1, 2, 1}, 2, {}},
      {"Esc keeps what was typed", {'a', 'b', key_esc}, {1}, 2, {{10, "ab"}}},
      {"other ending keys edit the same field again from its start",
       {'x', key_f1, 'y', key_alt_q, key_down, key_esc},
       {1},
       4,
       {{10, "y"}}},
      {"values stay when screens change",
       {'q', key_pgdn, 'r', key_pgup, key_esc},
       {1, 2, 1},
       2,
       {{10, "q"}, {20, "r"}}},
      {"a screen without a builder keeps the previous entries",
       {key_tab, key_esc},
       {1},
       2,
       {},
       "010"},
  };
  for (const Case& c : cases) {
    // The framework runs SetUp once per test, not per table row. Without this call, the builds
    // recorded by one case would be counted in the next.
    SetUp();
    for (const KeyCode key : c.keys) backend.queue_keys({key});
    console::run_screens(c.list);
    // Keys left over would mean that the walk ended earlier than the case describes.
    EXPECT_EQ(backend.pending_keys(), 0u) << c.name;
    EXPECT_EQ(builds, c.builds) << c.name;
    EXPECT_EQ(console::form_state.current_entry, c.current) << c.name;
    // Slots are checked only where a case lists them; an empty map checks none.
    for (const auto& [slot, text] : c.values) {
      EXPECT_EQ(console::value_text(slot), text) << c.name << ", slot " << slot;
    }
  }
}

TEST_F(FormTest, empty_or_missing_screen_lists_do_nothing) {
  // No keys are queued, so the call has to return without needing one.
  console::run_screens("");
  EXPECT_TRUE(builds.empty());
}

TEST_F(FormTest, fields_show_label_value_and_dots_headings_only_their_label) {
  console::set_colour(console::bounce_bar_text, 14);
  console::set_colour(console::bounce_bar_background, 1);
  console::set_value(10, "12345678");
  build_first();
  console::show_all_fields();
  EXPECT_EQ(row(2).substr(0, 6), "First ");
  // The background is the high hex digit and the text colour the low one: background 1 and text 14
  // give 0x1E.
  EXPECT_EQ(attribute(2, 1), 0x1E);
  // Only the first 5 of the 8 characters fit the width of A, and the cell after them stays blank.
  EXPECT_EQ(row(4).substr(0, 8), "A:12345 ");
  // Empty values appear as dots over the full width. B ends at column 7 and C starts at column 20,
  // hence the 12 blanks between them.
  EXPECT_EQ(row(6).substr(0, 24), "B:.....            C:...");
  EXPECT_EQ(attribute(6, 3), 0x07);
}

TEST_F(FormTest, a_long_value_is_cut_to_its_width_once_its_field_was_current) {
  // The value is stored directly, not typed, so it can be longer than the field. Down then ends
  // the edit of A, after which 5 characters remain.
  console::set_value(10, std::string(50, 'v'));
  backend.queue_keys({key_down, key_esc});
  console::run_screens("01");
  EXPECT_EQ(console::value_text(10), std::string(5, 'v'));
}

TEST_F(FormTest, the_help_text_stands_on_the_status_line_while_its_field_is_current) {
  // The walk goes A, B, C and back to B, so the final screen belongs to the field without help
  // text, while the texts for A and C have to be found among the screens shown earlier.
  backend.queue_keys({key_down, key_down, key_up, key_esc});
  console::run_screens("01");
  EXPECT_TRUE(backend.showed("help for a"));
  EXPECT_TRUE(backend.showed("help for c"));
  // Entry B has no help text: the status line was blank while it was current.
  EXPECT_EQ(row(24).find("help"), std::string::npos);
}

TEST_F(FormTest, user_setup_variant_masks_its_password_and_colours_headings_by_style) {
  console::form_state.variant.user_setup_headings = true;
  // Slot 11 belongs to entry B.
  console::form_state.variant.masked_value_index = 11;
  console::set_colour(console::base_line_text, 0);
  console::set_colour(console::base_line_background, 7);
  build_first();
  // This comes after build_first because the builder fills in entry 3, the heading "between" on
  // row 5.
  console::form_state.fields[3].style = -1;
  console::set_value(11, "pw");
  console::show_all_fields();
  // Two characters give two stars, and dots fill the rest of the width of 5. Only the display is
  // masked; the stored value stays readable.
  EXPECT_EQ(row(6).substr(0, 7), "B:**...");
  EXPECT_EQ(console::value_text(11), "pw");
  EXPECT_EQ(attribute(2, 1), 0x70);  // heading in the status-line colours
  EXPECT_EQ(attribute(5, 1), 0x07);  // negative style: field colours

  // The title line is drawn again whenever a field becomes current.
  console::form_state.variant.title_on_enter = true;
  console::set_application_name("VEK 2.52");
  std::string buffer;
  console::enter_field(2, buffer);
  EXPECT_EQ(row(1).substr(0, 10), "VEK 2.52  ");
}

}  // namespace
