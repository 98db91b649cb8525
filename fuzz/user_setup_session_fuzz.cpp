// libFuzzer target: whole user setup sessions on a scripted backend, with a
// random user file for the user ABC and a random key stream. No crash, and
// every user file saved has the saved shape of a user file, with no
// temporary file left beside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/user_file_description.h"
#include "fuzz/fuzz_support.h"
#include "platform/files/earlier_versions.h"
#include "platform/files/files.h"
#include "platform/files/office_log.h"
#include "platform/pc/pc.h"
#include "usersetup/user_setup.h"

namespace {

constexpr std::size_t largest_file = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz_support::enter_empty_scratch_folder();
  std::optional<std::string> user_file;
  if (input.ConsumeBool()) user_file = input.ConsumeRandomLengthString(largest_file);
  const std::string path = console::data_file_name(console::user_file_description, "ABC");
  if (user_file) fuzz_support::write_file(path, *user_file);
  // Most sessions choose the user ABC first.
  std::vector<platform::KeyCode> keys;
  if (input.ConsumeBool()) keys = {'A', 'B', 'C'};
  while (input.remaining_bytes() > 0) {
    keys.push_back(fuzz_support::key_from_byte(input.ConsumeIntegral<std::uint8_t>()));
  }

  fuzz_support::run_session(std::move(keys), [] { usersetup::run_user_setup({"/ABC", "AA"}); });
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    fuzz_support::check(!fuzz_support::is_temporary_name(name), "no temporary file is left");
    if (name == path && fuzz_support::read_file(name) == user_file) continue;
    // The records of the saves and the bytes they replaced are no user files.
    if (name == platform::office_log_path || name == platform::earlier_versions_folder) continue;
    const std::optional<std::string> saved = fuzz_support::read_file(entry.path());
    fuzz_support::check(
        saved && fuzz_support::has_saved_shape(*saved, console::user_file_description),
        "a saved user file has the saved line count, line ends and line lengths");
  }
  return 0;
}
