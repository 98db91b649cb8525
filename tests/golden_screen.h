// Golden screens: a presented screen compared with a reviewed text file that
// holds its rows and, aligned under them, its attributes.
#pragma once

#include <string>

#include "platform/pc/video.h"

namespace test_support {

// The screen in the golden format: a header line, 25 text rows between '|'
// (so trailing blanks show), an attribute legend, 25 rows of attribute letters.
std::string render_screen(const platform::VideoMemory& video);

// Compares the screen with tests/golden/<name>.screen. On a mismatch, or when
// the golden file is missing, writes the actual screen to
// <build>/failed/<name>.screen and fails with the first differing rows.
void expect_screen(const platform::VideoMemory& video, const std::string& name);

}  // namespace test_support
