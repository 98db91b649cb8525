// Tests of the field editor: its key table, character filters, self-ending full
// fields and the drawing of a field.
#include "console/editor.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"

namespace {

using console::edit_field;
using console::editor_state;
using namespace platform;  // key codes, the emulated PC and its backend

// Position handed to edit_field, counted from 1. The cells and the cursor of pc.video count from
// 0, hence the "- 1" in the checks: row 5 is video row 4 and column 10 is video column 9.
constexpr int field_row = 5;
constexpr int field_column = 10;

// Drives edit_field without a terminal: keys come from the headless backend, and the outcome is
// read from the returned key, the text, the global pc and the backend's last presented screen.
class EditorTest : public testing::Test {
 protected:
  void SetUp() override {
    // pc is global and outlives a test, while the backend is a member built anew for each one.
    // They have to be joined here, before a test queues a key or reads a cell.
    reset_pc(&backend);
    console::reset_console();
  }

  // Keys queued here wait in the backend, in order, until the edit asks for them. Keys typed
  // before the edit starts are another matter: those are put straight into pc.keys.
  void queue(const std::vector<KeyCode>& keys) {
    for (const KeyCode key : keys) backend.queue_keys({key});
  }

  // The field's cells on the screen as they stand now, as text.
  static std::string field_cells(int width) {
    // Read from pc.video, so after edit_field returns this is the final drawing. What was on show
    // during a wait for a key has to be read from backend.presented() instead.
    std::string cells;
    for (int i = 0; i < width; ++i) {
      cells += static_cast<char>(pc.video.at(field_row - 1, field_column - 1 + i).ch);
    }
    return cells;
  }

  HeadlessBackend backend;
};

// One row of the table below: the state before the edit, the keys, and the state after it. The
// last key of a row must be the one that ends the edit, because a row with keys left over fails.
// Rows that leave out the cursor, such as those where a full field ends by itself, skip the cursor
// check.
struct EditCase {
  const char* name;
  std::string initial;
  int width;
  int type;
  bool insert;
  std::vector<KeyCode> keys;
  std::string text;                // the buffer on return
  KeyCode result;                  // the key edit_field returns
  std::optional<int> cursor = {};  // index in the field where the cursor last stood
};

// Test names carry the case name instead of the bytes of the case.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EditFieldCases : public EditorTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditFieldCases, edits_text_and_returns_key) {
  const EditCase& c = GetParam();
  // Has to be set before the call, since edit_field takes the mode from this shared state and not
  // from an argument; the Ins key changes it during the edit.
  editor_state.insert_mode = c.insert;
  queue(c.keys);
  std::string text = c.initial;

  // The text is edited in place, so the buffer is both input and result; c.initial stays untouched
  // for the failure report.
  const KeyCode result = edit_field(text, field_row, field_column, c.width, c.type);

  EXPECT_EQ(text, c.text);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(backend.pending_keys(), 0u) << "the edit ended before its last key";
  if (c.cursor) {
    EXPECT_EQ(pc.video.cursor.row, field_row - 1);
    // The expected cursor is an index in the field, counted from 0. Index 3 gives 10 - 1 + 3 =
    // video column 12, the cell just after "abc".
    EXPECT_EQ(pc.video.cursor.column, field_column - 1 + *c.cursor);
  }
  // The cursor is hidden on return but keeps its last position, which is why the row and column
  // can still be checked above.
  EXPECT_FALSE(pc.video.cursor.visible);
}

constexpr bool ovr = false;
constexpr bool ins = true;
constexpr int any = console::edit_any;
constexpr int numeric = console::edit_numeric;
constexpr int name = console::edit_name;
constexpr int yes_no = console::edit_yes_no;

// clang-format off
const EditCase edit_cases[] = {
    // Start of an edit.
    {"enter_keeps_text_cursor_on_first", "abc", 10, any, ovr,
     {key_enter}, "abc", key_enter, 0},
    {"text_longer_than_field_is_cut", "abcdef", 3, any, ovr,
     {key_enter}, "abc", key_enter, 0},

    // Deleting.
    {"backspace_at_start_does_nothing", "abc", 10, any, ovr,
     {key_backspace, key_enter}, "abc", key_enter, 0},
    {"backspace_removes_before_cursor", "abcd", 10, any, ovr,
     {key_right, key_right, key_backspace, key_enter}, "acd", key_enter, 1},
    {"backspace_at_end", "abc", 10, any, ovr,
     {key_end, key_backspace, key_enter}, "ab", key_enter, 2},
    {"del_removes_under_cursor", "abcd", 10, any, ovr,
     {key_right, key_del, key_enter}, "acd", key_enter, 1},
    {"del_at_end_does_nothing", "abc", 10, any, ovr,
     {key_end, key_del, key_enter}, "abc", key_enter, 3},
    {"alt_d_cuts_at_cursor", "abcdef", 10, any, ovr,
     {key_right, key_right, key_alt_d, key_enter}, "ab", key_enter, 2},
    {"f2_empties_and_next_char_goes_first", "abc", 10, any, ovr,
     {key_right, key_f2, 'x', key_enter}, "x", key_enter, 1},

    // Moving.
    {"end_goes_after_last", "abc", 10, any, ovr,
     {key_end, key_enter}, "abc", key_enter, 3},
    {"home_goes_to_first", "abc", 10, any, ovr,
     {key_end, key_home, key_enter}, "abc", key_enter, 0},
    {"left_stops_at_first", "abc", 10, any, ovr,
     {key_right, key_left, key_left, key_enter}, "abc", key_enter, 0},
    {"right_stops_after_last", "ab", 10, any, ovr,
     {key_right, key_right, key_right, key_enter}, "ab", key_enter, 2},

    // Typing.
    {"overwrite_replaces_under_cursor", "abcde", 10, any, ovr,
     {key_right, key_right, 'X', key_enter}, "abXde", key_enter, 3},
    {"overwrite_at_end_appends", "ab", 10, any, ovr,
     {key_end, 'c', key_enter}, "abc", key_enter, 3},
    {"insert_moves_rest_right", "abcde", 10, any, ins,
     {key_right, key_right, 'X', key_enter}, "abXcde", key_enter, 3},
    {"insert_into_full_field_drops_last", "abc", 3, any, ins,
     {key_right, 'X', key_tab}, "aXb", key_tab, 2},
    {"ins_switches_overwrite_to_insert", "abc", 10, any, ovr,
     {key_ins, 'X', key_enter}, "Xabc", key_enter, 1},
    {"ins_switches_insert_to_overwrite", "abc", 10, any, ins,
     {key_ins, 'X', key_enter}, "Xbc", key_enter, 1},
    {"typing_empty_field", "", 10, any, ovr,
     {'h', 'i', key_enter}, "hi", key_enter, 2},

    // A full field with the cursor after its last character ends as if by Enter.
    {"typing_last_character_ends", "ab", 3, any, ovr,
     {key_end, 'c'}, "abc", key_enter},
    {"typing_fills_empty_field", "", 3, any, ins,
     {'x', 'y', 'z'}, "xyz", key_enter},
    {"overwriting_last_character_ends", "abc", 3, any, ovr,
     {key_right, key_right, 'X'}, "abX", key_enter},
    {"end_in_full_field_ends", "abc", 3, any, ovr,
     {key_end}, "abc", key_enter},
    {"right_onto_end_of_full_field_ends", "abc", 3, any, ovr,
     {key_right, key_right, key_right}, "abc", key_enter},
    {"home_and_left_in_full_field_go_on", "abc", 3, any, ovr,
     {key_right, key_home, key_left, key_tab}, "abc", key_tab, 0},
    {"zero_width_takes_nothing_and_ends", "", 0, any, ovr,
     {'x'}, "", key_enter},
    {"zero_width_ends_with_esc", "", 0, any, ovr,
     {key_esc}, "", key_esc},
    {"yes_no_field_ends_on_lower_y", "N", 1, yes_no, ovr,
     {'y'}, "y", key_enter},
    {"yes_no_field_ends_on_n_in_insert", "Y", 1, yes_no, ins,
     {'n'}, "n", key_enter},

    // Character filters.
    {"numeric_accepts_its_set_only", "", 20, numeric, ovr,
     {'1', 'a', '2', ' ', 'e', 'E', '-', '+', ',', '.', '/', 'x', key_enter},
     "12e-+,./", key_enter, 8},
    {"name_refuses_blank_hyphen_colon", "", 30, name, ovr,
     {'a', 'Z', '9', ' ', '-', ':', '?', '!', ',', '.', '/', '[', ']', '(', ')', '*', '%', '$',
      '_', key_enter},
     "aZ9?!,./[]()*%$", key_enter, 15},
    {"yes_no_accepts_only_yn", "", 10, yes_no, ovr,
     {'x', 'Y', 'j', 'y', 'N', '1', 'n', key_enter}, "YyNn", key_enter, 4},
    {"other_types_accept_any_printable", "", 10, 35, ovr,
     {' ', '~', '-', ':', '_', key_enter}, " ~-:_", key_enter, 5},
    {"codes_outside_printable_refused", "", 10, any, ovr,
     {1, 31, 127, 128, 200, 255, key_enter}, "", key_enter, 0},

    // Ignored keys change nothing, the cursor included: F4 to F6, Alt-A, Alt-X,
    // Ctrl-Left, Ctrl-Right, Ctrl-J, and Alt-E for a user who is not the supervisor.
    {"ignored_keys", "abc", 10, any, ovr,
     {key_right, key_f4, key_f1 + 4, key_f1 + 5, alt_letter('A'), alt_letter('X'), 256 + 0x73,
      256 + 0x74, 10, key_alt_e, key_enter},
     "abc", key_enter, 1},

    // Esc ends after the after-key step, with the edits kept.
    {"esc_keeps_edits", "abc", 10, any, ovr,
     {'x', key_right, key_del, key_esc}, "xb", key_esc, 2},
    {"f3_ends_with_text_as_edited", "abc", 10, any, ovr,
     {key_end, 'd', key_f3}, "abcd", key_f3, 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(edit_field, EditFieldCases, testing::ValuesIn(edit_cases),
                         [](const testing::TestParamInfo<EditCase>& test) {
                           // Becomes part of the test's name, so gtest needs each case name to be
                           // unique and made of letters, digits and underscores only.
                           return std::string(test.param.name);
                         });

// Every ending key returns itself at once, with what was typed before it.
class EndingKeys : public EditorTest, public testing::WithParamInterface<KeyCode> {};

// The field is 10 wide and holds three characters, so it cannot fill up and end as if by Enter:
// the key returned can only come from the key under test. The 'x' overwrites the 'a' first, which
// shows that edits made before the ending key are kept.
TEST_P(EndingKeys, end_the_edit_and_are_returned) {
  queue({'x', GetParam()});
  std::string text = "abc";
  EXPECT_EQ(edit_field(text, field_row, field_column, 10, 0), GetParam());
  EXPECT_EQ(text, "xbc");
}

INSTANTIATE_TEST_SUITE_P(edit_field, EndingKeys,
                         testing::Values(key_tab, key_enter, key_shift_tab, key_alt_q, key_alt_t,
                                         key_alt_z, key_f1, key_f3, key_f7, key_f7 + 1, key_f7 + 2,
                                         key_f10, key_up, key_pgup, key_down, key_pgdn));

TEST_F(EditorTest, alt_e_ends_the_edit_for_the_supervisor) {
  // The supervisor is recognised by this code in the shared editor state, so it must be in place
  // before the edit sees Alt-E.
  editor_state.current_user_code = "QMV";
  queue({'x', key_alt_e});
  std::string text = "abc";
  // The number is written out instead of key_alt_e, which pins the code itself: 274 is 256 + 0x12,
  // built like the 256 + 0x73 in the table above.
  EXPECT_EQ(edit_field(text, field_row, field_column, 10, 0), 274);
  EXPECT_EQ(text, "xbc");
}

class AltE : public EditorTest, public testing::WithParamInterface<const char*> {};

TEST_P(AltE, is_ignored_for_other_users) {
  editor_state.current_user_code = GetParam();
  // An ignored key leaves the edit waiting, so Enter is needed to end it. Getting Enter back, and
  // not Alt-E, is the proof that Alt-E was passed over.
  queue({key_alt_e, key_enter});
  std::string text = "abc";
  EXPECT_EQ(edit_field(text, field_row, field_column, 10, 0), key_enter);
  EXPECT_EQ(text, "abc");
}

// Near misses of "QMV": no code, another letter case, a shorter and a longer one, and a different
// one. Together they require an exact match that minds the case.
INSTANTIATE_TEST_SUITE_P(edit_field, AltE, testing::Values("", "qmv", "QM", "QMVX", "ABC"));

TEST_F(EditorTest, key_typed_ahead_is_discarded) {
  // These keys are already waiting when edit_field starts, unlike the queued Enter. The 'z' is
  // dropped, the 'w' overwrites the 'a', and Enter then ends the edit.
  pc.keys = {'z', 'w'};
  queue({key_enter});
  std::string text = "abc";
  EXPECT_EQ(edit_field(text, field_row, field_column, 10, 0), key_enter);
  // Only the first waiting key is dropped; the second is typed.
  EXPECT_EQ(text, "wbc");
}

// A paste is typing that stays in its field: only what the field takes goes
// in, it stops where the field is full, and the edit goes on until a key ends it.
TEST_F(EditorTest, a_paste_types_into_the_field_and_never_leaves_it) {
  struct Case {
    const char* what;
    std::string text;
    int width;
    int type;
    std::string paste;
    std::string edited;
  };
  // Insert mode is off, so a paste overwrites: "Pell" replaces "Harw" and leaves "ood". The
  // numeric field skips the blanks and letters of "12 ab 3.5" one by one and carries on after
  // them, giving "123.5".
  const Case cases[] = {
      {"overwrites from the cursor", "Harwood", 10, any, "Pell", "Pellood"},
      {"stops at the field's end", "", 5, any, "Hello world, yes", "Hello"},
      {"only what the field takes", "", 10, console::edit_numeric, "12 ab 3.5", "123.5"},
      {"a character the keyboard cannot type is left out", "", 10, any, "caf\x82 au", "caf au"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    std::string text = row.text;
    backend.queue_paste(row.paste);
    backend.queue_keys({key_enter});
    EXPECT_EQ(edit_field(text, field_row, field_column, row.width, row.type), key_enter);
    EXPECT_EQ(text, row.edited);
    // Tells a paste from typing. Typing that fills the field ends the edit and also returns Enter,
    // so "Hello" in a field of 5 would look the same above; only then the queued Enter would still
    // be pending here.
    EXPECT_EQ(backend.pending_keys(), 0U);
  }
}

TEST_F(EditorTest, insert_mode_starts_off_and_lasts_across_calls) {
  EXPECT_FALSE(editor_state.insert_mode);
  queue({key_ins, key_enter});
  std::string first = "abc";
  edit_field(first, field_row, field_column, 10, 0);
  EXPECT_TRUE(editor_state.insert_mode);

  // No Ins key this time: the 'X' goes in front of "abc" only because the mode switched on in the
  // first call still holds. In overwrite mode the result would be "Xbc".
  queue({'X', key_enter});
  std::string second = "abc";
  edit_field(second, field_row + 1, field_column, 10, 0);
  EXPECT_EQ(second, "Xabc");
}

TEST_F(EditorTest, field_is_drawn_as_text_and_dots_in_current_colours) {
  set_text_color(14);
  set_background_color(1);
  queue({key_enter});
  std::string text = "abc";
  edit_field(text, field_row, field_column, 8, 0);

  EXPECT_EQ(field_cells(8), "abc.....");
  for (int i = 0; i < 8; ++i) {
    // The attribute holds the background in its high four bits and the text colour in its low
    // four: 1 * 16 + 14 = 0x1E. The dots carry it as well as the letters.
    EXPECT_EQ(pc.video.at(field_row - 1, field_column - 1 + i).attr, 0x1E) << "cell " << i;
  }
  // Nothing is drawn beyond the width, and the caller's colours stay.
  EXPECT_EQ(pc.video.at(field_row - 1, field_column - 2), Cell{});
  // The field covers video columns 9 to 16, so this is column 17, the first cell after it; the
  // check above looks at column 8, the last one before it.
  EXPECT_EQ(pc.video.at(field_row - 1, field_column + 7), Cell{});
  EXPECT_EQ(pc.text_color, 14);
  EXPECT_EQ(pc.background_color, 1);
}

TEST_F(EditorTest, field_shows_each_edit_before_the_next_key) {
  queue({key_end, key_backspace, key_enter});
  std::string text = "abc";
  edit_field(text, field_row, field_column, 6, 0);
  // The screen shown while Enter was awaited.
  std::string shown;
  // Uses the presented screen because pc.video would show only the end state, which a single late
  // redraw could also produce.
  for (int i = 0; i < 6; ++i) {
    shown += static_cast<char>(backend.presented().at(field_row - 1, field_column - 1 + i).ch);
  }
  EXPECT_EQ(shown, "ab....");
}

TEST_F(EditorTest, full_field_is_drawn_once_more_before_ending) {
  // The 'c' fills the field and ends the edit without another wait for a key. Without a drawing
  // after that last edit the cells would still read "ab.".
  queue({key_end, 'c'});
  std::string text = "ab";
  edit_field(text, field_row, field_column, 3, 0);
  EXPECT_EQ(field_cells(3), "abc");
}

TEST_F(EditorTest, masked_field_shows_asterisks_and_keeps_real_text) {
  editor_state.masked = true;
  queue({key_enter});
  std::string text = "abc";
  edit_field(text, field_row, field_column, 8, 0);
  EXPECT_EQ(field_cells(8), "***.....");

  // Traced on "abc": Right and Del leave "ac", End and two letters make "acxy", and Home with 'Q'
  // overwrites the first letter, giving "Qcxy". The edit works on the real text, and the screen
  // shows one asterisk for each of its four characters.
  queue({key_right, key_del, key_end, 'x', 'y', key_home, 'Q', key_enter});
  edit_field(text, field_row, field_column, 8, 0);
  EXPECT_EQ(text, "Qcxy");
  EXPECT_EQ(field_cells(8), "****....");
  EXPECT_TRUE(editor_state.masked);
}

TEST_F(EditorTest, cursor_shape_follows_the_mode_while_waiting) {
  struct Shape {
    bool insert;
    int start_line;
    int end_line;
  };
  for (const Shape shape : {Shape{false, 6, 7}, Shape{true, 1, 5}}) {
    editor_state.insert_mode = shape.insert;
    queue({key_right, key_enter});
    std::string text = "abc";
    edit_field(text, field_row, field_column, 10, 0);
    // Taken from the presented screen, since the cursor in pc.video is hidden again by the time
    // edit_field returns.
    const Cursor shown = backend.presented().cursor;
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.start_line, shape.start_line);
    EXPECT_EQ(shown.end_line, shape.end_line);
    EXPECT_EQ(shown.row, field_row - 1);
    // Right moved the cursor to index 1, and 10 - 1 + 1 is 10, so no "- 1" appears here.
    EXPECT_EQ(shown.column, field_column);
    EXPECT_FALSE(pc.video.cursor.visible);
  }
}

TEST_F(EditorTest, row_and_column_zero_mean_one) {
  queue({key_right, key_enter});
  std::string text = "ab";
  edit_field(text, 0, 0, 4, 0);
  // Row 1 here is the row that the cursor check below calls 0. The blank after "ab.." shows that
  // the field stops at its width of 4.
  EXPECT_EQ(screen_row_text(pc.video, 1).substr(0, 5), "ab.. ");
  EXPECT_EQ(pc.video.cursor.row, 0);
  // The field starts at video column 0 and Right moved one cell on, so a column of 0 was taken as
  // 1 and not as a place left of the screen.
  EXPECT_EQ(pc.video.cursor.column, 1);
}

}  // namespace
