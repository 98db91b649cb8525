// The installer's reading of a user file's colours.
#include "console/user_file_description.h"

#include <algorithm>
#include <string>

#include "console/screen.h"
#include "console/text.h"

namespace console {

void take_user_colours(std::string_view bytes) {
  const DataFileDescription& file = user_file_description;
  const int last =
      std::max_element(file.colour_lines.begin(), file.colour_lines.end(),
                       [](const ColourLine& a, const ColourLine& b) { return a.line < b.line; })
          ->line;
  TextReader reader{bytes};
  std::string text;
  for (int line = 1; line <= last; ++line) {
    read_text_line(reader, text);
    if (const int entry = colour_entry_of(file, line); entry != 0) {
      set_colour(entry, decimal_value(text));
    }
  }
}

}  // namespace console
