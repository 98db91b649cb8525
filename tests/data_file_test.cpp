// What both programs' saves of their data files share: a file another program
// changed on disk since it was read is overwritten only when the operator asks.
#include "console/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/form.h"
#include "console/user_file_description.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "platform/files/files.h"
#include "tests/support.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

namespace {

using test_support::HeadlessTest;
using test_support::ScratchFolder;

// A data file and the program that edits it.
struct EditedFile {
  const char* name;
  const console::DataFileDescription* file;
  const char* code;
  void (*start)(std::string_view code);  // a fresh program with the code chosen
  platform::FileRead (*load)();
  console::SaveResult (*save)(std::string* reason);
  const char* theirs;    // what another program saves
  const char* question;  // as the program asks it
  // The user setup edits a file it did not find, as a new user's; the
  // installer goes no further without a key file.
  bool edits_a_missing_file;
};

void PrintTo(const EditedFile& edited, std::ostream* out) {
  *out << edited.name;
}

const EditedFile key_file = {
    .name = "key_file",
    .file = &installer::key_file_description,
    .code = "AB",
    .start =
        [](std::string_view code) {
          installer::reset_installer();
          installer::installer_state.application_code = code;
        },
    .load = [] { return installer::load_key_file(installer::installer_state.application_code); },
    .save = installer::save_key_file,
    .theirs = "theirs, longer\r\n",
    .question = "Key File Has Changed Since It Was Read - Overwrite Y/N",
    .edits_a_missing_file = false,
};

const EditedFile user_file = {
    .name = "user_file",
    .file = &console::user_file_description,
    .code = "ABC",
    .start =
        [](std::string_view code) {
          usersetup::reset_user_setup();
          usersetup::user_setup_state.user_code = code;
        },
    .load = usersetup::load_user_file,
    .save = usersetup::save_user_file,
    .theirs = "theirs\n",
    .question = "User File Has Changed Since It Was Read - Overwrite Y/N",
    .edits_a_missing_file = true,
};

class ChangedOnDiskTest : public HeadlessTest, public ::testing::WithParamInterface<EditedFile> {
 protected:
  ScratchFolder folder;
};

// Another program's save since this one read the file, or its file where this
// one found none, is never overwritten unasked; after its own save the
// program knows the file as it wrote it.
TEST_P(ChangedOnDiskTest, a_file_changed_since_it_was_read_is_overwritten_only_when_asked) {
  const EditedFile& edited = GetParam();
  const console::DataFileDescription& file = *edited.file;
  const std::string path = console::data_file_name(file, edited.code);
  // Colour lines hold their entry's number, so that no region is drawn blank
  // and the save asks nothing more.
  std::string old;
  for (int line = 1; line <= file.line_count; ++line) {
    const int entry = console::colour_entry_of(file, line);
    old += (entry != 0 ? std::to_string(entry) : "old") + std::string(file.line_end);
  }
  struct Case {
    const char* name;
    bool existed;       // when the program read it
    bool theirs_saved;  // false: the other program removed the file
    char answer;
    bool overwritten;
  };
  const Case cases[] = {
      {"saved by another, declined", true, true, 'n', false},
      {"saved by another, overwritten", true, true, 'y', true},
      {"removed by another, declined", true, false, 'n', false},
      {"created by another where there was none, declined", false, true, 'n', false},
  };
  for (const Case& c : cases) {
    if (!c.existed && !edited.edits_a_missing_file) continue;
    SetUp();
    edited.start(edited.code);
    std::filesystem::remove(path);
    if (c.existed) folder.write(path, old);
    ASSERT_EQ(static_cast<bool>(edited.load()), c.existed) << c.name;
    console::set_value(1, "mine");
    if (c.theirs_saved) {
      folder.write(path, edited.theirs);
    } else {
      std::filesystem::remove(path);
    }
    const std::optional<std::string> theirs = platform::read_whole_file(path);
    backend.queue_keys({static_cast<console::KeyCode>(c.answer)});
    EXPECT_EQ(edited.save(nullptr),
              c.overwritten ? console::SaveResult::saved : console::SaveResult::declined)
        << c.name;
    EXPECT_EQ(backend.pending_keys(), 0u) << c.name << ": the question was not asked";
    EXPECT_NE(platform::screen_row_text(backend.presented(), 24).find(edited.question),
              std::string::npos)
        << c.name;
    EXPECT_EQ(platform::read_whole_file(path) != theirs, c.overwritten) << c.name;
    if (!c.overwritten) continue;
    EXPECT_EQ(test_support::split_lines(folder.read(path), file.line_end)[0], "mine") << c.name;
    // No key queued: a question now would fail the test.
    EXPECT_EQ(edited.save(nullptr), console::SaveResult::saved) << c.name;
  }
}

// Another save made while the operator is at the question is asked about
// again: a yes overwrites only what the question was about.
TEST_P(ChangedOnDiskTest, a_change_made_while_the_question_waits_is_asked_about_again) {
  const EditedFile& edited = GetParam();
  const console::DataFileDescription& file = *edited.file;
  const std::string path = console::data_file_name(file, edited.code);
  edited.start(edited.code);
  folder.write(path, "old" + std::string(file.line_end));
  ASSERT_TRUE(edited.load());
  console::set_value(1, "mine");
  folder.write(path, edited.theirs);
  const std::string again = "again, " + std::string(edited.theirs);
  int questions = 0;
  backend.on_present = [&](const platform::VideoMemory& video) {
    if (platform::screen_row_text(video, 24).find(edited.question) == std::string::npos) return;
    if (++questions == 1) folder.write(path, again);
  };
  backend.queue_keys({'y', 'n'});
  EXPECT_EQ(edited.save(nullptr), console::SaveResult::declined);
  EXPECT_EQ(backend.pending_keys(), 0u) << "the question was not asked again";
  EXPECT_EQ(folder.read(path), again);
  backend.on_present = nullptr;
}

INSTANTIATE_TEST_SUITE_P(EachFile, ChangedOnDiskTest, ::testing::Values(key_file, user_file),
                         [](const ::testing::TestParamInfo<EditedFile>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
