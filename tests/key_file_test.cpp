// Loading, creating and saving the key file, and the ways a save can fail.
#include "installer/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "console/form.h"
#include "console/messages.h"
#include "console/text.h"
#include "installer/installer.h"
#include "installer/line_map.h"
#include "platform/files/files.h"
#include "tests/support.h"

namespace {

using test_support::HeadlessTest;
using test_support::ScratchFolder;

constexpr const console::DataFileDescription& key_file = installer::key_file_description;

std::string crlf_lines(int count, const std::string& (*line)(int)) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += line(n) + "\r\n";
  return bytes;
}

// The returned reference is to one static string that the next call overwrites, so a caller has to
// copy the text before asking for another line.
const std::string& numbered(int n) {
  static std::string text;
  text = "line " + std::to_string(n);
  return text;
}

std::vector<std::string> split_crlf(const std::string& bytes) {
  return test_support::split_lines(bytes, "\r\n");
}

class KeyFileTest : public HeadlessTest {
 protected:
  // Tests with several cases call this again before each one. It resets the installer state but
  // not the folder, which is a member of the fixture: files written by an earlier case are still
  // there.
  void SetUp() override {
    HeadlessTest::SetUp();
    installer::reset_installer();
    installer::installer_state.application_code = "AB";
  }

  // The key file as another program left it, and as this one has read it.
  void write_loaded(std::string_view bytes) {
    // Only the file's version is recorded; the bytes are not parsed into lines. A test that needs
    // line contents sets the values itself or calls load_key_file.
    folder.write("keys/key.AB", bytes);
    take_as_loaded();
  }

  // A change of owner or mode is a change of the file too, so a test that
  // sets them loads the file afterwards.
  static void take_as_loaded() {
    // This is the version a save compares with the file on disk; without it the file would count
    // as changed by another program and the save would ask first.
    installer::key_file_state.version = platform::file_version("keys/key.AB");
  }

  ScratchFolder folder;
};

TEST_F(KeyFileTest, a_created_file_saved_at_once_has_the_saved_line_count_with_the_defaults) {
  std::filesystem::create_directory("keys");
  backend.queue_keys({'c'});
  ASSERT_TRUE(installer::load_key_file("AB"));
  const std::vector<std::string> created = split_crlf(folder.read("keys/key.AB"));
  ASSERT_EQ(created.size(), static_cast<std::size_t>(key_file.new_file_line_count));

  EXPECT_EQ(installer::save_key_file(), console::SaveResult::saved);
  const std::vector<std::string> saved = split_crlf(folder.read("keys/key.AB"));
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(key_file.line_count));
  for (int line = 1; line <= key_file.line_count; ++line) {
    std::string expected;
    switch (line) {
      case 14:
        expected = "\\VEK\\";
        break;
      case 15:
        expected = "\\VEK\\data\\";
        break;
      case 16:
        expected = "65";
        break;
      case 17:
        expected = "12";
        break;
      case 48:
        expected = "80";
        break;
      case 66:
      case 67:
      case 68:
      case 69:
        expected = "00" + std::to_string(line - 65);
        break;
      default:
        break;
    }
    EXPECT_EQ(saved[line - 1], expected) << "line " << line;
  }
}

TEST_F(KeyFileTest, loading_keeps_line_numbers_whatever_the_line_ends) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, std::string>> expected;
  };
  const std::string long_line(console::line_length_limit + 21, 'x');
  const Case cases[] = {
      {"no line feed after the last line", "one\r\ntwo", {{1, "one"}, {2, "two"}, {3, ""}}},
      {"bare line feeds", "one\ntwo\n", {{1, "one"}, {2, "two"}}},
      {"carriage returns and Ctrl-Z dropped",
       "o\rne\x1a\r\n\xff"
       "2\r\n",
       {{1, "one"},
        {2,
         "\xff"
         "2"}}},
      {"a long line keeps what fits the line buffer",
       long_line + "\r\nnext\r\n",
       {{1, std::string(console::line_length_limit, 'x')}, {2, "next"}}},
  };
  for (const Case& c : cases) {
    SetUp();
    folder.write("keys/key.AB", c.bytes);
    EXPECT_TRUE(installer::load_key_file("AB")) << c.name;
    for (const auto& [line, text] : c.expected) {
      EXPECT_EQ(console::value_text(line), text) << c.name << ", line " << line;
    }
  }
}

TEST_F(KeyFileTest, lines_beyond_the_saved_line_count_are_never_saved) {
  folder.write("keys/key.AB", crlf_lines(key_file.line_count + 17, numbered));
  installer::load_key_file("AB");
  installer::save_key_file();
  const std::vector<std::string> saved = split_crlf(folder.read("keys/key.AB"));
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(key_file.line_count));
  EXPECT_EQ(saved.back(), numbered(key_file.line_count));
}

TEST_F(KeyFileTest, a_missing_file_is_created_only_when_the_operator_answers_c) {
  std::filesystem::create_directory("keys");
  backend.queue_keys({'x'});
  EXPECT_FALSE(installer::load_key_file("AB"));
  EXPECT_FALSE(std::filesystem::exists("keys/key.AB"));
  EXPECT_NE(platform::screen_row_text(backend.presented(), 24)
                .find("The Called Key File Was Not Found - Please Press A Key OR C To Create"),
            std::string::npos);
}

// The create question is drawn as soon as it is asked, before the keys typed
// ahead of it are dropped and before any wait for its key.
TEST_F(KeyFileTest, the_create_question_is_shown_before_keys_typed_ahead_are_dropped) {
  std::filesystem::create_directory("keys");
  backend.queue_keys({'x'});
  const platform::HeadlessBackend::Time asked = backend.now();
  EXPECT_FALSE(installer::load_key_file("AB"));
  ASSERT_EQ(backend.input_drops().size(), 1u);
  const platform::HeadlessBackend::InputDrop& drop = backend.input_drops().front();
  EXPECT_NE(drop.screen.find("Please Press A Key OR C To Create"), std::string::npos);
  EXPECT_EQ(drop.time, asked);
  EXPECT_EQ(drop.waits_before, 0u);
}

TEST_F(KeyFileTest, without_a_keys_folder_creation_fails_visibly_and_is_asked_again) {
  backend.queue_keys({'C', ' ', 'n'});
  EXPECT_FALSE(installer::load_key_file("AB"));
  EXPECT_FALSE(std::filesystem::exists("keys"));
  EXPECT_EQ(backend.pending_keys(), 0u);
}

TEST_F(KeyFileTest, codes_that_would_leave_the_data_folder_name_no_file) {
  std::filesystem::create_directory("keys");
  folder.write("key.AB", "outside\r\n");
  for (const char* code : {"/AB", "../", "..", ".", "a\\b", "\001B"}) {
    SetUp();
    EXPECT_FALSE(installer::load_key_file(code)) << code;
    installer::installer_state.application_code = code;
    EXPECT_EQ(installer::save_key_file(), console::SaveResult::failed) << code;
  }
  EXPECT_TRUE(std::filesystem::is_empty("keys"));
  EXPECT_EQ(folder.read("key.AB"), "outside\r\n");
}

TEST_F(KeyFileTest, a_key_file_linked_out_of_the_office_is_neither_read_nor_written) {
  const std::filesystem::path& outside = folder.outside();
  folder.write("../" + outside.filename().string() + "/key.AB", "theirs\r\n");
  std::filesystem::create_directory("keys");
  std::filesystem::create_symlink(outside / "key.AB", "keys/key.AB");
  EXPECT_FALSE(installer::load_key_file("AB"));
  EXPECT_EQ(installer::save_key_file(), console::SaveResult::failed);
  EXPECT_EQ(folder.read("../" + outside.filename().string() + "/key.AB"), "theirs\r\n");
}

TEST_F(KeyFileTest, the_file_and_folder_are_found_under_another_letter_case) {
  folder.write("KEYS/KEY.ab", "found\r\n");
  EXPECT_TRUE(installer::load_key_file("AB"));
  EXPECT_EQ(console::value_text(1), "found");
  installer::save_key_file();
  EXPECT_EQ(split_crlf(folder.read("KEYS/KEY.ab")).size(),
            static_cast<std::size_t>(key_file.line_count));
  EXPECT_FALSE(std::filesystem::exists("keys"));
}

TEST_F(KeyFileTest, a_save_keeps_the_permission_bits_and_leaves_no_temporary_file) {
  write_loaded("old\r\n");
  ::chmod("keys/key.AB", 0640);
  take_as_loaded();
  folder.write("keys/.key.AB.new", "left by a crash");
  console::set_value(1, "new");
  EXPECT_EQ(installer::save_key_file(), console::SaveResult::saved);
  struct stat info {};
  ASSERT_EQ(::stat("keys/key.AB", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(split_crlf(folder.read("keys/key.AB"))[0], "new");
  EXPECT_FALSE(std::filesystem::exists("keys/.key.AB.new"));
}

TEST_F(KeyFileTest, a_save_by_root_keeps_the_owner_of_the_file) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file of another user";
  write_loaded("old\r\n");
  ASSERT_EQ(::chown("keys/key.AB", 65534, 65534), 0);
  take_as_loaded();
  EXPECT_EQ(installer::save_key_file(), console::SaveResult::saved);
  struct stat info {};
  ASSERT_EQ(::stat("keys/key.AB", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(KeyFileTest, a_temporary_name_taken_by_a_symlink_is_not_followed) {
  write_loaded("old\r\n");
  folder.write("target", "untouched");
  std::filesystem::create_symlink(folder.path() / "target", "keys/.key.AB.new");
  EXPECT_EQ(installer::save_key_file(), console::SaveResult::saved);
  EXPECT_EQ(folder.read("target"), "untouched");
}

// Each failing call leaves the old file as it was and no temporary file.
TEST_F(KeyFileTest, a_failed_save_keeps_the_old_file) {
  struct Case {
    const char* name;
    platform::FileCalls calls;
  };
  const platform::FileCalls real = platform::files_state.calls;
  platform::FileCalls failing_write = real;
  failing_write.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  platform::FileCalls short_then_failing = real;
  short_then_failing.write = [](int fd, const void* data, size_t size) -> ssize_t {
    static bool first = true;
    if (first) {
      first = false;
      return ::write(fd, data, size / 2);
    }
    first = true;
    errno = EIO;
    return -1;
  };
  platform::FileCalls failing_fsync = real;
  failing_fsync.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  platform::FileCalls failing_close = real;
  failing_close.close = [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  };
  platform::FileCalls failing_rename = real;
  failing_rename.rename = [](const char*, const char*) {
    errno = EXDEV;
    return -1;
  };
  const Case cases[] = {{"write", failing_write},
                        {"second write", short_then_failing},
                        {"fsync", failing_fsync},
                        {"close", failing_close},
                        {"rename", failing_rename}};
  for (const Case& c : cases) {
    SetUp();
    write_loaded("old\r\n");
    console::set_value(1, "new");
    platform::files_state.calls = c.calls;
    const console::SaveResult result = installer::save_key_file();
    platform::reset_files();
    EXPECT_EQ(result, console::SaveResult::failed) << c.name;
    EXPECT_EQ(folder.read("keys/key.AB"), "old\r\n") << c.name;
    EXPECT_FALSE(std::filesystem::exists("keys/.key.AB.new")) << c.name;
  }
}

TEST_F(KeyFileTest, a_failed_fsync_is_not_retried) {
  // Static because the lambda that counts captures nothing; set to 0 separately since a static
  // keeps its value if the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  write_loaded("old\r\n");
  // After a failed fsync the kernel may drop the unwritten data and let a second call succeed, so
  // a retry could report a lost save as good.
  platform::files_state.calls.fsync = [](int) {
    ++calls;
    errno = EIO;
    return -1;
  };
  installer::save_key_file();
  platform::reset_files();
  EXPECT_EQ(calls, 1);
}

TEST_F(KeyFileTest, a_missing_keys_folder_fails_the_save) {
  EXPECT_EQ(installer::save_key_file(), console::SaveResult::failed);
  EXPECT_FALSE(std::filesystem::exists("keys"));
}

// Read-only means no write bit at all, for root as for anyone; run once as
// the current user and, when that is root, once more as an ordinary user.
void expect_read_only_file_refused() {
  installer::installer_state.application_code = "AB";
  console::set_value(1, "new");
  EXPECT_EQ(installer::save_key_file(), console::SaveResult::failed);
  std::string contents;
  if (auto bytes = platform::read_whole_file("keys/key.AB")) contents = *bytes;
  EXPECT_EQ(contents, "old\r\n");
  struct stat info {};
  ASSERT_EQ(::stat("keys/key.AB", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST_F(KeyFileTest, a_read_only_file_is_refused) {
  // The change of mode that follows is not taken as loaded and no key is queued, so the refusal
  // has to come without the question about a changed file.
  write_loaded("old\r\n");
  ::chmod("keys/key.AB", 0444);
  expect_read_only_file_refused();

  // Only root can go on to repeat the check as another user. Both folders are opened to everyone
  // first, so that the second refusal comes from the mode of the file and not from a folder the
  // user may not write.
  if (::geteuid() != 0) return;
  ::chmod(folder.path().c_str(), 0777);
  ::chmod("keys", 0777);
  // Giving up root cannot be undone, so it happens in a child and the parent stays root for the
  // clean-up.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  constexpr int cannot_switch_user = 77;
  if (child == 0) {
    // The group goes first: once the user has changed, the process no longer has the right to
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(cannot_switch_user);
    // Failures in the child reach the parent only through the exit status. Leaving by _exit skips
    // destructors and exit handlers, so the child does not clean up the folder the parent still
    // uses.
    expect_read_only_file_refused();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status means something only if the child ended normally and was not killed by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == cannot_switch_user) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "as an ordinary user";
}

}  // namespace
