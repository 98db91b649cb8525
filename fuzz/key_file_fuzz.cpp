// libFuzzer target: any bytes as a key file. Every line read fits its
// buffer; saving what was read gives 283 CR LF lines; a file of that shape
// (what the installer writes) comes back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/data_file.h"
#include "console/form.h"
#include "console/messages.h"
#include "fuzz/fuzz_support.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "platform/files/files.h"
#include "platform/pc/pc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz_support::enter_empty_scratch_folder();
  const console::DataFileDescription& file = installer::key_file_description;
  const std::string path = console::data_file_name(file, "AA");
  fuzz_support::write_file(path, bytes);

  fuzz_support::ScriptedBackend backend({});
  platform::reset_pc(&backend);
  platform::reset_files();
  fuzz_support::skip_flushes();
  installer::reset_installer();
  installer::installer_state.application_code = "AA";
  const bool too_large = bytes.size() > platform::data_file_size_limit;
  fuzz_support::check(installer::load_key_file("AA") == !too_large,
                      "a regular file within the size limit loads");
  for (const std::string& line : installer::key_file_state.lines) {
    fuzz_support::check(line.size() <= 79, "a key line fits its buffer");
    fuzz_support::check(line.find_first_of(std::string_view("\r\n\x1a", 3)) == std::string::npos,
                        "no line end or Ctrl-Z in a key line");
  }
  if (!too_large) {
    installer::take_key_file_values();
    fuzz_support::check(installer::save_key_file() == console::SaveResult::saved,
                        "the key file saves");
    const std::optional<std::string> saved = fuzz_support::read_file(path);
    fuzz_support::check(saved.has_value(), "the saved key file is there");
    fuzz_support::check(fuzz_support::has_saved_shape(*saved, file),
                        "a saved key file is 283 CR LF lines of at most 79 bytes");
    if (fuzz_support::has_saved_shape(bytes, file)) {
      fuzz_support::check(*saved == bytes, "a key file as the installer writes it round-trips");
    }
  }
  platform::reset_pc(nullptr);
  return 0;
}
