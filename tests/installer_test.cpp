// The installer from its arguments to the farewell line: log-in, user colours,
// the questions of the main loop and the exit statuses.
#include "installer/installer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "console/command_line.h"
#include "console/console.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/user_file_description.h"
#include "installer/key_file.h"
#include "tests/support.h"

namespace {

using platform::key_enter;
using platform::key_esc;
using test_support::HeadlessTest;
using test_support::ScratchFolder;

// Runs the installer end to end without a real screen or keyboard. A test queues the whole key
// script first, calls run, and then checks the exit status, the shared installer and editor state,
// the recorded output and screen, and the files left in a scratch folder. The script must match
// the questions in order, because a question too many or too few shifts the later keys onto the
// wrong prompts. Cases that run the installer in a loop call SetUp again, so that one pass does
// not see the output of the one before.
const std::string farewell = "                  Returning   To   System    From  VEKINSTL\n";

// A user file whose line n holds n.
std::string user_file() {
  std::string bytes;
  for (int n = 1; n <= console::user_file_description.line_count; ++n) {
    bytes += std::to_string(n) + "\n";
  }
  return bytes;
}

class InstallerTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    folder.write("col-parm.ABC", user_file());
    folder.write("keys/key.XY", "Office\r\n");
  }

  // Leaves the screens with Esc and answers save, print and exit.
  void queue_leave(char save = 'n') {
    // The order is that of the questions: Esc, save, print, exit. A save that fails puts a message
    // between save and print, so such a test has to queue its own keys.
    backend.queue_keys({key_esc, static_cast<platform::KeyCode>(save), 'n', 'y'});
  }

  int run(const std::vector<std::string>& arguments) { return installer::run_installer(arguments); }

  std::string presented_row(int number) const {
    return platform::screen_row_text(backend.presented(), number);
  }

  // Some tests reach these files through plain relative paths such as keys/key.NE, so the scratch
  // folder has to be the current directory while they run.
  ScratchFolder folder;
};

TEST_F(InstallerTest, fewer_than_two_arguments_give_the_usage_line) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"/ABC"}}) {
    SetUp();
    EXPECT_EQ(run(arguments), console::exit_usage);
    EXPECT_EQ(backend.output(), "\nFormat: VEKINSTL UUU  AA\n" + farewell);
    EXPECT_FALSE(console::needs_terminal(arguments));
  }
}

TEST_F(InstallerTest, a_valid_command_line_goes_straight_to_the_first_screen) {
  queue_leave();
  EXPECT_EQ(run({"/abc", "XY"}), console::exit_done);
  EXPECT_EQ(installer::installer_state.user_code, "ABC");
  EXPECT_EQ(console::editor_state.current_user_code, "ABC");
  EXPECT_EQ(backend.output(), farewell);
  // All four keys of queue_leave were used, so the run asked exactly the expected questions.
  EXPECT_EQ(backend.pending_keys(), 0u);
  EXPECT_EQ(backend.pauses(), 0);  // the log-in screen was never drawn
  // The exit path: bright white on black, underline cursor.
  EXPECT_EQ(attribute(1, 1), 0x0F);
  EXPECT_EQ(attribute(25, 80), 0x0F);
  EXPECT_EQ(platform::pc.video.cursor.start_line, 6);
  EXPECT_TRUE(platform::pc.video.cursor.visible);
}

// The user code is what follows the slash, even when the slash is not the first character, cut to
// three characters and put in capitals. The application code is also cut to three, XYZW giving
// XYZ, but keeps its case.
TEST_F(InstallerTest, user_and_application_codes_from_the_command_line) {
  folder.write("keys/key.xy", "lower\r\n");
  folder.write("keys/key.XYZ", "three\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string user;
    std::string application;
  };
  const Case cases[] = {
      {{"/abcdef", "xy"}, "ABC", "xy"},
      {{"x/abc", "XYZW"}, "ABC", "XYZ"},
  };
  for (const Case& c : cases) {
    SetUp();
    folder.write("keys/key.xy", "lower\r\n");
    folder.write("keys/key.XYZ", "three\r\n");
    queue_leave();
    EXPECT_EQ(run(c.arguments), console::exit_done);
    EXPECT_EQ(installer::installer_state.user_code, c.user);
    EXPECT_EQ(installer::installer_state.application_code, c.application);
  }
}

// Without a slash even the valid-looking QQ is ignored. Unlike on the command line, a typed
// application code is put in capitals and cut to two characters: xyz gives XY.
TEST_F(InstallerTest, without_a_slash_the_log_in_screen_asks_for_both_codes) {
  backend.queue_text("abc");  // the third character ends the field by itself
  backend.queue_text("xyz");  // only the first two are used
  queue_leave();
  EXPECT_EQ(run({"abc", "QQ"}), console::exit_done);
  EXPECT_EQ(installer::installer_state.user_code, "ABC");
  EXPECT_EQ(installer::installer_state.application_code, "XY");
  EXPECT_EQ(backend.pauses(), 2);
}

TEST_F(InstallerTest, the_log_in_screen_shows_three_frames_and_the_prompt) {
  backend.queue_keys({key_esc});
  EXPECT_EQ(run({"abc", "XY"}), console::exit_done);
  // The length counts UTF-8 bytes, not columns: 8 spaces and three box characters of 3 bytes make
  // 17.
  EXPECT_EQ(presented_row(4).substr(0, 17), "        ╔══");
  EXPECT_EQ(
      presented_row(6), "        ║ ║ ╔" + [] {
        // The edge is built as a string because the character takes three bytes in UTF-8. With 13
        // columns before it and 10 after, its 57 columns fill the row of 80.
        std::string edge;
        for (int i = 0; i < 57; ++i) edge += "═";
        return edge;
      }() + "╗ ║ ║     ");
  EXPECT_EQ(presented_row(18).substr(0, 17), "        ╚══");
  EXPECT_NE(presented_row(11).find("Please Enter Your User Code"), std::string::npos);
  EXPECT_NE(presented_row(1).find("VEKINSTL - Installation of an Office Application"),
            std::string::npos);
  // The input box is drawn in the inverse of the general colours.
  EXPECT_EQ(backend.presented().at(10, 54).attr, 0x70);
  EXPECT_EQ(backend.presented().at(10, 54).ch, '.');
}

TEST_F(InstallerTest, esc_at_either_prompt_ends_without_the_farewell_line) {
  for (const bool at_application : {false, true}) {
    SetUp();
    // The user code must be complete before Esc can reach the second prompt.
    if (at_application) backend.queue_text("abc");
    backend.queue_keys({key_esc});
    EXPECT_EQ(run({"abc", "XY"}), console::exit_done);
    EXPECT_EQ(backend.output(), "");
    // This cell lies inside the log-in frames, so its colour shows that the screen was reset on
    // this way out too.
    EXPECT_EQ(attribute(11, 24), 0x0F);
    EXPECT_EQ(platform::pc.video.cursor.start_line, 6);
  }
}

TEST_F(InstallerTest, a_missing_user_file_is_reported_and_asked_again) {
  // Two characters do not fill the field, so Enter has to end it.
  backend.queue_text("zz");
  backend.queue_keys({key_enter});
  backend.queue_keys({' '});  // dismisses the message
  backend.queue_text("abc");
  backend.queue_text("XY");
  backend.queue_keys({key_enter});
  queue_leave();
  EXPECT_EQ(run({"", "XY"}), console::exit_done);
  EXPECT_EQ(installer::installer_state.user_code, "ABC");
}

TEST_F(InstallerTest, failures_on_the_command_line_ask_only_for_what_failed) {
  // The user is accepted; the key file is missing and not created.
  backend.queue_keys({'n', ' '});  // the create question, then the message
  backend.queue_text("XY");        // the application prompt comes first
  backend.queue_keys({key_enter});
  queue_leave();
  EXPECT_EQ(run({"/abc", "NO"}), console::exit_done);
  // No user code was queued, so reaching XY here shows that the accepted user was not asked for
  // again.
  EXPECT_EQ(installer::installer_state.application_code, "XY");
  EXPECT_FALSE(std::filesystem::exists("keys/key.NO"));
}

TEST_F(InstallerTest, a_creation_after_a_declined_one_reports_nothing) {
  backend.queue_text("abc");
  backend.queue_text("NO");
  backend.queue_keys({key_enter, 'n', ' '});  // declined: the message, dismissed
  backend.queue_text("NE");
  // No key is queued to dismiss a message after the creation. A message left over from the
  // declined file would swallow the Esc that leaves the screens.
  backend.queue_keys({key_enter, 'c'});
  queue_leave();
  EXPECT_EQ(run({"abc", "XY"}), console::exit_done);
  EXPECT_EQ(installer::installer_state.application_code, "NE");
  EXPECT_TRUE(std::filesystem::exists("keys/key.NE"));
  EXPECT_EQ(backend.pending_keys(), 0u);
}

TEST_F(InstallerTest, a_missing_key_file_can_be_created_at_log_in) {
  backend.queue_keys({'c'});
  queue_leave('y');
  EXPECT_EQ(run({"/abc", "NE"}), console::exit_done);
  EXPECT_TRUE(
      backend.showed("The Called Key File Was Not Found - Please Press A Key OR C To Create"));
  const std::string saved = folder.read("keys/key.NE");
  std::size_t lines = 0;
  for (std::size_t at = saved.find("\r\n"); at != std::string::npos;
       at = saved.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(installer::key_file_description.line_count));
  EXPECT_EQ(saved.substr(26, 7), "\\VEK\\\r\n");
}

// A data file that is there but cannot be read is told with its reason below
// the message, and never offered for creation.
TEST_F(InstallerTest, an_unreadable_file_is_told_with_its_reason_and_never_created) {
  struct Case {
    const char* name;
    const char* arguments[2];
    const char* folder;  // at the data file's name
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      {"user file",
       {"/abc", "XY"},
       "col-parm.ABC",
       "Bad Parameters File......Please Hit Any Key",
       "col-parm.ABC: a folder, not a file"},
      {"key file",
       {"/abc", "DI"},
       "keys/key.DI",
       "Bad Application Key File... Please Hit Any Key",
       "keys/key.DI: a folder, not a file"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::filesystem::remove(c.folder);
    std::filesystem::create_directory(c.folder);
    bool told = false;
    backend.on_present = [&](const platform::VideoMemory& video) {
      told = told || (platform::screen_row_text(video, 24).find(c.message) != std::string::npos &&
                      platform::screen_row_text(video, 25).find(c.reason) != std::string::npos);
    };
    backend.queue_keys({key_esc});  // dismisses the message, then leaves at the prompt
    backend.queue_keys({key_esc});
    EXPECT_EQ(run({c.arguments[0], c.arguments[1]}), console::exit_done) << c.name;
    backend.on_present = nullptr;
    EXPECT_TRUE(told) << c.name;
    EXPECT_FALSE(backend.showed("OR C To Create")) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << c.name;
    std::filesystem::remove(c.folder);
  }
}

// At the create question of a file that another workstation creates
// meanwhile, C reads that file: it is never replaced by a new one.
TEST_F(InstallerTest, a_key_file_made_while_the_create_question_waits_is_read_not_replaced) {
  backend.on_present = [&](const platform::VideoMemory& video) {
    if (platform::screen_row_text(video, 24).find("OR C To Create") != std::string::npos &&
        !std::filesystem::exists("keys/key.NE")) {
      folder.write("keys/key.NE", "Theirs\r\n");
    }
  };
  backend.queue_keys({'c'});
  queue_leave('n');
  EXPECT_EQ(run({"/abc", "NE"}), console::exit_done);
  backend.on_present = nullptr;
  EXPECT_EQ(folder.read("keys/key.NE"), "Theirs\r\n");
  EXPECT_EQ(console::value_text(1), "Theirs");
  EXPECT_EQ(backend.pending_keys(), 0u);
}

TEST_F(InstallerTest, user_colours_come_from_lines_2_to_8_and_38_to_42) {
  queue_leave();
  EXPECT_EQ(run({"/abc", "XY"}), console::exit_done);
  const int expected[13] = {0, 2, 3, 4, 5, 6, 7, 8, 38, 39, 40, 41, 42};
  for (int entry = 1; entry <= 12; ++entry) {
    EXPECT_EQ(console::colour(entry), expected[entry]) << "entry " << entry;
  }
}

TEST_F(InstallerTest, a_short_user_file_gives_zero_for_the_missing_colours) {
  // Replaces the 60-line file from SetUp. The first line is no colour, so 1 and 14 become entries
  // 1 and 2.
  folder.write("col-parm.ABC", "ABC\n1\n14\n");
  queue_leave();
  EXPECT_EQ(run({"/abc", "XY"}), console::exit_done);
  EXPECT_EQ(console::colour(1), 1);
  EXPECT_EQ(console::colour(2), 14);
  for (int entry = 3; entry <= 12; ++entry) EXPECT_EQ(console::colour(entry), 0);
}

TEST_F(InstallerTest, user_codes_that_would_leave_the_folder_open_no_file) {
  folder.write("x", user_file());
  backend.queue_keys({' '});  // the message
  backend.queue_keys({key_esc});
  EXPECT_EQ(run({"/../x", "XY"}), console::exit_done);
  EXPECT_TRUE(backend.showed("Bad Parameters File......Please Hit Any Key"));
  EXPECT_EQ(backend.output(), "");
}

TEST_F(InstallerTest, no_to_the_exit_question_runs_the_screens_again_with_the_edits) {
  backend.queue_text("Changed");
  backend.queue_keys({key_esc, 'n', 'n', 'n'});  // leave, no save, no print, do not exit
  backend.queue_keys({key_esc, 'y', 'n', 'y'});  // leave again and save this time
  EXPECT_EQ(run({"/abc", "XY"}), console::exit_done);
  // The text was typed only in the first round, so finding it in the file shows that the edits
  // outlived the refused exit. Nine characters are the word and its CR LF.
  EXPECT_EQ(folder.read("keys/key.XY").substr(0, 9), "Changed\r\n");
}

// A failed save says why below its message; a save that waits for another
// workstation's lock says whose, and Esc gives it up.
TEST_F(InstallerTest, a_failed_save_is_told_with_its_reason) {
  const std::string since = std::to_string(std::time(nullptr));
  const std::string lock_text =
      "vek-lock host=elsewhere machine=m boot=b uid=4201 pidns=1 pid=77 "
      "start=1 time=" +
      since;
  struct Case {
    const char* name;
    bool read_only;
    bool locked;
    bool esc;  // at the wait for the lock
    const char* reason;
  };
  const Case cases[] = {
      {"read-only", true, false, false, "keys/key.XY: the file is read-only"},
      {"locked by another workstation", false, true, false,
       "keys/key.XY: locked by uid 4201 on elsewhere, pid 77, since "},
      {"given up at the wait", false, true, true, "keys/key.XY: given up: locked by uid 4201"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::filesystem::remove("keys/.key.XY.lock");
    if (c.read_only) {
      std::filesystem::permissions("keys/key.XY", std::filesystem::perms::owner_read);
    }
    if (c.locked) std::filesystem::create_symlink(lock_text, "keys/.key.XY.lock");
    platform::files_state.lock_file_patience = std::chrono::milliseconds{c.esc ? 60000 : 30};
    bool waited = false;
    bool told = false;
    backend.on_present = [&](const platform::VideoMemory& video) {
      const std::string status = platform::screen_row_text(video, 24);
      const std::string base = platform::screen_row_text(video, 25);
      waited =
          waited || (status.find("Waiting For Another Save Of The File - Hit Esc To Give Up") !=
                         std::string::npos &&
                     base.find("locked by uid 4201 on elsewhere, pid 77") != std::string::npos);
      told = told || (status.find("The Key File Could Not Be Written... Please Hit Any Key") !=
                          std::string::npos &&
                      base.find(c.reason) != std::string::npos);
    };
    if (c.esc) {
      backend.queue_wait_input(platform::Input::timed_out());
      backend.queue_wait_input(platform::Input::of_key(key_esc));
    }
    backend.queue_text("Changed");
    backend.queue_keys({key_esc, 'y', ' ', 'n', 'y'});
    EXPECT_EQ(run({"/abc", "XY"}), console::exit_done) << c.name;
    backend.on_present = nullptr;
    EXPECT_TRUE(told) << c.name;
    EXPECT_EQ(waited, c.locked) << c.name;
    EXPECT_EQ(folder.read("keys/key.XY"), "Office\r\n") << c.name;
    EXPECT_EQ(backend.pending_keys(), 0u) << c.name;
    EXPECT_EQ(std::filesystem::is_symlink("keys/.key.XY.lock"), c.locked) << c.name;
    std::filesystem::remove("keys/.key.XY.lock");
    std::filesystem::permissions("keys/key.XY", std::filesystem::perms::owner_all);
  }
}

TEST_F(InstallerTest, a_failed_save_is_reported_and_the_old_file_kept) {
  std::filesystem::permissions("keys/key.XY", std::filesystem::perms::owner_read);
  backend.queue_text("Changed");
  // The space dismisses the failure message, which comes before the print question.
  backend.queue_keys({key_esc, 'y', ' ', 'n', 'y'});
  EXPECT_EQ(run({"/abc", "XY"}), console::exit_done);
  EXPECT_EQ(folder.read("keys/key.XY"), "Office\r\n");
  EXPECT_TRUE(backend.showed("The Key File Could Not Be Written... Please Hit Any Key"));
  EXPECT_EQ(backend.pending_keys(), 0u);
}

}  // namespace
