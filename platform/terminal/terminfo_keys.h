// The key strings a terminfo description gives, for the key decoder.
#pragma once

#include <vector>

#include "platform/terminal/key_decoder.h"

namespace platform {

// Read from the description curses has current.
std::vector<TerminalKey> keys_of_current_terminal();

}  // namespace platform
