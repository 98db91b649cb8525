// The user file's line map and the reading of its colour numbers.
#include "console/user_file.h"

#include "console/screen.h"
#include "console/text.h"
#include "platform/files.h"

namespace console {

namespace {

struct FixedLine {
  int line;
  int slot;
  int colour_entry;
};

// Every line outside the application groups. The colour lines follow the
// colour table's order, which is not the screen's: within a screen row the
// file has BackGround before Text for some elements and after it for others.
constexpr FixedLine fixed_lines[] = {
    {1, 1, 0},   {2, 42, 1},  {3, 43, 2},  {4, 45, 3},  {5, 44, 4},   {6, 48, 5},   {7, 46, 6},
    {8, 47, 7},  {9, 2, 0},   {38, 49, 8}, {39, 51, 9}, {40, 50, 10}, {41, 53, 11}, {42, 52, 12},
    {43, 3, 0},  {44, 4, 0},  {52, 56, 0}, {53, 57, 0}, {54, 58, 0},  {55, 59, 0},  {56, 60, 0},
    {57, 61, 0}, {58, 62, 0}, {59, 63, 0}, {60, 64, 0},
};

inline constexpr int application_count = 7;

constexpr UserFileMap make_user_file_map() {
  UserFileMap map{};
  for (const FixedLine& fixed : fixed_lines) map[fixed.line] = {fixed.slot, fixed.colour_entry};
  // Application a has four lines from 10 + 4(a - 1) and its second data-matter
  // field after the supervisor flag; on screen its five entries start at 5a + 1.
  for (int a = 1; a <= application_count; ++a) {
    const int first_line = 10 + 4 * (a - 1);
    map[first_line] = {5 * a + 1, 0};      // name
    map[first_line + 1] = {5 * a + 2, 0};  // short name
    map[first_line + 2] = {5 * a + 3, 0};  // first data-matter field
    map[first_line + 3] = {5 * a + 5, 0};  // first menu
    map[44 + a] = {5 * a + 4, 0};          // second data-matter field
  }
  return map;
}

}  // namespace

const UserFileMap user_file_map = make_user_file_map();

std::optional<std::string> user_file_path(std::string_view prefix, std::string_view code) {
  if (!platform::names_a_file(code)) return std::nullopt;
  return platform::dos_path(std::string(prefix) + std::string(code));
}

std::optional<std::string> read_user_file(std::string_view prefix, std::string_view code,
                                          platform::FileVersion* version) {
  // A file that could not be read counts as none: overwriting it asks first.
  if (version != nullptr) *version = platform::FileVersion{};
  const std::optional<std::string> path = user_file_path(prefix, code);
  if (!path || !platform::stays_in_current_folder(*path)) return std::nullopt;
  return platform::read_whole_file(*path, version);
}

void take_colour_line(int line, std::string_view text) {
  if (line < 1 || line > user_file_line_count) return;
  const int entry = user_file_map[line].colour_entry;
  if (entry != 0) set_colour(entry, decimal_value(text));
}

}  // namespace console
