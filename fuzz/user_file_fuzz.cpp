// libFuzzer target: any bytes as a user file, read by both programs and saved
// by the user setup (fuzz_support::check_round_trip).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/user_file_description.h"
#include "fuzz/fuzz_support.h"
#include "installer/installer.h"
#include "platform/files/files.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz_support::check_round_trip(
      console::user_file_description, "ABC", bytes,
      [bytes] {
        // The installer reads only the colours, before the user setup reads it all.
        installer::reset_installer();
        installer::installer_state.user_code = "ABC";
        fuzz_support::check(static_cast<bool>(installer::load_user_colours()) ==
                                (bytes.size() <= platform::data_file_size_limit),
                            "the installer reads a user file within the size limit");
        usersetup::reset_user_setup();
        usersetup::user_setup_state.user_code = "ABC";
        return usersetup::load_user_file();
      },
      [] { return usersetup::save_user_file(); }, {' '});
  return 0;
}
