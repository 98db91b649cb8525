// The user setup's two screens and its form loop, in which the initials field
// chooses the user.
#pragma once

#include <array>

#include "console/form.h"
#include "console/user_file_description.h"

namespace usersetup {

// The initials field's editing type: edited as any text, it chooses the user.
inline constexpr int edit_initials = 35;
inline constexpr int password_slot =
    console::user_file_lines::password;  // shown as asterisks wherever it appears

void build_user_screen_1();  // initials, name, password, applications, colours
void build_user_screen_2();  // word processor, backup time, paths, permissions, printer codes

// Builder of screen n at index n - 1, in the order the details report prints them.
extern const std::array<console::ScreenBuilder, 2> user_screen_builders;

// The form loop of screen 1 or 2: builds and draws it every time, and reads
// the user file of initials typed into the initials field. Returns the key
// that ended the screen.
console::KeyCode run_user_form(int screen);

}  // namespace usersetup
