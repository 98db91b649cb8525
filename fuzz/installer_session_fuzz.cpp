// libFuzzer target: whole installer sessions on a scripted backend, with a
// random key file and user file and a random key stream. No crash, and
// whatever was saved has the saved shape of a key file, with no temporary
// file left beside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/user_file_description.h"
#include "fuzz/fuzz_support.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "platform/files/files.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::size_t largest_file = 40000;

// Every key file is the one given, unchanged, a new one as created, or one saved.
void check_key_files(const std::optional<std::string>& given) {
  const std::filesystem::path path = console::data_file_name(installer::key_file_description, "AA");
  if (!std::filesystem::is_directory(path.parent_path())) return;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    fuzz_support::check(!fuzz_support::is_temporary_name(name), "no temporary file is left");
    const std::optional<std::string> bytes = fuzz_support::read_file(entry.path());
    if (entry.path() == path && bytes == given) continue;
    fuzz_support::check(
        bytes == console::new_file_bytes(installer::key_file_description) ||
            (bytes && fuzz_support::has_saved_shape(*bytes, installer::key_file_description)),
        "a saved key file has the saved line count, line ends and line lengths");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz_support::enter_empty_scratch_folder();
  std::optional<std::string> key_file;
  if (input.ConsumeBool()) key_file = input.ConsumeRandomLengthString(largest_file);
  if (key_file) {
    fuzz_support::write_file(console::data_file_name(installer::key_file_description, "AA"),
                             *key_file);
  }
  if (input.ConsumeBool()) {
    fuzz_support::write_file(console::data_file_name(console::user_file_description, "ABC"),
                             input.ConsumeRandomLengthString(largest_file));
  }
  // Most sessions start from the command line; some go through the log-in prompts.
  const std::string first_argument = input.ConsumeBool() ? "/ABC" : "ABC";
  std::vector<platform::KeyCode> keys;
  while (input.remaining_bytes() > 0) {
    keys.push_back(fuzz_support::key_from_byte(input.ConsumeIntegral<std::uint8_t>()));
  }

  fuzz_support::run_session(std::move(keys), [&] {
    installer::run_installer({first_argument, "AA"});
  });
  check_key_files(key_file);
  return 0;
}
