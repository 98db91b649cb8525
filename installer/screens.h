// The installer's eight screen builders, which fill the field descriptor table.
#pragma once

#include <array>

#include "console/form.h"

namespace installer {

inline constexpr int install_screen_count = 8;

void build_install_screen_1();  // office details, drives, page layout
void build_install_screen_2();  // user reference variable, users 1 to 19
void build_install_screen_3();  // users 20 to 38
void build_install_screen_4();  // characters per line, printer sequences
void build_install_screen_5();  // display and diary variables
void build_install_screen_6();  // letter options, file variables, time descriptors
void build_install_screen_7();  // grade table and options
void build_install_screen_8();  // soft menu functions

// Builder of screen n at index n - 1, in the order the details report prints them.
extern const std::array<console::ScreenBuilder, install_screen_count> install_screen_builders;

}  // namespace installer
