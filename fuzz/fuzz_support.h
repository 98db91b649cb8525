// What the libFuzzer targets share: a scratch folder to run in, a backend fed
// from the fuzzer's bytes, and the shape every saved data file must have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_file.h"
#include "platform/pc/backend.h"
#include "platform/pc/keys.h"

namespace fuzz_support {

// Aborts, so that libFuzzer keeps the input, when a property does not hold.
void check(bool condition, const char* what);

// Moves into a fresh scratch folder on the first call and empties it on
// every call, so that each input starts from the same empty office.
void enter_empty_scratch_folder();

// The file layer without its flushes to disk: a fuzzer's files need not
// survive a power cut, and the flushes would slow every save a hundredfold.
void skip_flushes();

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::optional<std::string> read_file(const std::filesystem::path& path);

// One key per fuzzer byte: the low values pick the keys that move between
// fields, screens and questions, the rest are typed as they are.
platform::KeyCode key_from_byte(std::uint8_t byte);

// True when bytes are the lines a save of the file writes, each ended by the
// file's line end and no longer than the line buffer, with no line end, Ctrl-Z
// or NUL in it (a NUL ends a value's text, as on the PC, so that the rest of
// its line is not written back).
bool has_saved_shape(std::string_view bytes, const console::DataFileDescription& file);

// The round trip of a data file holding the fuzzer's bytes, read and saved
// by a program's own load and save: a file within the size limit loads, and
// every value read fits the line buffer with no line end or Ctrl-Z in it; a
// save of what was read has the saved shape; and a file of that shape (what
// the program writes) comes back byte for byte. load starts the program's
// state afresh itself, so that it may also check another program's read.
// keys answer what the save may wait for (the user setup's word on colours
// that draw a region blank).
void check_round_trip(const console::DataFileDescription& file, std::string_view code,
                      std::string_view bytes, const std::function<platform::FileRead()>& load,
                      const std::function<console::SaveResult()>& save,
                      std::vector<platform::KeyCode> keys = {});

// True for the name of a save's temporary file: ".<name>.<tag>.new".
bool is_temporary_name(std::string_view name);

// Runs a whole program session on a scripted backend fed with keys, with a
// fresh file layer without flushes; the session ends when the keys run out,
// as when the terminal goes.
void run_session(std::vector<platform::KeyCode> keys, const std::function<void()>& session);

// Keys from a list, then the input ends (the program leaves as on a lost
// terminal); before each key the check, if any, looks at the screen.
class ScriptedBackend final : public platform::Backend {
 public:
  explicit ScriptedBackend(std::vector<platform::KeyCode> keys) : keys_(std::move(keys)) {}
  void present(const platform::VideoMemory& video) override;
  platform::Input next_key(std::optional<std::chrono::milliseconds> timeout) override;
  platform::LocalTime local_time() override { return {}; }
  void ring_bell() override {}
  void write_output(std::string_view) override {}
  void pause(std::chrono::milliseconds) override {}

  std::function<void(const platform::VideoMemory&)> on_present;

 private:
  std::vector<platform::KeyCode> keys_;
  std::size_t next_ = 0;
};

}  // namespace fuzz_support
