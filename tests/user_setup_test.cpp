// The user setup from its arguments to the farewell line: choosing users by
// their initials, the new-user question, the two screens and the questions of
// the main loop.
#include "usersetup/user_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console.h"
#include "console/editor.h"
#include "console/form.h"
#include "console/screen.h"
#include "console/user_file_description.h"
#include "platform/pc/pc.h"
#include "tests/support.h"
#include "usersetup/screens.h"
#include "usersetup/user_file.h"

namespace {

using namespace platform;  // key codes
using test_support::HeadlessTest;
using test_support::ScratchFolder;

const std::string farewell = "                  Returning   To   System    From  VEKUSER\n";

// A file whose line n holds tag and n, or on a colour line the number given.
constexpr int saved_lines = console::user_file_description.line_count;

std::string user_file(const std::string& tag, int lines = saved_lines, int colour = 1) {
  std::string bytes;
  for (int line = 1; line <= lines; ++line) {
    const bool colour_line = console::colour_entry_of(console::user_file_description, line) != 0;
    bytes += (colour_line ? std::to_string(colour) : tag + std::to_string(line)) + "\n";
  }
  return bytes;
}

std::string slot_of_line(int line) {
  return std::string(console::value_text(line));
}

class UserSetupTest : public HeadlessTest {
 protected:
  // Leaves the screens with Esc and answers save, print and exit. A file of
  // user_file()'s colours, one number on every colour line, draws each region
  // blank: its save says so and waits for a key.
  void queue_leave(char save = 'n') {
    backend.queue_keys({key_esc, static_cast<KeyCode>(save)});
    if (save == 'y') backend.queue_keys({' '});
    backend.queue_keys({'n', 'y'});
  }

  // Runs until the scripted keys run out; the screen is then the one on which
  // the program waits for its next key.
  void run_until_keys_run_out() {
    try {
      usersetup::run_user_setup({"/x", "y"});
      ADD_FAILURE() << "the user setup ended before its keys ran out";
    } catch (const ProgramExit&) {
    }
  }

  int run() { return usersetup::run_user_setup({"/x", "y"}); }

  std::string presented_row(int number) const {
    return screen_row_text(backend.presented(), number);
  }
  int presented_attribute(int row, int column) const {
    return backend.presented().at(row - 1, column - 1).attr;
  }
  int current_entry() const { return console::form_state.current_entry; }

  ScratchFolder folder;
};

TEST_F(UserSetupTest, fewer_than_two_arguments_give_the_usage_line) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"/ABC"}}) {
    SetUp();
    EXPECT_EQ(usersetup::run_user_setup(arguments), console::exit_usage);
    EXPECT_EQ(backend.output(), "\nFormat: VEKUSER /UUU  AA\n" + farewell);
    EXPECT_FALSE(console::needs_terminal(arguments));
  }
}

TEST_F(UserSetupTest,
       it_starts_on_screen_1_with_every_field_empty_and_ends_after_the_exit_question) {
  folder.write("col-parm.ABC", user_file("A"));
  backend.queue_keys({key_esc});
  run_until_keys_run_out();
  EXPECT_EQ(presented_row(1).substr(0, 13), "VEK 2.52  │");
  EXPECT_EQ(presented_row(3).substr(4, 19), "User Initials :... ");
  EXPECT_EQ(usersetup::user_setup_state.user_code, "");

  SetUp();
  queue_leave();
  EXPECT_EQ(run(), console::exit_done);
  EXPECT_EQ(backend.output(), farewell);
  EXPECT_EQ(attribute(1, 1), 0x0F);
  EXPECT_EQ(platform::pc.video.cursor.start_line, 6);
  EXPECT_TRUE(platform::pc.video.cursor.visible);
}

TEST_F(UserSetupTest, initials_of_a_user_read_the_file_and_draw_it_in_its_colours) {
  folder.write("col-parm.ABC", user_file("A", saved_lines, 4));
  backend.queue_text("ABC");  // the third character ends the field by itself
  run_until_keys_run_out();
  EXPECT_EQ(usersetup::user_setup_state.user_code, "ABC");
  EXPECT_EQ(console::editor_state.current_user_code, "ABC");
  EXPECT_EQ(current_entry(), 2);
  EXPECT_EQ(slot_of_line(9), "A9");
  EXPECT_NE(presented_row(3).find("User Name :A9...."), std::string::npos);
  EXPECT_EQ(presented_attribute(1, 1), 0x44);  // the title line in the file's colours
  EXPECT_EQ(presented_attribute(6, 5), 0x44);  // and the work area
}

TEST_F(UserSetupTest, unknown_initials_ask_whether_it_is_a_new_user) {
  backend.queue_text("NEW");
  backend.queue_keys({'n'});
  run_until_keys_run_out();
  EXPECT_TRUE(backend.showed("Is This A New User?   Y/N"));
  // No keeps the operator in the initials field with the text kept.
  EXPECT_EQ(current_entry(), 1);
  EXPECT_EQ(presented_row(3).substr(19, 3), "NEW");
  EXPECT_EQ(usersetup::user_setup_state.user_code, "NEW");

  // Yes goes on with the values on the screen, which a save writes as the new user's.
  SetUp();
  folder.write("col-parm.ABC", user_file("A"));
  backend.queue_text("ABC");
  backend.queue_keys({key_up});
  backend.queue_text("NEW");
  backend.queue_keys({'y'});
  queue_leave('y');
  EXPECT_EQ(run(), console::exit_done);
  std::string expected = user_file("A");
  expected.replace(0, 2, "NEW");
  EXPECT_EQ(folder.read("col-parm.NEW"), expected);
  EXPECT_EQ(backend.pending_keys(), 0u);
}

// A user file that is there but cannot be read is no new user: the operator
// is told why and stays in the initials field.
TEST_F(UserSetupTest, an_unreadable_user_file_is_told_and_never_taken_for_a_new_user) {
  std::filesystem::create_directory("col-parm.DIR");
  bool told = false;
  backend.on_present = [&](const platform::VideoMemory& video) {
    told = told ||
           (platform::screen_row_text(video, 24).find(
                "The User File Could Not Be Read... Please Hit Any Key") != std::string::npos &&
            platform::screen_row_text(video, 25).find("col-parm.DIR: a folder, not a file") !=
                std::string::npos);
  };
  backend.queue_text("DIR");  // a full field ends the edit
  backend.queue_keys({' '});  // dismisses the message
  run_until_keys_run_out();
  backend.on_present = nullptr;
  EXPECT_TRUE(told);
  EXPECT_FALSE(backend.showed("Is This A New User?"));
  EXPECT_EQ(current_entry(), 1);
  EXPECT_EQ(presented_row(3).substr(19, 3), "DIR");
  EXPECT_TRUE(std::filesystem::is_directory("col-parm.DIR"));
}

TEST_F(UserSetupTest, a_second_user_is_read_over_the_first_without_clearing) {
  folder.write("col-parm.XYZ", user_file("X"));
  folder.write("col-parm.ABC", user_file("A", 44));
  backend.queue_text("XYZ");
  backend.queue_keys({key_up});
  backend.queue_text("ABC");
  run_until_keys_run_out();
  EXPECT_EQ(slot_of_line(9), "A9");
  EXPECT_EQ(slot_of_line(45), "");     // read as the end of the file
  EXPECT_EQ(slot_of_line(46), "X46");  // beyond it: XYZ's value stays
  EXPECT_EQ(slot_of_line(53), "X53");
}

TEST_F(UserSetupTest, which_keys_leaving_the_initials_field_read_the_file) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool reads;
  };
  const Case cases[] = {
      {"Enter", {key_enter}, true},
      {"Up", {key_up}, true},
      {"PgDn", {key_pgdn}, true},
      {"F1", {key_f1}, true},
      {"Tab", {key_tab}, false},
      {"Esc", {key_esc}, false},
      {"an empty field", {key_f2, key_enter}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    folder.write("col-parm.AB", user_file("A"));
    backend.queue_text("AB");
    for (const KeyCode key : c.keys) backend.queue_keys({key});
    run_until_keys_run_out();
    EXPECT_EQ(slot_of_line(9), c.reads ? "A9" : "") << c.name;
  }
}

TEST_F(UserSetupTest, lower_case_initials_find_the_file_under_another_case) {
  folder.write("col-parm.ABC", user_file("A"));
  backend.queue_text("abc");
  backend.queue_keys({key_up});
  backend.queue_text("Q");
  queue_leave('y');
  EXPECT_EQ(run(), console::exit_done);
  EXPECT_EQ(usersetup::user_setup_state.user_code, "abc");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "col-parm.abc"));
  // The file's own first line was read into the field, then typed over.
  EXPECT_EQ(folder.read("col-parm.ABC").substr(0, 3), "Q1\n");
}

TEST_F(UserSetupTest, the_initials_field_is_edited_in_inverse_colours_other_fields_in_general) {
  backend.queue_keys({key_tab});
  run_until_keys_run_out();
  EXPECT_EQ(presented_attribute(4, 20), 0x07);  // on screen 2 now; nothing inverse
  SetUp();
  backend.queue_keys({});
  run_until_keys_run_out();
  EXPECT_EQ(presented_attribute(3, 20), 0x70);
  EXPECT_EQ(presented_attribute(3, 48), 0x07);
}

TEST_F(UserSetupTest, the_password_is_shown_masked_while_edited_and_when_drawn) {
  backend.queue_keys({key_down, key_down});
  backend.queue_text("se");
  run_until_keys_run_out();
  EXPECT_EQ(presented_row(4).substr(4, 23), "Password      :**......");
  EXPECT_EQ(console::value_text(usersetup::password_slot), "");  // stored when the edit ends

  SetUp();
  backend.queue_keys({key_down, key_down});
  backend.queue_text("secret");
  backend.queue_keys({key_enter, key_pgdn, key_pgup});
  run_until_keys_run_out();
  EXPECT_EQ(presented_row(4).substr(4, 23), "Password      :******..");
  EXPECT_EQ(console::value_text(usersetup::password_slot), "secret");
}

TEST_F(UserSetupTest, enter_skips_the_legend_and_leaves_screen_1_from_its_last_field) {
  // Screen 1's fields are entries 1 to 4, 6 to 40 and 42 to 53.
  constexpr int fields_up_to_entry_40 = 4 + 35;
  for (int field = 1; field <= fields_up_to_entry_40; ++field) backend.queue_keys({key_enter});
  run_until_keys_run_out();
  EXPECT_EQ(current_entry(), 42);
  EXPECT_EQ(presented_row(24), std::string(80, ' '));  // screen 1 shows no help

  SetUp();
  for (int field = 1; field <= fields_up_to_entry_40 + 12; ++field) {
    backend.queue_keys({key_enter});
  }
  run_until_keys_run_out();
  EXPECT_NE(presented_row(4).find("Word Processor Type:"), std::string::npos);
  EXPECT_NE(presented_row(24).find("Enter WP Type: 0 = Custom"), std::string::npos);
}

TEST_F(UserSetupTest, no_to_the_exit_question_runs_the_screens_again_with_the_edits) {
  backend.queue_text("AB");
  backend.queue_keys({key_tab, key_esc, 'n', 'n', 'n'});
  backend.queue_keys({key_esc});
  run_until_keys_run_out();
  EXPECT_EQ(presented_row(3).substr(4, 18), "User Initials :AB.");
  EXPECT_EQ(current_entry(), 1);
}

TEST_F(UserSetupTest, a_save_before_any_user_writes_the_file_with_the_empty_extension) {
  queue_leave('y');
  EXPECT_EQ(run(), console::exit_done);
  EXPECT_EQ(folder.read("col-parm."), std::string(saved_lines, '\n'));
}

// A user file whose colour lines hold their entry's number, each region's
// text apart from its background, but for the lines given.
std::string visible_user_file(const std::map<int, std::string>& lines) {
  std::string bytes;
  for (int line = 1; line <= saved_lines; ++line) {
    const int entry = console::colour_entry_of(console::user_file_description, line);
    const auto given = lines.find(line);
    bytes += given != lines.end() ? given->second
             : entry != 0         ? std::to_string(entry)
                                  : "A" + std::to_string(line);
    bytes += "\n";
  }
  return bytes;
}

TEST_F(UserSetupTest, a_save_that_draws_a_region_blank_warns_once_and_goes_on) {
  struct Case {
    const char* name;
    std::map<int, std::string> lines;
    std::string reason;  // empty: no warning
  };
  const Case cases[] = {
      {"every region visible", {}, ""},
      // General's text (line 3) on its background (line 2, colour 1); Base
      // Line's text (41) on its background (42, colour 12).
      {"two regions blank", {{3, "1"}, {41, "12"}}, "drawn blank: General, Base Line"},
  };
  const std::string warning(usersetup::blank_region_warning);
  for (const Case& c : cases) {
    SetUp();
    folder.write("col-parm.ABC", visible_user_file(c.lines));
    int warnings = 0;
    bool shown = false;
    std::string reason;
    backend.on_present = [&](const platform::VideoMemory& video) {
      const bool now = platform::screen_row_text(video, 24).find(warning) != std::string::npos;
      if (now && !shown) {
        ++warnings;
        reason = platform::screen_row_text(video, 25);
      }
      shown = now;
    };
    // Y to the save question, then a key for the warning where there is one.
    backend.queue_text("ABC");
    backend.queue_keys({key_esc, 'y'});
    if (!c.reason.empty()) backend.queue_keys({' '});
    backend.queue_keys({'n', 'y'});
    EXPECT_EQ(run(), console::exit_done) << c.name;
    backend.on_present = nullptr;
    EXPECT_EQ(backend.pending_keys(), 0u) << c.name;
    EXPECT_EQ(warnings, c.reason.empty() ? 0 : 1) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    // The save went on: the file is the form's, as read.
    EXPECT_EQ(folder.read("col-parm.ABC"), visible_user_file(c.lines)) << c.name;
    EXPECT_TRUE(backend.showed("Print Setup Details [Y/N]")) << c.name;
  }
}

TEST_F(UserSetupTest, a_failed_save_is_told_and_the_old_file_kept) {
  folder.write("col-parm.ABC", user_file("A"));
  std::filesystem::permissions("col-parm.ABC", std::filesystem::perms::owner_read);
  backend.queue_text("ABC");
  backend.queue_text("Changed");
  backend.queue_keys({key_esc, 'y', ' ', 'n', 'y'});
  EXPECT_EQ(run(), console::exit_done);
  EXPECT_TRUE(backend.showed("The User File Could Not Be Written... Please Hit Any Key"));
  EXPECT_EQ(folder.read("col-parm.ABC"), user_file("A"));
  EXPECT_EQ(backend.pending_keys(), 0u);
}

}  // namespace
