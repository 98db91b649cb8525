// The user setup's spine: the cycle of the two user screens and the save,
// print and exit questions, and the way back to the shell.
#include "usersetup/user_setup.h"

#include "console/console.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/report.h"
#include "console/screen.h"
#include "console/user_file_description.h"
#include "usersetup/screens.h"
#include "usersetup/user_file.h"

namespace usersetup {

UserSetupState user_setup_state;

namespace {

// The failures the user setup words otherwise than the installer. A missing
// user file is a new user, not an error; one that is there but cannot be read
// is told, and so is a save that failed, or the operator believes the edits
// are kept.
constexpr console::MessageEntry user_setup_messages[] = {
    {console::ErrorCode::user_file, "The User File Could Not Be Read... Please Hit Any Key"},
    {console::ErrorCode::data_file_write, console::user_file_description.failed_message},
};

constexpr std::string_view screen_list = "0102";
constexpr console::ClosingQuestions closing_questions = {
    "Save Ammendments of User File [Y/N]",
    "Print Setup Details [Y/N]",
    "Exit User SetUp Y/N",
};

}  // namespace

void reset_user_setup() {
  console::reset_console();
  user_setup_state = UserSetupState{};
  console::ProgramProfile program;
  program.name = "vekuser";
  program.messages = user_setup_messages;
  program.screens = user_screen_builders;
  // The user form builds and draws its screen every time it is entered.
  program.form_loop = [](int screen, bool) { return run_user_form(screen); };
  program.variant.user_setup_headings = true;
  program.variant.masked_value_index = password_slot;
  program.variant.title_on_enter = true;
  program.report.header = "\r\nUser Setup Details on ";
  program.report.screen_begin = "\r\nUser Setup  Screen #";
  program.report.screen_end = "\r\nEnd Of User Setup Screen #";
  program.report.trailer = "\r\nEnd Of User Setup Details\r\n";
  program.report.blank_empty_labels = true;
  console::set_program(program);
}

int run_user_setup(const std::vector<std::string>& arguments) {
  reset_user_setup();
  console::get_video_state();
  int status = console::exit_done;
  if (arguments.size() >= 2) {
    main_loop();
  } else {
    console::write_usage_line(usage_line);
    status = console::exit_usage;
  }
  console::leave_with_farewell("VEKUSER");
  return status;
}

void main_loop() {
  console::set_application_name("VEK " + std::string(version_text));
  console::set_default_colours();
  console::run_session(screen_list, closing_questions, save_user_file);
}

}  // namespace usersetup
