// libFuzzer target: any bytes as a user file, read by both programs. Every
// value fits its buffer; saving what was read gives 60 LF lines; a file of
// that shape (what the user setup writes) comes back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/form.h"
#include "console/messages.h"
#include "console/user_file_description.h"
#include "fuzz/fuzz_support.h"
#include "installer/installer.h"
#include "platform/files/files.h"
#include "platform/pc/pc.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz_support::enter_empty_scratch_folder();
  const console::DataFileDescription& file = console::user_file_description;
  const std::string path = console::data_file_name(file, "ABC");
  fuzz_support::write_file(path, bytes);
  const bool too_large = bytes.size() > platform::data_file_size_limit;

  fuzz_support::ScriptedBackend backend({});
  platform::reset_pc(&backend);
  platform::reset_files();
  fuzz_support::skip_flushes();

  // The installer reads only the colours.
  installer::reset_installer();
  installer::installer_state.user_code = "ABC";
  fuzz_support::check(installer::load_user_colours() == !too_large,
                      "the installer reads a user file within the size limit");

  usersetup::reset_user_setup();
  usersetup::user_setup_state.user_code = "ABC";
  fuzz_support::check(usersetup::load_user_file() == !too_large,
                      "the user setup reads a user file within the size limit");
  for (int line = 1; line <= file.line_count; ++line) {
    const std::string_view value = console::value_text(line);
    fuzz_support::check(value.size() <= 79, "a user-file value fits its buffer");
  }
  if (!too_large) {
    fuzz_support::check(usersetup::save_user_file() == console::SaveResult::saved,
                        "the user file saves");
    const std::optional<std::string> saved = fuzz_support::read_file(path);
    fuzz_support::check(saved.has_value(), "the saved user file is there");
    fuzz_support::check(fuzz_support::has_saved_shape(*saved, file),
                        "a saved user file is 60 LF lines of at most 79 bytes");
    if (fuzz_support::has_saved_shape(bytes, file)) {
      fuzz_support::check(*saved == bytes, "a user file as the user setup writes it round-trips");
    }
  }
  platform::reset_pc(nullptr);
  return 0;
}
