// The console library as a whole: one call gives every module a fresh start.
#pragma once

namespace console {

// Resets the screen, messages, editor, form and report state.
void reset_console();

}  // namespace console
