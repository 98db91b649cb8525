// The records of saves in the office log and the system log, the earlier
// versions kept of each file, and --history and --restore: sessions of both
// programs read back field by field.
#include "console/save_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "console/user_file_description.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "platform/files/earlier_versions.h"
#include "platform/files/office_log.h"
#include "platform/pc/system_log.h"
#include "tests/support.h"
#include "usersetup/user_setup.h"

namespace {

using namespace platform;  // key codes
using test_support::HeadlessTest;
using test_support::run_options;
using test_support::ScratchFolder;

// One line that changed, as a record tells it.
struct Change {
  int line = 0;
  std::string field;
  std::optional<std::string> old_value;  // nothing where only "changed" is told
  std::optional<std::string> new_value;
  friend bool operator==(const Change&, const Change&) = default;
};

std::ostream& operator<<(std::ostream& out, const Change& change) {
  return out << "line " << change.line << " \"" << change.field << "\" "
             << change.old_value.value_or("(changed)") << " -> " << change.new_value.value_or("");
}

// A record read back: the words and quoted texts of its head, and its changes.
struct Record {
  std::string time;
  std::string program;
  std::string event;
  std::string file;
  std::string by;
  std::string on;
  std::string user;
  std::vector<std::string> details;  // the rest of the head, and the parts that are no change
  std::vector<Change> changes;
};

// The record's words, a quoted text as one word without its quotes.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::string word;
    if (text[at] == '"') {
      for (++at; at < text.size(); ++at) {
        if (text[at] == '"' && (at + 1 >= text.size() || text[at + 1] != '"')) break;
        if (text[at] == '"') ++at;
        word += text[at];
      }
      ++at;
    } else {
      while (at < text.size() && text[at] != ' ') word += text[at++];
    }
    words.push_back(word);
  }
  return words;
}

// The parts of a record parted by "; " outside quotes.
std::vector<std::string> parts_of(std::string_view record) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (std::size_t at = 0; at < record.size(); ++at) {
    if (record[at] == '"') quoted = !quoted;
    if (!quoted && record.substr(at).starts_with("; ")) {
      parts.emplace_back();
      ++at;
      continue;
    }
    parts.back() += record[at];
  }
  return parts;
}

Record parse_record(std::string_view line) {
  Record record;
  const std::vector<std::string> parts = parts_of(line);
  const std::vector<std::string> head = words_of(parts[0]);
  EXPECT_GE(head.size(), 8U) << line;
  if (head.size() < 8) return record;
  record.time = head[0];
  record.program = head[1];
  record.event = head[2];
  record.file = head[3];
  EXPECT_EQ(head[4], "by") << line;
  record.by = head[5];
  EXPECT_EQ(head[6], "on") << line;
  record.on = head[7];
  std::size_t next = 8;
  if (head.size() >= 10 && head[8] == "user") {
    record.user = head[9];
    next = 10;
  }
  std::string rest;
  for (std::size_t word = next; word < head.size(); ++word) {
    rest += (rest.empty() ? "" : " ") + head[word];
  }
  if (!rest.empty()) record.details.push_back(rest);
  for (std::size_t part = 1; part < parts.size(); ++part) {
    const std::vector<std::string> words = words_of(parts[part]);
    if (words.size() >= 4 && words[0] == "line" && words[3] == "changed") {
      record.changes.push_back({std::stoi(words[1]), words[2], std::nullopt, std::nullopt});
    } else if (words.size() == 6 && words[0] == "line" && words[4] == "->") {
      record.changes.push_back({std::stoi(words[1]), words[2], words[3], words[5]});
    } else {
      record.details.push_back(parts[part]);
    }
  }
  return record;
}

std::vector<std::string> log_lines() {
  std::vector<std::string> lines;
  std::ifstream log{std::string(office_log_path)};
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::string saver() {
  return account_words(::geteuid());
}

std::string host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// Every file under the folder whose bytes hold the text.
std::vector<std::string> files_holding(const std::filesystem::path& folder,
                                       const std::string& text) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().find(text) != std::string::npos) {
      found.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Key-file lines "line n holds text", CR LF ended, lines up to count.
std::string key_file(const std::vector<std::pair<int, std::string>>& lines, int count = 283) {
  std::vector<std::string> values(static_cast<std::size_t>(count) + 1);
  for (const auto& [line, text] : lines) values[static_cast<std::size_t>(line)] = text;
  std::string bytes;
  for (int line = 1; line <= count; ++line)
    bytes += values[static_cast<std::size_t>(line)] + "\r\n";
  return bytes;
}

constexpr LocalTime record_time = {
    .year = 2026, .month = 12, .day = 31, .hour = 6, .minute = 10, .second = 6};

class SaveRecordsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    backend.set_time(record_time);
    folder.write("col-parm.ABC", "ABC\n");
    std::filesystem::create_directory("keys");
  }

  // F2 clears the current field, then the text is typed and Enter ends it.
  void queue_field(const std::string& text) {
    backend.queue_keys({key_f2});
    backend.queue_text(text);
    backend.queue_keys({key_enter});
  }
  void queue_save_and_leave() { backend.queue_keys({key_esc, 'y', 'n', 'y'}); }
  // A user file whose colours draw regions blank is saved with a word about it.
  void queue_save_past_the_blank_warning_and_leave() {
    backend.queue_keys({key_esc, 'y', ' ', 'n', 'y'});
  }

  ScratchFolder folder;
};

TEST_F(SaveRecordsTest, an_installer_session_records_each_changed_line_by_its_field) {
  folder.write("keys/key.XY", key_file({{1, "Office"}, {50, "27"}}));
  queue_field("Smith \"Q\" & Co");  // line 1, a text
  backend.queue_keys({key_pgdn, key_pgdn, key_pgdn, key_down});
  queue_field("27,69");  // line 49, a printer sequence
  queue_field("");       // line 50 emptied
  queue_save_and_leave();
  ASSERT_EQ(installer::run_installer({"/abc", "XY"}), console::exit_done);

  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 1U);
  const Record record = parse_record(lines[0]);
  EXPECT_EQ(record.time, "2026-12-31T06:10:06+00:00");
  EXPECT_EQ(record.program, "vekinstl");
  EXPECT_EQ(record.event, "saved");
  EXPECT_EQ(record.file, "keys/key.XY");
  EXPECT_EQ(record.by, saver());
  EXPECT_EQ(record.on, host());
  EXPECT_EQ(record.user, "ABC");
  EXPECT_EQ(record.details, std::vector<std::string>{"kept version 1"});
  const std::vector<Change> expected = {
      {1, "User Name", "Office", "Smith \"Q\" & Co"},
      {49, "Set Up", "", "27,69"},
      {50, "Reset", "27", ""},
  };
  EXPECT_EQ(record.changes, expected);
  // The system log gets the same record, through the seam.
  EXPECT_EQ(test_support::system_log_records(), lines);
  EXPECT_EQ(folder.read("vek-versions/keys/key.XY.~1~"), key_file({{1, "Office"}, {50, "27"}}));
}

TEST_F(SaveRecordsTest, a_key_file_made_at_the_create_question_is_recorded_as_created) {
  backend.queue_keys({'c'});
  queue_save_and_leave();
  ASSERT_EQ(installer::run_installer({"/abc", "NE"}), console::exit_done);
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 2U);
  const Record created = parse_record(lines[0]);
  EXPECT_EQ(created.event, "created");
  EXPECT_EQ(created.file, "keys/key.NE");
  EXPECT_TRUE(created.details.empty());
  ASSERT_GE(created.changes.size(), 2U);
  // Backslashes and control bytes are written as the system log writes them.
  EXPECT_EQ(created.changes[0], (Change{14, "Drive To Use For Programs", "", "\\x5cVEK\\x5c"}));
  // The save after it changes no line: the lines a new file lacks are empty.
  const Record saved = parse_record(lines[1]);
  EXPECT_EQ(saved.event, "saved");
  EXPECT_EQ(saved.details, std::vector<std::string>{"kept version 1"});
  EXPECT_TRUE(saved.changes.empty());
}

// A new user with a password, a colour and a name; then the password
// changed. The password typed is in no file but the user file, and the
// earlier version that holds it is as closed as the file.
TEST_F(SaveRecordsTest, a_password_is_in_no_record_only_that_it_changed) {
  const std::string first_password = "s3cr3tPW";
  const std::string second_password = "n3wPassW";
  backend.queue_text("ZZ");
  backend.queue_keys({key_enter, 'y'});
  queue_field("Zed Zero");
  queue_field(first_password);
  for (int down = 0; down < 35; ++down) backend.queue_keys({key_down});
  backend.queue_text("12");  // General BackGround: a full field ends by itself
  queue_save_past_the_blank_warning_and_leave();
  ASSERT_EQ(usersetup::run_user_setup({"/x", "y"}), console::exit_done);

  SetUp();
  backend.queue_text("ZZ");
  backend.queue_keys({key_enter, key_down});
  queue_field(second_password);
  queue_save_past_the_blank_warning_and_leave();
  ASSERT_EQ(usersetup::run_user_setup({"/x", "y"}), console::exit_done);

  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 2U);
  const Record created = parse_record(lines[0]);
  EXPECT_EQ(created.program, "vekuser");
  EXPECT_EQ(created.event, "created");
  EXPECT_EQ(created.file, "col-parm.ZZ");
  EXPECT_EQ(created.user, "ZZ");
  const std::vector<Change> created_changes = {
      {1, "User Initials", "", "ZZ"},
      {2, "General BackGround", "", "12"},
      {9, "User Name", "", "Zed Zero"},
      {43, "Password", std::nullopt, std::nullopt},
  };
  EXPECT_EQ(created.changes, created_changes);
  const Record saved = parse_record(lines[1]);
  EXPECT_EQ(saved.event, "saved");
  EXPECT_EQ(saved.details, std::vector<std::string>{"kept version 1"});
  EXPECT_EQ(saved.changes, (std::vector<Change>{{43, "Password", std::nullopt, std::nullopt}}));

  EXPECT_EQ(files_holding(folder.path(), first_password),
            std::vector<std::string>{"vek-versions/col-parm.ZZ.~1~"});
  EXPECT_EQ(files_holding(folder.path(), second_password), std::vector<std::string>{"col-parm.ZZ"});
  for (const std::string& record : test_support::system_log_records()) {
    EXPECT_EQ(record.find(first_password), std::string::npos) << record;
    EXPECT_EQ(record.find(second_password), std::string::npos) << record;
  }
  struct stat file {};
  struct stat version {};
  ASSERT_EQ(::stat("col-parm.ZZ", &file), 0);
  ASSERT_EQ(::stat("vek-versions/col-parm.ZZ.~1~", &version), 0);
  EXPECT_EQ(version.st_mode & 0777, file.st_mode & 0777);
  EXPECT_EQ(file.st_mode & 077, 0U);

  // Neither --history nor a restore shows it either.
  const test_support::OptionRun history =
      run_options({"--history", "ZZ"}, test_support::user_setup_program);
  EXPECT_EQ(history.status, 0);
  EXPECT_EQ(history.out.find(first_password), std::string::npos);
  const std::string first_version = folder.read("vek-versions/col-parm.ZZ.~1~");
  const test_support::OptionRun restore =
      run_options({"--restore", "ZZ", "1"}, test_support::user_setup_program);
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(folder.read("col-parm.ZZ"), first_version);
  const std::vector<std::string> after = log_lines();
  ASSERT_EQ(after.size(), 3U);
  EXPECT_EQ(after[2].find(first_password), std::string::npos);
  EXPECT_EQ(after[2].find(second_password), std::string::npos);
  EXPECT_EQ(parse_record(after[2]).changes,
            (std::vector<Change>{{43, "Password", std::nullopt, std::nullopt}}));
}

TEST_F(SaveRecordsTest, history_and_restore_round_trip) {
  const test_support::OptionRun none =
      run_options({"--history", "DM"}, test_support::installer_program);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");

  std::vector<std::string> versions;
  for (int save = 1; save <= 3; ++save) {
    versions.push_back(key_file({{1, "Office " + std::to_string(save)}}));
    SetUp();
    folder.write("keys/key.DM", versions.back());
    queue_field("Saved " + std::to_string(save));
    queue_save_and_leave();
    ASSERT_EQ(installer::run_installer({"/abc", "DM"}), console::exit_done);
  }
  const test_support::OptionRun history =
      run_options({"--history", "DM"}, test_support::installer_program);
  EXPECT_EQ(history.status, 0) << history.err;
  std::vector<std::string> shown;
  std::istringstream out(history.out);
  for (std::string line; std::getline(out, line);) shown.push_back(line);
  ASSERT_EQ(shown.size(), 6U) << history.out;
  for (int save = 0; save < 3; ++save)
    EXPECT_EQ(shown[static_cast<std::size_t>(save)], log_lines()[static_cast<std::size_t>(save)]);
  EXPECT_TRUE(shown[3].starts_with("version 1 kept ")) << shown[3];
  EXPECT_TRUE(shown[3].ends_with(" bytes: vekinstl --restore DM 1")) << shown[3];

  const test_support::OptionRun restore =
      run_options({"--restore", "DM", "2"}, test_support::installer_program);
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.out, "keys/key.DM: version 2 restored\n");
  EXPECT_EQ(folder.read("keys/key.DM"), versions[1]);
  const Record restored = parse_record(log_lines().back());
  EXPECT_EQ(restored.event, "restored");
  EXPECT_EQ(restored.user, "");
  EXPECT_EQ(restored.details, std::vector<std::string>{"from version 2 kept version 4"});
  EXPECT_EQ(restored.changes, (std::vector<Change>{{1, "User Name", "Saved 3", "Office 2"}}));
  // What the restore replaced is kept too, so that it can be undone.
  EXPECT_EQ(folder.read("vek-versions/keys/key.DM.~4~"), key_file({{1, "Saved 3"}}));

  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<Case> refused = {
      {{"--restore", "DM", "9"}, 1},  // not kept
      {{"--restore", "DM", "x"}, 2},  // no number
      {{"--restore", "DM"}, 2},       // no version
      {{"--history", "../x"}, 2},     // names no file
      {{"--restore", "../x", "1"}, 2},
  };
  for (const Case& c : refused) {
    const test_support::OptionRun run = run_options(c.arguments, test_support::installer_program);
    EXPECT_EQ(run.status, c.status) << c.arguments[1];
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_EQ(folder.read("keys/key.DM"), versions[1]);
}

// A log line goes in one write of at most 4,096 bytes, which a share's
// client sends whole: a restore that changes every line goes on in lines of
// its own, each with the record's head, and one change too long for any line
// is told as changed.
TEST_F(SaveRecordsTest, a_record_too_long_for_one_write_goes_on_in_whole_lines) {
  std::vector<std::pair<int, std::string>> first;
  std::vector<std::pair<int, std::string>> second;
  for (int line = 1; line <= 283; ++line) {
    first.emplace_back(line, "first " + std::to_string(line) + std::string(60, 'a'));
    second.emplace_back(line, "second " + std::to_string(line) + std::string(60, 'b'));
  }
  second.back().second = std::string(5000, 'z');
  folder.write("keys/key.DM", key_file(first));
  queue_field("Saved");
  queue_save_and_leave();
  ASSERT_EQ(installer::run_installer({"/abc", "DM"}), console::exit_done);
  folder.write("keys/key.DM", key_file(second));
  const test_support::OptionRun restore =
      run_options({"--restore", "DM", "1"}, test_support::installer_program);
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(folder.read("keys/key.DM"), key_file(first));

  const std::vector<std::string> lines = log_lines();
  ASSERT_GT(lines.size(), 2U) << "the restore's record is one line";
  std::vector<Change> changes;
  for (std::size_t at = 1; at < lines.size(); ++at) {
    EXPECT_LE(lines[at].size() + 1, 4096U) << "line " << at + 1;
    const Record part = parse_record(lines[at]);
    const Record head = parse_record(lines[1]);
    EXPECT_EQ(part.event, at == 1 ? "restored" : "continued") << lines[at].substr(0, 200);
    EXPECT_EQ(std::tie(part.time, part.program, part.file, part.by, part.on),
              std::tie(head.time, head.program, head.file, head.by, head.on));
    if (at > 1) {
      EXPECT_EQ(part.details, std::vector<std::string>{});
    }
    changes.insert(changes.end(), part.changes.begin(), part.changes.end());
  }
  ASSERT_EQ(changes.size(), 283U);
  for (std::size_t line = 1; line < 283; ++line) {
    EXPECT_EQ(changes[line - 1].line, static_cast<int>(line));
    EXPECT_EQ(changes[line - 1].new_value, first[line - 1].second);
  }
  EXPECT_EQ(changes.back().line, 283);
  EXPECT_EQ(changes.back().old_value, std::nullopt) << "the 5,000-byte line is told in full";
}

TEST_F(SaveRecordsTest, a_log_that_cannot_be_read_gives_status_2) {
  std::filesystem::create_directory(std::string(office_log_path));
  const test_support::OptionRun run =
      run_options({"--history", "DM"}, test_support::installer_program);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vekinstl: vek-saves.log: cannot be read: Invalid argument\n");
}

// A file made, then saved 11 times: each save keeps what it replaced, and
// the oldest of 11 versions goes in the same step.
TEST_F(SaveRecordsTest, eleven_saves_keep_the_last_ten_versions) {
  const std::string path = "keys/key.DM";
  for (int save = 0; save <= 11; ++save) {
    const std::string bytes = key_file({{1, std::to_string(save)}}, 1);
    ASSERT_EQ(console::replace_recorded({installer::key_file_description, path, bytes}, nullptr,
                                        nullptr, nullptr),
              ReplaceResult::replaced);
  }
  const std::vector<EarlierVersion> kept = earlier_versions(path);
  ASSERT_EQ(kept.size(), 10U);
  for (std::size_t n = 0; n < kept.size(); ++n) {
    const int number = static_cast<int>(n) + 2;
    EXPECT_EQ(kept[n].number, number);
    // Version N is what save N replaced: the bytes of save N - 1.
    EXPECT_EQ(folder.read(kept[n].path), key_file({{1, std::to_string(number - 1)}}, 1));
  }
  EXPECT_FALSE(std::filesystem::exists("vek-versions/keys/key.DM.~1~"));
}

// A log that cannot be written never stops the save: the status line says
// so with the reason below, and the system log is told.
TEST_F(SaveRecordsTest, a_log_that_cannot_be_written_is_told_and_the_save_lands) {
  struct Case {
    const char* name;
    int error;         // the log's write fails so
    bool short_write;  // the write takes part of the record
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"read-only", EROFS, false, "vek-saves.log: the file system is read-only"},
      {"denied", EACCES, false, nullptr},
      {"full disk", 0, true, "vek-saves.log: the disk is full"},
  };
  static const Case* current = nullptr;
  for (const Case& c : cases) {
    SetUp();
    current = &c;
    folder.write("keys/key.DM", key_file({{1, "Office"}}));
    office_log_state.write = [](int fd, const void* data, size_t size) -> ssize_t {
      if (current->error != 0) {
        errno = current->error;
        return -1;
      }
      return ::write(fd, data, current->short_write ? size / 2 : size);
    };
    queue_field("Saved");
    backend.queue_keys({key_esc, 'y', ' ', 'n', 'y'});  // the message is dismissed
    EXPECT_EQ(installer::run_installer({"/abc", "DM"}), console::exit_done) << c.name;
    EXPECT_EQ(folder.read("keys/key.DM").substr(0, 7), "Saved\r\n") << c.name;
    EXPECT_TRUE(backend.showed("The Record Of This Save Could Not Be Kept... Please Hit Any Key"))
        << c.name;
    const std::string reason =
        c.reason != nullptr ? c.reason : "vek-saves.log: permission denied for " + saver();
    EXPECT_TRUE(backend.showed(reason)) << c.name;
    const std::vector<std::string>& sent = test_support::system_log_records();
    ASSERT_EQ(sent.size(), 2U) << c.name;
    EXPECT_NE(sent[0].find(" saved \"keys/key.DM\""), std::string::npos) << sent[0];
    EXPECT_EQ(sent[1], "vekinstl: the office log could not be written: " + reason);
    reset_office_log();
  }
  // A real read-only log, where the account is one the permissions bind.
  if (::geteuid() != 0) {
    SetUp();
    folder.write("keys/key.DM", key_file({{1, "Office"}}));
    folder.write(std::string(office_log_path), "");
    ::chmod(std::string(office_log_path).c_str(), 0444);
    queue_field("Saved");
    backend.queue_keys({key_esc, 'y', ' ', 'n', 'y'});
    EXPECT_EQ(installer::run_installer({"/abc", "DM"}), console::exit_done);
    EXPECT_EQ(folder.read("keys/key.DM").substr(0, 7), "Saved\r\n");
    EXPECT_TRUE(backend.showed("The Record Of This Save Could Not Be Kept"));
  }
}

// Yes to the question whether to overwrite a file another save changed says
// whose change it replaced: the file's owner and time, and the log's last
// save of it.
TEST_F(SaveRecordsTest, the_overwrite_answer_is_recorded_with_whose_change_it_replaces) {
  folder.write("keys/key.DM", key_file({{1, "Office"}}));
  // Another workstation's save while the save question waits.
  bool saved_meanwhile = false;
  backend.on_present = [&](const VideoMemory& video) {
    if (saved_meanwhile ||
        screen_row_text(video, 24).find("Save Ammendments") == std::string::npos) {
      return;
    }
    saved_meanwhile = true;
    const std::string bytes = key_file({{1, "Theirs"}});
    console::replace_recorded({installer::key_file_description, "keys/key.DM", bytes}, nullptr,
                              nullptr, nullptr);
  };
  queue_field("Mine");
  backend.queue_keys({key_esc, 'y', 'y', 'n', 'y'});  // save, overwrite, no print, exit
  ASSERT_EQ(installer::run_installer({"/abc", "DM"}), console::exit_done);
  backend.on_present = nullptr;
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 3U);
  const Record answer = parse_record(lines[1]);
  EXPECT_EQ(answer.event, "overwrite-yes");
  ASSERT_EQ(answer.details.size(), 2U) << lines[1];
  EXPECT_TRUE(answer.details[0].starts_with("the file changed ")) << answer.details[0];
  EXPECT_TRUE(answer.details[0].ends_with(", owned by \"" + saver() + "\""));
  EXPECT_EQ(answer.details[1], "its last recorded save " + parse_record(lines[0]).time + " by \"" +
                                   saver() + "\" on \"" + host() + "\"");
  const Record saved = parse_record(lines[2]);
  EXPECT_EQ(saved.event, "saved");
  EXPECT_EQ(saved.changes, (std::vector<Change>{{1, "User Name", "Theirs", "Mine"}}));
}

}  // namespace
