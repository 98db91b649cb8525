// The key file's rules: line n is value slot n, so the slots' kinds are the lines'.
#include "installer/check.h"

#include "installer/installer.h"
#include "installer/key_file.h"
#include "installer/line_map.h"
#include "installer/screens.h"
#include "platform/files.h"

namespace installer {

console::FileRules key_file_rules() {
  console::FileRules rules;
  rules.line_counts = {key_file_line_count, default_key_file_line_count};
  rules.line_counts_text = "283, or 79 for a new key file";
  rules.kinds = console::slot_kinds(install_screen_builders);
  rules.kinds.resize(key_file_line_count + 1);
  return rules;
}

console::FileCheck check_key_file(std::string_view argument) {
  const std::string application_code = application_code_argument(argument);
  console::FileCheck check;
  check.path = key_file_path(application_code);
  if (!platform::names_a_file(application_code) || application_code.empty()) return check;
  const std::optional<std::string> bytes = platform::read_whole_file(check.path);
  if (!bytes) return check;
  check.readable = true;
  check.findings = console::check_file_bytes(*bytes, key_file_rules());
  return check;
}

}  // namespace installer
