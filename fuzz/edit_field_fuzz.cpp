// libFuzzer target: the field editor under random key streams. Before every
// key the cursor stands within the text and the text within the field.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/editor.h"
#include "fuzz/fuzz_support.h"
#include "platform/pc/pc.h"

namespace {

// Turns one input into a field position, a width, an editing type, an insert mode, a starting text
// and a key list, then calls edit_field on the same text until the scripted backend has no keys
// left. The length is checked at each present and after each return, the cursor at each present
// only.
constexpr int editing_types[] = {console::edit_any, console::edit_numeric, console::edit_name,
                                 console::edit_yes_no};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int row = input.ConsumeIntegralInRange(0, 25);
  const int column = input.ConsumeIntegralInRange(0, 80);
  // Reaches past both ends of the usable range: by the clamp below, -2 gives a field width of 0
  // and 82 gives 79.
  const int width = input.ConsumeIntegralInRange(-2, 82);
  const int editing_type = input.PickValueInArray(editing_types);
  const bool insert_mode = input.ConsumeBool();
  std::string text = input.ConsumeRandomLengthString(90);
  std::vector<platform::KeyCode> keys;
  while (input.remaining_bytes() > 0) {
    keys.push_back(fuzz_support::key_from_byte(input.ConsumeIntegral<std::uint8_t>()));
  }

  fuzz_support::ScriptedBackend backend(keys);
  platform::reset_pc(&backend);
  console::reset_console();
  console::editor_state.insert_mode = insert_mode;
  const std::size_t field_width = static_cast<std::size_t>(std::clamp(width, 0, 79));
  // Columns 0 and 1 both give 0, and 80 gives 79, to match a cursor column counted from 0.
  const int first_column = std::max(column, 1) - 1;
  backend.on_present = [&](const platform::VideoMemory& video) {
    // The starting text may hold 90 characters, more than any field here, so it must be cut before
    // the first present.
    fuzz_support::check(text.size() <= field_width, "length <= width");
    const int cursor = video.cursor.column - first_column;
    fuzz_support::check(cursor >= 0 && static_cast<std::size_t>(cursor) <= text.size(),
                        "0 <= cursor <= length");
  };
  // A field that was left is entered again with the text it returned, so one key stream covers
  // many edits until ProgramExit ends the loop.
  for (;;) {
    try {
      console::edit_field(text, row, column, width, editing_type);
    } catch (const platform::ProgramExit&) {
      break;
    }
    fuzz_support::check(text.size() <= field_width, "length <= width on return");
  }
  platform::reset_pc(nullptr);
  return 0;
}
