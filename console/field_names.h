// The name of each line of a data file as the program's screens show it, so
// that a record says which field changed: taken from the screen builders'
// tables, never written down a second time.
#pragma once

#include <string>
#include <vector>

namespace console {

struct FieldName {
  int screen = 0;    // the screen that shows the line; 0 for none
  std::string text;  // code page 437, as on the screen; empty for none
};

// By value slot, that is by line, from the builders of the program's screens.
// A field's name is its label's words (those after a vertical line, where the
// label begins with a legend); a label without a letter or digit takes the
// words of the nearest label to its left on its row; and the word group of
// the table heading above that stands over the field's value follows. The
// field descriptor table is left as it was.
std::vector<FieldName> field_names();

}  // namespace console
