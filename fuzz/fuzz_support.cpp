// The shared pieces of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "console/form.h"
#include "console/text.h"
#include "platform/files/files.h"
#include "platform/pc/pc.h"
#include "platform/pc/system_log.h"

namespace fuzz_support {

namespace {

// Keeps the state and helpers that the fuzz targets share. A target empties the scratch folder,
// writes its input files there, and either installs a ScriptedBackend itself or lets run_session
// do it. Bytes become keys through key_from_byte, and results are judged with check and
// has_saved_shape. The scratch path is made once and lasts for the whole process, while backends
// and the file layer are set up again for each input.
struct FuzzState {
  std::filesystem::path scratch;  // the folder every input runs in
};

FuzzState fuzz_state;

// The keys that end fields, move between screens and answer questions.
constexpr platform::KeyCode moving_keys[] = {
    platform::key_tab,
    platform::key_enter,
    platform::key_esc,
    platform::key_shift_tab,
    platform::key_f1,
    platform::key_f2,
    platform::key_f3,
    platform::key_f4,
    platform::key_f7,
    platform::key_f10,
    platform::key_up,
    platform::key_down,
    platform::key_pgup,
    platform::key_pgdn,
    platform::key_left,
    platform::key_right,
    platform::key_home,
    platform::key_end,
    platform::key_ins,
    platform::key_del,
    platform::key_backspace,
    platform::key_alt_d,
    platform::key_alt_e,
    platform::key_alt_q,
    platform::key_alt_t,
    platform::key_alt_z,
    'Y',
    'N',
    'C',
    'y',
    'n',
    'c',
};
// Ties the table to key_from_byte: bytes 0 to 31 select an entry, and from 32, the space, a byte
// is typed as itself.
static_assert(std::size(moving_keys) == 32);

}  // namespace

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void enter_empty_scratch_folder() {
  if (fuzz_state.scratch.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vek-fuzz-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, so pattern is a writable string and
    // is stored only after the call.
    check(mkdtemp(pattern.data()) != nullptr, "a scratch folder");
    fuzz_state.scratch = pattern;
    std::filesystem::current_path(fuzz_state.scratch);
    // The folder goes with the process, however libFuzzer ends it.
    std::atexit([] {
      // With an error code remove_all does not throw for a failed removal; an exception leaving an
      // atexit handler would terminate the process.
      std::error_code ignored;
      std::filesystem::remove_all(fuzz_state.scratch, ignored);
    });
  }
  // Only the contents go; the folder itself stays, because it is the working folder of the
  // process.
  for (const auto& entry : std::filesystem::directory_iterator(fuzz_state.scratch)) {
    std::filesystem::remove_all(entry.path());
  }
}

void skip_flushes() {
  platform::files_state.calls.fsync = [](int) { return 0; };
  platform::files_state.calls.fsync_folder = [](int) { return 0; };
}

namespace {

// The records of the saves stay out of the machine's system log.
void quiet_system_log() {
  platform::system_log_state.write = [](platform::LogLevel, std::string_view) {};
}

}  // namespace

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

platform::KeyCode key_from_byte(std::uint8_t byte) {
  return byte < std::size(moving_keys) ? moving_keys[byte] : byte;
}

bool has_saved_shape(std::string_view bytes, const console::DataFileDescription& file) {
  const std::string_view line_end = file.line_end;
  for (int line = 0; line < file.line_count; ++line) {
    const std::size_t end = bytes.find(line_end);
    if (end == std::string_view::npos || end > console::line_length_limit) return false;
    const std::string_view text = bytes.substr(0, end);
    if (text.find_first_of(std::string_view("\r\n\x1a\0", 4)) != std::string_view::npos) {
      return false;
    }
    bytes.remove_prefix(end + line_end.size());
  }
  return bytes.empty();
}

void check_round_trip(const console::DataFileDescription& file, std::string_view code,
                      std::string_view bytes, const std::function<platform::FileRead()>& load,
                      const std::function<console::SaveResult()>& save,
                      std::vector<platform::KeyCode> keys) {
  enter_empty_scratch_folder();
  const std::string path = console::data_file_name(file, code);
  write_file(path, bytes);
  ScriptedBackend backend(std::move(keys));
  platform::reset_pc(&backend);
  platform::reset_files();
  skip_flushes();
  quiet_system_log();

  const bool too_large = bytes.size() > platform::data_file_size_limit;
  check(static_cast<bool>(load()) == !too_large, "a file within the size limit loads");
  for (int line = 1; line <= file.line_count; ++line) {
    const std::string_view value = console::value_text(line);
    check(value.size() <= console::line_length_limit, "a value fits the line buffer");
    check(value.find_first_of(std::string_view("\r\n\x1a", 3)) == std::string_view::npos,
          "no line end or Ctrl-Z in a value");
  }
  if (!too_large) {
    check(save() == console::SaveResult::saved, "the file saves");
    const std::optional<std::string> saved = read_file(path);
    check(saved.has_value(), "the saved file is there");
    check(has_saved_shape(*saved, file),
          "a saved file has the saved line count, line ends and line lengths");
    if (has_saved_shape(bytes, file)) {
      check(*saved == bytes, "a file as the program writes it round-trips");
    }
  }
  platform::reset_pc(nullptr);
}

bool is_temporary_name(std::string_view name) {
  return name.starts_with('.') && name.ends_with(".new");
}

void ScriptedBackend::present(const platform::VideoMemory& video) {
  // Calling an empty std::function would throw, and a target need not set on_present.
  if (on_present) on_present(video);
}

platform::Input ScriptedBackend::next_key(std::optional<std::chrono::milliseconds> timeout) {
  // A key-ready test finds nothing, so typed-ahead keys never jump a prompt.
  if (timeout && timeout->count() == 0) return platform::Input{};
  if (next_ >= keys_.size()) return platform::Input::closed(3);
  return platform::Input::of_key(keys_[next_++]);
}

void run_session(std::vector<platform::KeyCode> keys, const std::function<void()>& session) {
  ScriptedBackend backend(std::move(keys));
  platform::reset_pc(&backend);
  platform::reset_files();
  skip_flushes();
  quiet_system_log();
  try {
    session();
  } catch (const platform::ProgramExit&) {
    // The keys ran out, as when the terminal goes.
  }
  platform::reset_pc(nullptr);
}

}  // namespace fuzz_support
