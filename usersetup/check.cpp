// The user file's rules: each line takes the kind of the slot the line map
// gives it, and a colour line holds a colour number.
#include "usersetup/check.h"

#include "console/user_file.h"
#include "usersetup/screens.h"
#include "usersetup/user_setup.h"

namespace usersetup {

console::FileRules user_file_rules() {
  console::FileRules rules;
  rules.line_counts = {console::user_file_line_count};
  rules.line_counts_text = "60";
  const std::vector<console::LineKind> slots = console::slot_kinds(user_screen_builders);
  rules.kinds.assign(console::user_file_line_count + 1, console::LineKind::text);
  for (int line = 1; line <= console::user_file_line_count; ++line) {
    const console::UserFileLine& map = console::user_file_map[line];
    rules.kinds[line] = map.colour_entry != 0 ? console::LineKind::colour : slots[map.slot];
  }
  return rules;
}

console::FileCheck check_user_file(std::string_view user_code) {
  console::FileCheck check;
  const std::optional<std::string> path = console::user_file_path(user_file_prefix, user_code);
  check.path = path.value_or(std::string(user_file_prefix) + std::string(user_code));
  if (!path || user_code.empty()) return check;
  const std::optional<std::string> bytes = console::read_user_file(user_file_prefix, user_code);
  if (!bytes) return check;
  check.readable = true;
  check.findings = console::check_file_bytes(*bytes, user_file_rules());
  return check;
}

}  // namespace usersetup
