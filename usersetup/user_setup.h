// The user setup's start-up, main loop and exit path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace usersetup {

struct UserSetupState {
  std::string user_code;               // chosen in the initials field; names the user file
  platform::FileVersion file_version;  // of the user's file as last read or saved
};

extern UserSetupState user_setup_state;

inline constexpr std::string_view usage_line = "Format: VEKUSER /UUU  AA";
inline constexpr std::string_view version_text = "2.52";

// Resets every table of the user setup and of the console library and hands
// over the user setup's messages, screens, form loop and report texts.
void reset_user_setup();

// The whole program on the platform's current backend; arguments without the
// program name, neither of them used. Returns the console's exit statuses.
int run_user_setup(const std::vector<std::string>& arguments);

void main_loop();

}  // namespace usersetup
