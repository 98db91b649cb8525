// The installer's start-up, log-in, main loop and exit path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace installer {

struct InstallerState {
  std::string first_argument;    // searched for "/UUU"
  std::string user_code;         // names the user file col-parm.<UUU>
  std::string application_code;  // names the key file keys\key.<AA>
};

extern InstallerState installer_state;

inline constexpr std::string_view usage_line = "Format: VEKINSTL UUU  AA";

// Resets every table of the installer and of the console library and hands
// over the installer's messages, screens and report texts.
// run_installer returns the console's exit statuses.
void reset_installer();

// The whole program on the platform's current backend; arguments without the
// program name. Returns the exit status.
int run_installer(const std::vector<std::string>& arguments);

// The application code the command line's argument names: a longer code would
// not fit the three characters of a file extension, so it is cut to three.
std::string application_code_argument(std::string_view argument);

bool log_in();  // false when the operator left with Esc
// Reads the colour table from the user's file.
platform::FileRead load_user_colours();
void draw_frame(int top, int bottom, int left, int right);
void busy_delay();
void main_loop();

}  // namespace installer
