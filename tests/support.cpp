// Test support shared by the unit tests.
#include "tests/support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "console/console.h"
#include "platform/files/files.h"
#include "platform/files/office_log.h"
#include "platform/pc/system_log.h"

namespace test_support {

std::vector<std::string>& system_log_records() {
  static std::vector<std::string> records;
  return records;
}

void keep_system_log_for_test() {
  system_log_records().clear();
  platform::system_log_state.write = [](platform::LogLevel, std::string_view text) {
    system_log_records().emplace_back(text);
  };
}

OptionRun run_options(const std::vector<std::string>& arguments,
                      const console::CommandLineProgram& program) {
  OptionRun run{};
  char* out_bytes = nullptr;
  char* err_bytes = nullptr;
  std::size_t out_size = 0;
  std::size_t err_size = 0;
  std::FILE* out = open_memstream(&out_bytes, &out_size);
  std::FILE* err = open_memstream(&err_bytes, &err_size);
  run.status = console::run_option_form(arguments, program, out, err);
  std::fclose(out);
  std::fclose(err);
  run.out.assign(out_bytes, out_size);
  run.err.assign(err_bytes, err_size);
  std::free(out_bytes);
  std::free(err_bytes);
  return run;
}

void HeadlessTest::SetUp() {
  backend = platform::HeadlessBackend{};
  platform::reset_pc(&backend);
  platform::reset_files();
  platform::reset_office_log();
  keep_system_log_for_test();
  console::reset_console();
}

void HeadlessTest::TearDown() {
  // The backend is a member of the fixture and dies with it, so the global PC must let go of the
  // pointer first.
  platform::reset_pc(nullptr);
}

std::string HeadlessTest::row(int number) const {
  return platform::screen_row_text(platform::pc.video, number);
}

int HeadlessTest::attribute(int row_number, int column) const {
  // Tests count rows and columns from 1, video memory from 0.
  return platform::pc.video.at(row_number - 1, column - 1).attr;
}

ScratchFolder::ScratchFolder() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "vek-test-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in pattern itself, so path_ can be set only
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The current folder belongs to the whole process; it is put back before the scratch folder is
  // removed. Errors are collected, since a destructor must not throw.
  std::filesystem::current_path(previous_, ignored);
  // Read-only files and folders left by a test must not stop the clean-up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
  if (!outside_.empty()) std::filesystem::remove_all(outside_, ignored);
}

const std::filesystem::path& ScratchFolder::outside() {
  if (outside_.empty()) {
    // Created on first request beside the scratch folder, and unique because that folder's name
    // is.
    outside_ = path_.string() + "-outside";
    std::filesystem::create_directory(outside_);
  }
  return outside_;
}

void ScratchFolder::write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchFolder::read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string, just like an empty file.
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::filesystem::path source_dir() {
  return std::filesystem::path(TEST_SOURCE_DIR).parent_path();
}

std::vector<std::string> split_lines(std::string_view bytes, std::string_view line_end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find(line_end, start);
    if (end == std::string_view::npos) {
      lines.push_back(std::string(bytes.substr(start)) + "<no line end>");
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + line_end.size();
  }
  return lines;
}

}  // namespace test_support
