// The installer's spine: arguments, log-in screen, user colours, the cycle of
// screens and questions, and the way back to the shell.
#include "installer/installer.h"

#include <chrono>

#include "console/console.h"
#include "console/editor.h"
#include "console/form.h"
#include "console/messages.h"
#include "console/report.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/user_file_description.h"
#include "installer/key_file.h"
#include "installer/screens.h"
#include "platform/pc/pc.h"

namespace installer {

// Takes the installer from its arguments to the screens and back to the shell. run_installer
// resets the state and calls log_in, which loads the user's colours and then the key file, from
// the arguments if they suffice and otherwise by prompting; main_loop then hands the screens to
// the console's session. console::error_code links these steps: the loaders set it, and log_in
// reads it to choose the next prompt. The user and application codes live in installer_state,
// where the loading code finds them.
InstallerState installer_state;

namespace {

// The failures the installer words otherwise than the user setup. A key file
// that could not be written is told: it must not pass unnoticed.
constexpr console::MessageEntry installer_messages[] = {
    {console::ErrorCode::key_file, "Bad Application Key File... Please Hit Any Key"},
    {console::ErrorCode::user_file, "Bad Parameters File......Please Hit Any Key"},
    {console::ErrorCode::data_file_write, key_file_description.failed_message},
};

constexpr std::string_view log_in_banner = "VEKINSTL - Installation of an Office Application";
constexpr std::string_view user_prompt = "Please Enter Your User Code";
constexpr std::string_view application_prompt = "Enter  Application     Code";
constexpr int prompt_row = 11;
constexpr int prompt_column = 24;
constexpr int input_column = 55;
constexpr int input_width = 3;

constexpr std::string_view screen_list = "0102030405060708";
constexpr console::ClosingQuestions closing_questions = {
    "Save Ammendments of Key File Y/N",
    "Print Instalation Details Y/N",
    "Exit Instalation of Application Y/N",
};

// The double-line box characters of code page 437.
constexpr int box_top_left = 0xC9;
constexpr int box_top_right = 0xBB;
constexpr int box_bottom_left = 0xC8;
constexpr int box_bottom_right = 0xBC;
constexpr int box_horizontal = 0xCD;
constexpr int box_vertical = 0xBA;

struct LogIn {
  bool user_accepted = false;
  bool application_accepted = false;
  bool done() const { return user_accepted && application_accepted; }
};

// Shows the prompt and edits the code in the inverse of the general colours;
// nothing when the operator pressed Esc.
std::optional<std::string> ask_code(std::string_view prompt) {
  console::show_text(prompt_row, prompt_column, console::colour(console::general_text),
                     console::colour(console::general_background), ' ',
                     static_cast<int>(prompt.size()), prompt);
  console::use_inverse_general_colours();
  std::string code;
  // Only Esc cancels; any other key that ends the field returns the code as it stands, even when
  // it is empty.
  if (console::edit_field(code, prompt_row, input_column, input_width, console::edit_any) ==
      platform::key_esc) {
    return std::nullopt;
  }
  return code;
}

void try_user(LogIn& state) {
  const platform::FileRead read = load_user_colours();
  state.user_accepted = static_cast<bool>(read);
  if (!read) {
    console::report_error(console::ErrorCode::user_file,
                          console::read_problem_text(console::user_file_description,
                                                     installer_state.user_code, read));
  }
}

void try_application(LogIn& state) {
  const platform::FileRead read = load_key_file(installer_state.application_code);
  state.application_accepted = static_cast<bool>(read);
  // A key file the operator chose not to create needs no reason.
  if (!read) {
    console::report_error(console::ErrorCode::key_file,
                          read.problem == platform::ReadProblem::missing
                              ? std::string()
                              : console::read_problem_text(key_file_description,
                                                           installer_state.application_code, read));
  }
}

void draw_log_in_screen() {
  console::clear_screen_plain();
  console::show_title_line(log_in_banner);
  console::show_status("");
  // Each frame lies one row and two columns inside the one before: rows 4 to 18, 5 to 17 and 6 to
  // 16.
  draw_frame(4, 18, 9, 75);
  busy_delay();
  draw_frame(5, 17, 11, 73);
  busy_delay();
  draw_frame(6, 16, 13, 71);
}

}  // namespace

void reset_installer() {
  console::reset_console();
  reset_key_file();
  installer_state = InstallerState{};
  console::ProgramProfile program;
  program.name = "vekinstl";
  program.messages = installer_messages;
  program.screens = install_screen_builders;
  program.report.header = "\r\nInstallation Details on ";
  program.report.screen_begin = "\r\nInstall Screen #";
  program.report.screen_end = "\r\nEnd Of Install Screen #";
  program.report.trailer = "\r\nEnd Of Installation Details\r\n";
  console::set_program(program);
}

std::string application_code_argument(std::string_view argument) {
  // Keeps at most three characters and leaves their case alone; a shorter argument passes whole.
  return std::string(argument.substr(0, 3));
}

int run_installer(const std::vector<std::string>& arguments) {
  reset_installer();
  console::get_video_state();
  if (!arguments.empty()) installer_state.first_argument = arguments[0];
  int status = console::exit_done;
  if (arguments.size() >= 2) {
    installer_state.application_code = application_code_argument(arguments[1]);
    // When log_in returns false it has already left to the shell, so the farewell must not run as
    // well.
    if (!log_in()) return console::exit_done;
  } else {
    console::write_usage_line(usage_line);
    status = console::exit_usage;
  }
  console::leave_with_farewell("VEKINSTL");
  return status;
}

bool log_in() {
  console::set_default_colours();
  console::clear_work_area();
  LogIn state;
  const std::size_t slash = installer_state.first_argument.find('/');
  if (slash != std::string::npos) {
    installer_state.user_code =
        console::upper_case(installer_state.first_argument.substr(slash + 1)).substr(0, 3);
    console::editor_state.current_user_code = installer_state.user_code;
    try_user(state);
    if (state.user_accepted) try_application(state);
  }
  if (!state.done()) {
    draw_log_in_screen();
    // The application is asked for only once the user is accepted; after a
    // bad application code the user is not asked again.
    do {
      if (!state.user_accepted) {
        const std::optional<std::string> code = ask_code(user_prompt);
        if (!code) {
          console::leave_to_shell();
          return false;
        }
        installer_state.user_code = console::upper_case(*code);
        console::editor_state.current_user_code = installer_state.user_code;
        try_user(state);
      }
      if (state.user_accepted && !state.application_accepted) {
        const std::optional<std::string> code = ask_code(application_prompt);
        if (!code) {
          console::leave_to_shell();
          return false;
        }
        installer_state.application_code = console::upper_case(code->substr(0, 2));
        try_application(state);
      }
    } while (!state.done());
  }
  main_loop();
  return true;
}

platform::FileRead load_user_colours() {
  platform::FileRead read =
      console::read_data_file(console::user_file_description, installer_state.user_code);
  if (read) console::take_user_colours(*read.bytes);
  return read;
}

void draw_frame(int top, int bottom, int left, int right) {
  const int attribute =
      console::colour_attribute(console::general_background, console::general_text);
  const int page = console::screen_state.active_page;
  const auto put = [&](int row, int column, int ch, int count) {
    // The frame's rows and columns count from 1, the cursor's from 0.
    console::place_cursor(row - 1, column - 1, page);
    console::put_cell(static_cast<std::uint8_t>(ch), attribute, count, page);
  };
  put(top, left, box_top_left, 1);
  // This run of right - left cells ends on the right column itself, so the corner must be drawn
  // after it. For columns 9 to 75 it fills 66 cells, 10 to 75, and the corner then replaces the
  // one at 75. The bottom edge works the same way.
  put(top, left + 1, box_horizontal, right - left);
  put(top, right, box_top_right, 1);
  // The sides leave out the top and bottom rows, which would otherwise lose their corners.
  for (int row = top + 1; row < bottom; ++row) {
    put(row, left, box_vertical, 1);
    put(row, right, box_vertical, 1);
  }
  put(bottom, left, box_bottom_left, 1);
  put(bottom, left + 1, box_horizontal, right - left);
  put(bottom, right, box_bottom_right, 1);
}

void busy_delay() {
  platform::pause_briefly(std::chrono::milliseconds{120});
}

void main_loop() {
  console::set_application_name("VEKINSTL");
  console::run_session(screen_list, closing_questions, save_key_file);
}

}  // namespace installer
