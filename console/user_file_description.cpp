// The reading of the user file's colour numbers.
#include "console/user_file_description.h"

#include "console/screen.h"
#include "console/text.h"

namespace console {

void take_colour_line(int line, std::string_view text) {
  if (line < 1 || line > user_file_line_count) return;
  const int entry = user_file_map[line].colour_entry;
  if (entry != 0) set_colour(entry, decimal_value(text));
}

}  // namespace console
