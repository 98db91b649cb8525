// libFuzzer target: any bytes as a key file, read and saved by the installer
// (fuzz_support::check_round_trip).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "installer/installer.h"
#include "installer/key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::check_round_trip(
      installer::key_file_description, "AA",
      std::string_view(reinterpret_cast<const char*>(data), size),
      [] {
        installer::reset_installer();
        installer::installer_state.application_code = "AA";
        return installer::load_key_file("AA");
      },
      [] { return installer::save_key_file(); });
  return 0;
}
