// The user setup's user file: reading over the form's values, the short-file
// rules, the colour numbers, and the save with its refusals.
#include "usersetup/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/form.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/user_file_description.h"
#include "tests/support.h"
#include "usersetup/user_setup.h"

namespace {

using test_support::HeadlessTest;
using test_support::ScratchFolder;

// Line n of a file holding "L<n>" on every line, or a colour number on a colour line.
std::string line_text(int line, const std::string& tag) {
  const int entry = console::colour_entry_of(console::user_file_description, line);
  return entry != 0 ? std::to_string(entry) : tag + std::to_string(line);
}

constexpr int saved_lines = console::user_file_description.line_count;

std::string user_file(int lines = saved_lines, const std::string& tag = "L") {
  std::string bytes;
  for (int line = 1; line <= lines; ++line) bytes += line_text(line, tag) + "\n";
  return bytes;
}

class UserFileTest : public HeadlessTest {
 protected:
  // The user code, values and colours live in namespace-level state that outlasts a fixture. Tests
  // with several cases call SetUp again for each one so that nothing carries over.
  void SetUp() override {
    HeadlessTest::SetUp();
    usersetup::reset_user_setup();
  }

  bool load(const std::string& code) {
    usersetup::user_setup_state.user_code = code;
    return static_cast<bool>(usersetup::load_user_file());
  }
  console::SaveResult save(const std::string& code) {
    usersetup::user_setup_state.user_code = code;
    return usersetup::save_user_file();
  }
  std::string slot(int line) const { return std::string(console::value_text(line)); }

  // Tests also reach its files by bare names such as "col-parm.ABC", which relies on this folder
  // being the working directory while a test runs.
  ScratchFolder folder;
};

TEST_F(UserFileTest, a_file_read_and_saved_again_keeps_its_bytes) {
  folder.write("col-parm.ABC", user_file());
  EXPECT_TRUE(load("ABC"));
  for (int line = 1; line <= saved_lines; ++line) EXPECT_EQ(slot(line), line_text(line, "L"));
  for (int entry = 1; entry <= 12; ++entry) EXPECT_EQ(console::colour(entry), entry);
  const platform::FileVersion read = platform::file_version("col-parm.ABC");
  EXPECT_EQ(save("ABC"), console::SaveResult::saved);
  EXPECT_NE(platform::file_version("col-parm.ABC"), read);
  EXPECT_EQ(folder.read("col-parm.ABC"), user_file());
}

TEST_F(UserFileTest, a_short_file_read_after_another_user_keeps_what_it_does_not_reach) {
  struct Case {
    int lines;
    std::vector<int> emptied;  // lines whose slots become empty
  };
  const Case cases[] = {
      {44, {45, 52}},
      {42, {43, 44, 45, 52}},
  };
  for (const Case& c : cases) {
    SetUp();
    folder.write("col-parm.XYZ", user_file(saved_lines, "X"));
    folder.write("col-parm.ABC", user_file(c.lines, "A"));
    load("XYZ");
    EXPECT_TRUE(load("ABC"));
    for (int line = 1; line <= saved_lines; ++line) {
      std::string expected = line_text(line, line <= c.lines ? "A" : "X");
      for (const int emptied : c.emptied) {
        if (emptied == line) expected.clear();
      }
      if (line > c.lines && line <= 44) expected.clear();
      EXPECT_EQ(slot(line), expected) << c.lines << " lines, line " << line;
    }
  }
}

// The colour takes the number at the start of the text, while the slot keeps the text exactly as
// read. Large numbers keep only low bits: 65551 is 65536 + 15 and gives 15, whereas 134217728 and
// 2147483648 are powers of two above those bits and give 0.
TEST_F(UserFileTest, colour_lines_are_read_with_the_standard_decimal_conversion) {
  struct Case {
    std::string text;
    int colour;
  };
  const Case cases[] = {
      {" 12", 12}, {"7x", 7},        {"", 0},           {"-1", -1},    {"\t+3", 3},
      {"x7", 0},   {"134217728", 0}, {"2147483648", 0}, {"65551", 15},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string bytes = "ABC\n" + c.text + "\n";
    folder.write("col-parm.ABC", bytes);
    load("ABC");
    EXPECT_EQ(console::colour(console::general_background), c.colour) << '"' << c.text << '"';
    EXPECT_EQ(slot(2), c.text);
    console::clear_work_area();
  }
}

TEST_F(UserFileTest, lines_are_read_alike_whatever_their_ends_and_length) {
  std::string bytes;
  for (int line = 1; line <= saved_lines; ++line) {
    bytes += line == 9 ? std::string(console::line_length_limit + 21, 'n') : line_text(line, "L");
    bytes += "\r\n";
  }
  folder.write("col-parm.ABC", bytes);
  load("ABC");
  EXPECT_EQ(slot(9), std::string(console::line_length_limit, 'n'));
  EXPECT_EQ(slot(10), "L10");
  EXPECT_EQ(slot(saved_lines), line_text(saved_lines, "L"));
}

TEST_F(UserFileTest, codes_that_cannot_name_a_file_read_as_new_users_and_are_never_saved) {
  folder.write("x", user_file());
  const std::string codes[] = {"../x", "a/b", "..", ".", "a\\b", std::string("a\x01", 2)};
  for (const std::string& code : codes) {
    EXPECT_FALSE(load(code)) << code;
    EXPECT_EQ(save(code), console::SaveResult::failed) << code;
  }
  EXPECT_EQ(folder.read("x"), user_file());
}

TEST_F(UserFileTest, a_user_file_linked_out_of_the_office_is_neither_read_nor_written) {
  const std::filesystem::path& outside = folder.outside();
  folder.write("../" + outside.filename().string() + "/col-parm.ABC", user_file());
  std::filesystem::create_symlink(outside / "col-parm.ABC", "col-parm.ABC");
  EXPECT_FALSE(load("ABC"));
  EXPECT_EQ(save("ABC"), console::SaveResult::failed);
  EXPECT_EQ(folder.read("../" + outside.filename().string() + "/col-parm.ABC"), user_file());
}

TEST_F(UserFileTest, a_code_finds_and_replaces_the_file_under_any_letter_case) {
  folder.write("col-parm.ABC", user_file());
  EXPECT_TRUE(load("abc"));
  console::set_value(2, "New Name");
  EXPECT_EQ(save("abc"), console::SaveResult::saved);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "col-parm.abc"));
  EXPECT_NE(folder.read("col-parm.ABC").find("\nNew Name\n"), std::string::npos);
}

// Keeps the permission bits and drops the file type. The zeroed struct makes a missing file come
// out as 0, which matches none of the expected modes.
mode_t mode_of(const std::string& name) {
  struct stat info {};
  ::stat(name.c_str(), &info);
  return info.st_mode & 07777;
}

TEST_F(UserFileTest, a_new_file_is_its_owners_alone_and_an_old_one_keeps_its_mode) {
  const mode_t old_umask = ::umask(0);
  backend.queue_keys({' '});  // the empty colours draw every region blank, which is told
  EXPECT_EQ(save("NEW"), console::SaveResult::saved);
  EXPECT_EQ(mode_of("col-parm.NEW"), 0600u);
  EXPECT_EQ(folder.read("col-parm.NEW"), std::string(saved_lines, '\n'));

  folder.write("col-parm.OLD", user_file());
  ::chmod("col-parm.OLD", 0640);
  load("OLD");
  save("OLD");
  EXPECT_EQ(mode_of("col-parm.OLD"), 0640u);
  ::umask(old_umask);
}

TEST_F(UserFileTest, a_read_only_file_is_refused_and_kept) {
  folder.write("col-parm.ABC", user_file());
  ::chmod("col-parm.ABC", 0444);
  console::set_value(1, "changed");
  EXPECT_EQ(save("ABC"), console::SaveResult::failed);
  EXPECT_EQ(folder.read("col-parm.ABC"), user_file());
}

}  // namespace
