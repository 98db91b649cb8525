// The data-file layer: what it refuses to read, how saves of one file by
// several programs take turns, and which saves are atomic and which in place.
#include "platform/files/files.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/messages.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "platform/files/file_version.h"
#include "platform/files/lock_file.h"
#include "platform/files/save_names.h"
#include "platform/pc/pc.h"
#include "tests/support.h"

namespace {

using test_support::ScratchFolder;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr gid_t shared_group = 50;  // a group the test saver is made a member of
constexpr gid_t other_group = 60;   // one it is not

class FilesTest : public test_support::HeadlessTest {
 protected:
  static struct stat info_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  }

  // The names in a folder that a save may leave behind: its temporary files.
  static std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.front() == '.' && name.ends_with(".new")) names.push_back(name);
    }
    return names;
  }

  // The holder text of a process that has ended, as a save killed in its
  // course leaves in its lock file.
  static std::string ended_holder_text() {
    int pipe_ends[2];
    EXPECT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string text = platform::lock_holder_text();
      ::_exit(::write(pipe_ends[1], text.data(), text.size()) > 0 ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    char buffer[4096];
    const ssize_t length = ::read(pipe_ends[0], buffer, sizeof buffer);
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_GT(length, 0);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  }

  ScratchFolder folder;
};

// Runs body in a child process and returns its exit status; 77 means the child
// could not become the user it needed.
int in_child(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int cannot_switch_user = 77;

bool become(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

TEST_F(FilesTest, only_regular_files_of_a_data_file_size_are_read) {
  folder.write("plain", "abc\r\n");
  folder.write("largest", std::string(platform::data_file_size_limit, 'x'));
  folder.write("too_large", std::string(platform::data_file_size_limit + 1, 'x'));
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "zero");
  std::filesystem::create_directory("folder");
  struct Case {
    const char* name;
    bool read;
  };
  // A FIFO without a writer would block the open for ever; /dev/zero would
  // never end.
  for (const Case& c :
       {Case{"plain", true}, Case{"largest", true}, Case{"too_large", false}, Case{"fifo", false},
        Case{"zero", false}, Case{"folder", false}, Case{"missing", false}}) {
    EXPECT_EQ(platform::read_whole_file(c.name).has_value(), c.read) << c.name;
  }
  EXPECT_EQ(platform::read_whole_file("plain"), "abc\r\n");
  // A file holding more than its size said when it was opened is read whole.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(cmdline.size(), 1U);
  EXPECT_EQ(platform::read_whole_file("/proc/self/cmdline"), cmdline);
}

// A name under another letter case is found as the folder holds it now: the
// answer of an earlier reading is kept only while the folder is unchanged, so
// a rename, a removal, a new spelling or another current folder is seen.
TEST_F(FilesTest, a_name_in_another_letter_case_follows_its_folder) {
  struct Step {
    const char* change;
    void (*make)();
    const char* found;
  };
  const Step steps[] = {
      {"a file in capitals", [] { std::ofstream("KEY.AB") << "x"; }, "KEY.AB"},
      {"renamed to another spelling", [] { std::filesystem::rename("KEY.AB", "Key.Ab"); },
       "Key.Ab"},
      {"a second spelling, first in byte order", [] { std::ofstream("KEY.AB") << "x"; }, "KEY.AB"},
      {"both removed",
       [] {
         std::filesystem::remove("KEY.AB");
         std::filesystem::remove("Key.Ab");
       },
       "key.ab"},
      {"made again", [] { std::ofstream("kEY.aB") << "x"; }, "kEY.aB"},
      {"the name as asked", [] { std::ofstream("key.ab") << "x"; }, "key.ab"},
      {"another current folder",
       [] {
         std::filesystem::create_directory("other");
         std::ofstream("other/KEY.AB") << "x";
         ASSERT_EQ(::chdir("other"), 0);
       },
       "KEY.AB"},
  };
  int step_number = 0;
  for (const Step& step : steps) {
    step.make();
    // Each change dated in the past, a second apart, as a folder that has
    // settled since: what was read of it may be kept.
    const timespec settled{::time(nullptr) - 3600 + ++step_number, 0};
    const timespec times[2] = {settled, settled};
    ASSERT_EQ(::utimensat(AT_FDCWD, ".", times, 0), 0);
    EXPECT_EQ(platform::dos_path("key.ab"), step.found) << step.change;
    EXPECT_EQ(platform::dos_path("key.ab"), step.found) << step.change << ", looked up again";
  }
}

TEST_F(FilesTest, a_key_file_that_is_a_fifo_is_a_file_that_does_not_open) {
  installer::reset_installer();
  std::filesystem::create_directory("keys");
  ASSERT_EQ(::mkfifo("keys/key.AB", 0600), 0);
  EXPECT_FALSE(installer::load_key_file("AB"));
}

TEST_F(FilesTest, two_programs_saving_one_file_take_turns) {
  // Two writers of different lengths, so that a torn file shows; the first
  // pauses inside each of its writes, where the other would once have removed
  // its temporary file or renamed an unfinished one into place.
  const std::string first(283 * 12, 'A');
  const std::string second(283 * 7, 'B');
  folder.write("key.AB", second);
  constexpr int saves = 40;
  const auto save_in_loop = [](const std::string& bytes, bool pause) {
    return [&bytes, pause] {
      if (pause) {
        platform::files_state.calls.write = [](int fd, const void* data, size_t size) {
          std::this_thread::sleep_for(std::chrono::milliseconds{2});
          return ::write(fd, data, size);
        };
      }
      for (int save = 0; save < saves; ++save) {
        if (platform::replace_file("key.AB", bytes) != platform::ReplaceResult::replaced) return 1;
      }
      return 0;
    };
  };
  const pid_t pausing = ::fork();
  if (pausing == 0) ::_exit(save_in_loop(first, true)());
  const pid_t other = ::fork();
  if (other == 0) ::_exit(save_in_loop(second, false)());

  int reads = 0;
  int running = 2;
  std::vector<int> statuses;
  while (running > 0) {
    const std::optional<std::string> now = platform::read_whole_file("key.AB");
    ASSERT_TRUE(now.has_value());
    ASSERT_TRUE(*now == first || *now == second) << "a torn file of " << now->size() << " bytes";
    ++reads;
    int status = 0;
    for (const pid_t pid : {pausing, other}) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        --running;
        statuses.push_back(status);
      }
    }
  }
  for (const int status : statuses) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a save reported a failure";
  }
  EXPECT_GT(reads, 0);
  EXPECT_TRUE(temporaries_in(".").empty());
}

// A save that expects the version it read writes only over that version, and
// leaves the program knowing the version it wrote, atomic or in place.
TEST_F(FilesTest, a_save_over_a_changed_file_is_refused_until_asked_for) {
  folder.write("key.AB", "read");
  platform::FileVersion read;
  ASSERT_TRUE(platform::read_whole_file("key.AB", &read));
  EXPECT_EQ(read, platform::file_version("key.AB"));

  platform::FileVersion written;
  ASSERT_EQ(platform::replace_file_version("key.AB", "mine", read, &written),
            platform::ReplaceResult::replaced);
  EXPECT_EQ(written, platform::file_version("key.AB"));
  ASSERT_EQ(::link("key.AB", "other.AB"), 0);  // from here on saved in place
  // A new name is a change of the file's status, and so of its version.
  EXPECT_EQ(platform::replace_file_version("key.AB", "mine again", written, &written),
            platform::ReplaceResult::changed);
  written = platform::file_version("key.AB");
  ASSERT_EQ(platform::replace_file_version("key.AB", "mine again", written, &written),
            platform::ReplaceResult::replaced);
  EXPECT_EQ(written, platform::file_version("key.AB"));

  ASSERT_EQ(platform::replace_file("other.AB", "someone else's"),
            platform::ReplaceResult::replaced);
  EXPECT_EQ(platform::replace_file_version("key.AB", "mine", written, &written),
            platform::ReplaceResult::changed);
  EXPECT_EQ(folder.read("key.AB"), "someone else's");

  // A file that was not there when read and is there now has changed too.
  const platform::FileVersion absent = platform::file_version("key.CD");
  EXPECT_FALSE(absent.exists);
  folder.write("key.CD", "created meanwhile");
  EXPECT_EQ(platform::replace_file_version("key.CD", "mine", absent, nullptr),
            platform::ReplaceResult::changed);
  EXPECT_EQ(platform::replace_file_version("key.EF", "mine", absent, nullptr),
            platform::ReplaceResult::replaced);
  EXPECT_EQ(folder.read("key.EF"), "mine");
}

// A save that crashed leaves its lock file, whose holder has ended: the next
// save reads the folder for its temporary files then, and only then. Live
// ones stay, and so does a name of the same shape that no crash accounts for.
TEST_F(FilesTest, stale_temporary_files_go_after_a_crash_and_live_ones_stay) {
  struct Case {
    const char* name;
    bool crashed;
    bool copy_left;
    std::vector<std::string> left;
  };
  // A copy left under the name every save tries first (one that a share
  // would not let its save remove) tells the next save to look for the rest.
  const Case cases[] = {
      {"after a crash", true, false, {".key.AB.Live00.new"}},
      {"with no crash", false, false, {".key.AB.Live00.new", ".key.AB.x1Y2z3.new"}},
      {"after a save that left its copy", false, true, {".key.AB.Live00.new"}},
  };
  for (const Case& c : cases) {
    for (const std::string& name : temporaries_in(".")) std::filesystem::remove(name);
    folder.write("key.AB", "old");
    folder.write(".key.AB.new", "left by an older version");
    folder.write(".key.AB.x1Y2z3.new", "left by a crashed save");
    if (c.copy_left) folder.write(".key.AB.000000.new", "left by a save");
    folder.write(".key.AB.Live00.new", "being written");
    folder.write(".key.AB.notours", "someone else's");
    if (c.crashed) std::filesystem::create_symlink(ended_holder_text(), ".key.AB.lock");
    const int live = ::open(".key.AB.Live00.new", O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::replaced) << c.name;
    std::vector<std::string> left = temporaries_in(".");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_TRUE(std::filesystem::exists(".key.AB.notours")) << c.name;
    ::close(live);
  }
}

// What the handler of a fatal signal does in the middle of a save: every name
// the save made goes (its temporary file before the rename, the old file's
// second name while the folder is synced after it, its lock file), the file
// stays the old bytes or the new, and outside a save nothing goes.
TEST_F(FilesTest, a_fatal_signal_in_a_save_leaves_none_of_its_names) {
  struct Names {
    std::size_t before = 0;
    std::size_t after = 0;
    bool lock_before = false;
    bool lock_after = false;
  };
  static Names names;
  static const auto signal_arrives = [] {
    names.before = temporaries_in(".").size();
    names.lock_before = std::filesystem::is_symlink(".key.AB.lock");
    platform::remove_save_names();
    names.after = temporaries_in(".").size();
    names.lock_after = std::filesystem::is_symlink(".key.AB.lock");
  };
  struct Case {
    const char* name;
    void (*inject)(platform::FileCalls&);
    const char* left;
  };
  const Case cases[] = {
      {"flush of the temporary file",
       [](platform::FileCalls& calls) {
         calls.fsync = [](int) {
           signal_arrives();
           return 0;
         };
       },
       "old"},
      {"sync of the folder after the rename",
       [](platform::FileCalls& calls) {
         calls.fsync_folder = [](int) {
           signal_arrives();
           return 0;
         };
       },
       "new"},
  };
  for (const Case& c : cases) {
    folder.write("key.AB", "old");
    platform::reset_files();
    names = Names{};
    c.inject(platform::files_state.calls);
    platform::replace_file("key.AB", "new");
    EXPECT_EQ(names.before, 1U) << c.name;
    EXPECT_EQ(names.after, 0U) << c.name;
    EXPECT_TRUE(names.lock_before) << c.name;
    EXPECT_FALSE(names.lock_after) << c.name;
    EXPECT_EQ(folder.read("key.AB"), c.left) << c.name;
    EXPECT_EQ(info_of("key.AB").st_nlink, 1U) << c.name;
  }

  platform::reset_files();
  EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::replaced);
  folder.write(".key.AB.Live00.new", "another program's");
  platform::remove_save_names();
  EXPECT_EQ(temporaries_in("."), std::vector<std::string>{".key.AB.Live00.new"});
  EXPECT_EQ(folder.read("key.AB"), "new");
}

// The check under the save's lock: a change that keeps the inode, the size
// and the modification time (touch -r) is seen, and so is one that only the
// bytes show, as where a file server's attribute cache serves the fields of
// the version before.
TEST_F(FilesTest, a_change_is_seen_in_the_bytes_and_the_status_time) {
  folder.write("key.AB", "the version read");
  platform::FileVersion read;
  ASSERT_TRUE(platform::read_whole_file("key.AB", &read));
  const struct stat before = info_of("key.AB");
  {
    const int fd = ::open("key.AB", O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "THE", 3, 0), 3);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  ASSERT_EQ(info_of("key.AB").st_ino, before.st_ino);
  ASSERT_EQ(info_of("key.AB").st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(platform::replace_file_version("key.AB", "mine", read, nullptr),
            platform::ReplaceResult::changed);
  EXPECT_EQ(folder.read("key.AB"), "THE version read");

  const int fd = ::open("key.AB", O_RDONLY);
  const struct stat now = info_of("key.AB");
  platform::FileVersion stale = platform::version_of(now);
  stale.bytes = "the version read";
  EXPECT_FALSE(platform::is_still_version(stale, fd, now, "key.AB"));
  stale.bytes = "THE version read";
  EXPECT_TRUE(platform::is_still_version(stale, fd, now, "key.AB"));
  ::close(fd);
  EXPECT_FALSE(platform::is_still_version(stale, -1, now, "key.AB")) << "a file that vanished";
  EXPECT_FALSE(platform::is_still_version(platform::FileVersion{}, fd, now, "key.AB"))
      << "a file that appeared";
}

// Two operators creating the same new user: the one whose save comes second
// (here it finds the file made while its own copy was being flushed) is asked,
// and the other's file stays.
TEST_F(FilesTest, a_new_file_never_replaces_one_created_meanwhile) {
  const platform::FileVersion absent = platform::file_version("col-parm.NEW");
  platform::files_state.calls.fsync = [](int fd) {
    const int theirs = ::open("col-parm.NEW", O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_EQ(::write(theirs, "the other operator's", 20), 20);
    ::close(theirs);
    return ::fsync(fd);
  };
  EXPECT_EQ(platform::replace_file_version("col-parm.NEW", "mine", absent, nullptr, 0600),
            platform::ReplaceResult::changed);
  EXPECT_EQ(folder.read("col-parm.NEW"), "the other operator's");
  EXPECT_TRUE(temporaries_in(".").empty());
}

// The lock file beside the data file: one of a live process (another
// operator's too), of another machine or that names nobody is waited for and
// stays; one of a process of this machine that has ended, or whose number a
// later process has taken, or of an earlier boot, is cleared.
TEST_F(FilesTest, a_lock_file_is_cleared_only_when_its_holder_is_certainly_gone) {
  const std::string ended = ended_holder_text();
  const std::string live = platform::lock_holder_text();
  const auto with = [](std::string text, const std::string& field, const std::string& value) {
    const auto start = text.find(" " + field + "=") + field.size() + 2;
    return text.replace(start, text.find(' ', start) - start, value);
  };
  const auto without = [](std::string text, const std::string& field) {
    const auto start = text.find(" " + field + "=");
    return text.erase(start, text.find(' ', start + 1) - start);
  };
  struct Case {
    const char* name;
    std::string text;
    bool as_file;  // where the file system has no symbolic links
    bool cleared;
    // The number's process is another account's: a signal to it is not
    // permitted (EPERM).
    bool other_account = false;
  };
  // The holder started at the boot itself; the process of its number now started later.
  const std::string earlier_start = with(live, "start", "0");
  const Case cases[] = {
      {"a live process of this machine", live, false, false},
      {"a live process of another account", live, false, false, true},
      {"an ended process of this machine", ended, false, true},
      {"an ended process whose number a later one took", earlier_start, false, true},
      {"an ended process whose number a later one of another account took", earlier_start, false,
       true, true},
      {"an ended process, in a plain file", ended, true, true},
      // Known to be this machine's only where it has a machine id.
      {"an earlier boot of this machine", with(live, "boot", "0-earlier"), false,
       live.find(" machine=unknown ") == std::string::npos},
      {"a process of another machine", with(with(ended, "machine", "0other"), "boot", "0other"),
       false, false},
      {"an earlier boot of a machine without a machine id",
       with(with(ended, "machine", "unknown"), "boot", "0-earlier"), false, false},
      {"a host of another name", with(ended, "host", "elsewhere"), false, false},
      {"a text that names nobody", "x", false, false},
      {"an empty plain file", "", true, false},
      // A container sharing the host name: its numbers are not ours.
      {"a process of another pid namespace", with(ended, "pidns", "1"), false, false},
      {"an earlier boot of this machine, in another pid namespace",
       with(with(live, "boot", "0-earlier"), "pidns", "1"), false,
       live.find(" machine=unknown ") == std::string::npos},
      {"an ended process of an older save, whose text names no namespace",
       without(without(ended, "pidns"), "uid"), false, true},
  };
  for (const Case& c : cases) {
    platform::reset_files();
    platform::files_state.lock_file_patience = std::chrono::milliseconds{30};
    if (c.other_account) {
      platform::files_state.calls.kill = [](pid_t, int) {
        errno = EPERM;
        return -1;
      };
    }
    folder.write("key.AB", "old");
    std::filesystem::remove(".key.AB.lock");
    if (c.as_file) {
      folder.write(".key.AB.lock", c.text);
    } else {
      std::filesystem::create_symlink(c.text, ".key.AB.lock");
    }
    EXPECT_EQ(platform::replace_file("key.AB", "new"),
              c.cleared ? platform::ReplaceResult::replaced : platform::ReplaceResult::locked)
        << c.name;
    EXPECT_EQ(folder.read("key.AB"), c.cleared ? "new" : "old") << c.name;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(".key.AB.lock")), !c.cleared)
        << c.name;
  }
}

TEST_F(FilesTest, a_save_waits_for_a_lock_only_so_long) {
  folder.write("key.AB", "old");
  const int held = ::open("key.AB", O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  platform::files_state.lock_patience = std::chrono::milliseconds{30};
  EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::locked);
  EXPECT_EQ(folder.read("key.AB"), "old");
  ::close(held);
  EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::replaced);
}

// Two saves find the same dead holder's lock. The other one clears it first
// and takes its own, in the moment between this save's judgement and its
// removal: that lock stays, and this save waits for it.
TEST_F(FilesTest, clearing_a_dead_holder_s_lock_never_removes_one_another_save_took_meanwhile) {
  struct Race {
    bool wanted = false;
    bool came = false;
    std::string lock;  // the other save's
  };
  static Race race;
  static const auto other_save_comes = [](const char* name) {
    if (!race.wanted || race.came || std::string(name) != ".key.AB.lock") return;
    race.came = true;
    EXPECT_EQ(::unlink(".key.AB.lock"), 0);
    EXPECT_EQ(::symlink(race.lock.c_str(), ".key.AB.lock"), 0);
  };
  struct Case {
    const char* name;
    bool other_save_comes_between;
    platform::ReplaceResult result;
  };
  const Case cases[] = {
      {"alone", false, platform::ReplaceResult::replaced},
      {"another save takes the lock meanwhile", true, platform::ReplaceResult::locked},
  };
  for (const Case& c : cases) {
    platform::reset_files();
    platform::files_state.lock_file_patience = std::chrono::milliseconds{30};
    // Whichever call takes the dead lock away, rename or unlink, comes too late.
    platform::files_state.calls.rename = [](const char* from, const char* to) {
      other_save_comes(from);
      return ::rename(from, to);
    };
    platform::files_state.calls.unlink = [](const char* name) {
      other_save_comes(name);
      return ::unlink(name);
    };
    std::filesystem::remove(".key.AB.lock");
    folder.write("key.AB", "old");
    std::filesystem::create_symlink(ended_holder_text(), ".key.AB.lock");
    // A live holder's text: this process's, taken at another time.
    race = Race{c.other_save_comes_between, false, platform::lock_holder_text() + "0"};
    platform::ReplaceCause cause;
    EXPECT_EQ(platform::replace_file("key.AB", "new", 0666, &cause), c.result) << c.name;
    EXPECT_EQ(race.came, c.other_save_comes_between) << c.name;
    if (c.other_save_comes_between) {
      std::error_code none;
      EXPECT_EQ(std::filesystem::read_symlink(".key.AB.lock", none).string(), race.lock) << c.name;
      EXPECT_EQ(folder.read("key.AB"), "old") << c.name;
      ASSERT_TRUE(cause.holder.has_value()) << c.name;
      EXPECT_EQ(cause.holder->text, race.lock) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(".key.AB.lock")))
          << c.name;
      EXPECT_EQ(folder.read("key.AB"), "new") << c.name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".key.AB.lock."))
          << c.name << ": " << entry.path() << " left";
    }
  }
}

// What stands in a save's way is told: the holder of a lock file (an older
// save's text names no account, and its link's owner stands for it), or what
// else someone left at its name, and that name. Nothing planted there is
// followed, opened or removed.
TEST_F(FilesTest, a_save_in_the_way_of_a_lock_tells_who_holds_it_or_what_stands_there) {
  using platform::LockObject;
  const std::string live = platform::lock_holder_text();
  const auto with = [](std::string text, const std::string& field, const std::string& value) {
    const auto start = text.find(" " + field + "=") + field.size() + 2;
    return text.replace(start, text.find(' ', start) - start, value);
  };
  const auto without = [](std::string text, const std::string& field) {
    const auto start = text.find(" " + field + "=");
    return text.erase(start, text.find(' ', start + 1) - start);
  };
  const std::string taken = with(with(live, "time", "1700000000"), "uid", "4242");
  const std::string older = without(without(with(live, "time", "1600000000"), "uid"), "pidns");
  std::string large = live + " ";
  large.resize(10 * 1024 * 1024, 'x');
  // The owner of the older save's link, where this test may give it one.
  const uid_t link_owner = ::geteuid() == 0 ? 4343 : ::geteuid();
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  struct Case {
    const char* name;
    std::function<void()> plant;
    LockObject object;
    std::optional<uid_t> uid;
    std::optional<std::time_t> since;
    std::string text;
  };
  const Case cases[] = {
      {"a save's lock", [&] { std::filesystem::create_symlink(taken, ".key.AB.lock"); },
       LockObject::lock_file, 4242, 1700000000, taken},
      {"an older save's lock",
       [&] {
         std::filesystem::create_symlink(older, ".key.AB.lock");
         if (::geteuid() == 0) {
           EXPECT_EQ(::lchown(".key.AB.lock", link_owner, -1), 0);
         }
       },
       LockObject::lock_file, link_owner, 1600000000, older},
      {"a save's lock in a plain file", [&] { folder.write(".key.AB.lock", taken); },
       LockObject::lock_file, 4242, 1700000000, taken},
      {"a link to /etc/passwd",
       [] { std::filesystem::create_symlink("/etc/passwd", ".key.AB.lock"); }, LockObject::link,
       std::nullopt, std::nullopt, "/etc/passwd"},
      {"a folder", [] { std::filesystem::create_directory(".key.AB.lock"); }, LockObject::folder,
       std::nullopt, std::nullopt, ""},
      {"a FIFO", [] { EXPECT_EQ(::mkfifo(".key.AB.lock", 0644), 0); }, LockObject::fifo,
       std::nullopt, std::nullopt, ""},
      {"10 MB of text", [&] { folder.write(".key.AB.lock", large); }, LockObject::file,
       std::nullopt, std::nullopt, ""},
      {"an empty file", [&] { folder.write(".key.AB.lock", ""); }, LockObject::file, std::nullopt,
       std::nullopt, ""},
  };
  for (const Case& c : cases) {
    platform::reset_files();
    platform::files_state.lock_file_patience = std::chrono::milliseconds{30};
    std::filesystem::remove_all(".key.AB.lock");
    folder.write("key.AB", "old");
    c.plant();
    const auto before = std::filesystem::symlink_status(".key.AB.lock").type();
    platform::ReplaceCause cause;
    EXPECT_EQ(platform::replace_file("key.AB", "new", 0666, &cause),
              platform::ReplaceResult::locked)
        << c.name;
    EXPECT_EQ(cause.step, platform::SaveStep::lock) << c.name;
    ASSERT_TRUE(cause.holder.has_value()) << c.name;
    const platform::LockHolder& holder = *cause.holder;
    EXPECT_EQ(holder.object, c.object) << c.name;
    EXPECT_EQ(holder.path, ".key.AB.lock") << c.name;
    EXPECT_EQ(holder.uid, c.uid) << c.name;
    EXPECT_EQ(holder.since, c.since) << c.name;
    EXPECT_EQ(holder.text, c.text) << c.name;
    const bool lock = c.object == LockObject::lock_file;
    EXPECT_EQ(holder.host, lock ? host : "") << c.name;
    EXPECT_EQ(holder.pid, lock ? std::optional<pid_t>(::getpid()) : std::nullopt) << c.name;
    EXPECT_EQ(std::filesystem::symlink_status(".key.AB.lock").type(), before) << c.name;
    EXPECT_EQ(folder.read("key.AB"), "old") << c.name;
  }
  EXPECT_EQ(platform::lock_file_holder(".key.CD.lock"), std::nullopt);
}

// The wait for a lock is told once as it begins, with the holder: for the
// lock file the text's, for the file's own lock the process that /proc/locks
// names. The operator's Esc gives the save up, writes nothing and is taken.
TEST_F(FilesTest, a_lock_wait_is_told_as_it_begins_and_esc_gives_the_save_up) {
  struct Told {
    int times = 0;
    platform::LockHolder holder;
  };
  static Told told;
  const std::string live = platform::lock_holder_text() + "0";
  int holder_pipe[2];
  ASSERT_EQ(::pipe(holder_pipe), 0);
  folder.write("key.AB", "old");
  // The file's own lock, held by a process that runs until the pipe closes.
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(holder_pipe[0]);
    const int fd = ::open("key.AB", O_RDONLY);
    char ready = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (::write(holder_pipe[1], &ready, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char ready = 0;
  ASSERT_EQ(::read(holder_pipe[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');
  struct Case {
    const char* name;
    bool lock_file;  // else the file's own lock
    bool esc;
    platform::ReplaceResult result;
  };
  const Case cases[] = {
      {"the lock file", true, false, platform::ReplaceResult::locked},
      {"the lock file, Esc", true, true, platform::ReplaceResult::given_up},
      {"the file's own lock", false, false, platform::ReplaceResult::locked},
      {"the file's own lock, Esc", false, true, platform::ReplaceResult::given_up},
  };
  for (const Case& c : cases) {
    platform::reset_files();
    platform::pc.keys.clear();
    std::filesystem::remove(".key.AB.lock");
    if (c.lock_file) std::filesystem::create_symlink(live, ".key.AB.lock");
    platform::files_state.lock_file_patience = std::chrono::milliseconds{c.esc ? 60000 : 30};
    platform::files_state.lock_patience = std::chrono::milliseconds{c.esc ? 60000 : 30};
    told = Told{};
    platform::files_state.on_lock_wait = [](const platform::LockHolder& waited_for) {
      ++told.times;
      told.holder = waited_for;
    };
    if (c.esc) {
      // The operator types once the screen shows the wait.
      backend.queue_wait_input(platform::Input::timed_out());
      for (const platform::KeyCode key : {platform::KeyCode{'y'}, platform::key_esc}) {
        backend.queue_wait_input(platform::Input::of_key(key));
      }
    }
    const int presents = backend.presents();
    platform::ReplaceCause cause;
    EXPECT_EQ(platform::replace_file("key.AB", "new", 0666, &cause), c.result) << c.name;
    EXPECT_EQ(told.times, 1) << c.name;
    if (c.esc) {
      EXPECT_EQ(backend.presents() - presents, 1) << c.name << ": the screen shown as told";
    }
    EXPECT_EQ(told.holder.object,
              c.lock_file ? platform::LockObject::lock_file : platform::LockObject::file_lock)
        << c.name;
    EXPECT_EQ(told.holder.pid, c.lock_file ? ::getpid() : holder) << c.name;
    EXPECT_EQ(told.holder.uid, ::geteuid()) << c.name;
    EXPECT_EQ(told.holder.path, c.lock_file ? ".key.AB.lock" : "") << c.name;
    ASSERT_TRUE(cause.holder.has_value()) << c.name;
    EXPECT_EQ(cause.holder->pid, told.holder.pid) << c.name;
    EXPECT_EQ(folder.read("key.AB"), "old") << c.name;
    EXPECT_TRUE(platform::pc.keys.empty()) << c.name;
    EXPECT_EQ(backend.pending_wait_inputs(), 0U) << c.name;
    EXPECT_TRUE(temporaries_in(".").empty()) << c.name;
  }
  ::close(holder_pipe[0]);
  ::close(holder_pipe[1]);
  ::kill(holder, SIGTERM);
  ::waitpid(holder, nullptr, 0);
}

// A record lock on the data file held by another process, as a file server
// holds one for its client's byte-range lock (Samba maps them to POSIX
// locks): a save waits and tells who holds it, and goes on once it is
// released or gives up when it is held too long. A reading takes no lock
// and is never held up by one.
TEST_F(FilesTest, a_record_lock_of_another_program_makes_a_save_wait_and_tell) {
  struct Told {
    int times = 0;
    platform::LockHolder holder;
    int release = -1;  // the pipe end whose closing releases the lock, once told
  };
  static Told told;
  struct Case {
    const char* name;
    bool released_when_told;
    platform::ReplaceResult result;
    const char* left;
  };
  const Case cases[] = {
      {"released while the save waits", true, platform::ReplaceResult::replaced, "new"},
      {"held longer than the patience", false, platform::ReplaceResult::locked, "old"},
  };
  for (const Case& c : cases) {
    folder.write("key.AB", "old");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open("key.AB", O_RDWR);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      const char state = ::fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
      if (::write(ready[1], &state, 1) != 1) ::_exit(1);
      char byte = 0;
      ::_exit(::read(release[0], &byte, 1) == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1) << c.name;
    ::close(ready[0]);
    ASSERT_EQ(state, 'y') << c.name;
    EXPECT_EQ(platform::read_whole_file("key.AB"), "old") << c.name;

    platform::reset_files();
    platform::files_state.lock_patience =
        c.released_when_told ? std::chrono::milliseconds{60000} : std::chrono::milliseconds{50};
    told = Told{};
    if (c.released_when_told) told.release = release[1];
    platform::files_state.on_lock_wait = [](const platform::LockHolder& waited_for) {
      ++told.times;
      told.holder = waited_for;
      if (told.release >= 0) ::close(std::exchange(told.release, -1));
    };
    platform::ReplaceCause cause;
    EXPECT_EQ(platform::replace_file("key.AB", "new", 0666, &cause), c.result) << c.name;
    EXPECT_EQ(told.times, 1) << c.name;
    EXPECT_EQ(told.holder.object, platform::LockObject::file_lock) << c.name;
    EXPECT_EQ(told.holder.pid, holder) << c.name;
    EXPECT_EQ(told.holder.uid, ::geteuid()) << c.name;
    EXPECT_EQ(folder.read("key.AB"), c.left) << c.name;
    EXPECT_TRUE(temporaries_in(".").empty()) << c.name;
    if (!c.released_when_told) ::close(release[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
  }
}

// A share as SMB has it: a file open anywhere, this save's own descriptors
// too, is neither removed nor renamed over (EBUSY), and a lock file that
// another client reads for a moment cannot be removed in that moment.
struct ShareRefusals {
  int lock_file_refusals = 0;  // the removals of a lock file still to refuse
};
ShareRefusals share_refusals;

bool is_open_here(const char* path) {
  struct stat file {};
  if (::lstat(path, &file) != 0) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat open {};
    if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
        open.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

int share_rename(const char* from, const char* to) {
  if (is_open_here(from) || is_open_here(to)) {
    errno = EBUSY;
    return -1;
  }
  return ::rename(from, to);
}

int share_unlink(const char* path) {
  const bool lock_file = std::string_view(path).ends_with(".lock");
  if (is_open_here(path) || (lock_file && share_refusals.lock_file_refusals > 0)) {
    if (lock_file) --share_refusals.lock_file_refusals;
    errno = EBUSY;
    return -1;
  }
  return ::unlink(path);
}

// There a save is atomic all the same, closing the file's locks for the
// rename while its lock file keeps the turn, and leaves no name behind,
// failed or not; what an earlier save there left goes with the next.
TEST_F(FilesTest, a_share_that_refuses_open_files_gets_atomic_saves_that_leave_nothing) {
  struct Case {
    const char* name;
    bool write_fails;
    int lock_file_refusals;
    platform::ReplaceResult result;
    const char* left;
  };
  const Case cases[] = {
      {"a save", false, 0, platform::ReplaceResult::replaced, "new"},
      {"a save whose write fails", true, 0, platform::ReplaceResult::write_failed, "old"},
      {"a save whose lock file is read meanwhile", false, 3, platform::ReplaceResult::replaced,
       "new"},
  };
  for (const Case& c : cases) {
    folder.write("key.AB", "old");
    folder.write(".key.AB.000000.new", "");
    const ino_t inode = info_of("key.AB").st_ino;
    platform::reset_files();
    platform::files_state.calls.rename = share_rename;
    platform::files_state.calls.unlink = share_unlink;
    if (c.write_fails) {
      platform::files_state.calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      };
    }
    share_refusals.lock_file_refusals = c.lock_file_refusals;
    EXPECT_EQ(platform::replace_file("key.AB", "new"), c.result) << c.name;
    EXPECT_EQ(folder.read("key.AB"), c.left) << c.name;
    if (!c.write_fails) {
      EXPECT_NE(info_of("key.AB").st_ino, inode) << c.name << ": atomic";
    }
    EXPECT_TRUE(temporaries_in(".").empty()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(".key.AB.lock")))
        << c.name;
  }
}

// A share whose client made the lock file "exclusively" for another save
// too (smbnetfs does, now and then): that save's text stands in it by the
// time this one would write, so this one has lost its turn. It writes
// nothing and leaves the other's lock, and starts again from its turn: it
// saves once the other is done, or tells the lock held too long.
struct RacingLock {
  std::string other_text;  // the other save's lock text
  bool written = false;    // whether it has taken the lock file's name
};
RacingLock racing_lock;

int no_symlinks(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}

int fsync_while_another_takes_the_lock(int fd) {
  if (!racing_lock.written) {
    racing_lock.written = true;
    std::ofstream(".key.AB.lock", std::ios::binary | std::ios::trunc) << racing_lock.other_text;
  }
  return ::fsync(fd);
}

TEST_F(FilesTest, a_save_whose_lock_file_another_save_took_as_well_writes_nothing_in_its_turn) {
  struct Case {
    const char* name;
    bool other_ends;
    platform::ReplaceResult result;
    const char* left;
  };
  const Case cases[] = {
      {"the other save ends meanwhile", true, platform::ReplaceResult::replaced, "new"},
      {"the other save holds on", false, platform::ReplaceResult::locked, "old"},
  };
  for (const Case& c : cases) {
    folder.write("key.AB", "old");
    std::filesystem::remove(".key.AB.lock");
    platform::reset_files();
    platform::files_state.calls.symlink = no_symlinks;
    platform::files_state.calls.fsync = fsync_while_another_takes_the_lock;
    platform::files_state.lock_file_patience = std::chrono::milliseconds{50};
    racing_lock = RacingLock{platform::lock_holder_text() + "0"};
    if (c.other_ends) {
      platform::files_state.on_lock_wait = [](const platform::LockHolder&) {
        std::filesystem::remove(".key.AB.lock");
      };
    }
    platform::ReplaceCause cause;
    EXPECT_EQ(platform::replace_file("key.AB", "new", 0666, &cause), c.result) << c.name;
    EXPECT_EQ(folder.read("key.AB"), c.left) << c.name;
    EXPECT_TRUE(temporaries_in(".").empty()) << c.name;
    if (!c.other_ends) {
      EXPECT_EQ(folder.read(".key.AB.lock"), racing_lock.other_text) << c.name;
      ASSERT_TRUE(cause.holder.has_value()) << c.name;
      EXPECT_EQ(cause.holder->object, platform::LockObject::lock_file) << c.name;
    }
  }
}

// The operator's keys during the wait answer nothing after it (the failed
// save's message, the next question), and a signal ends the program at once,
// the file as it was and no temporary file left.
TEST_F(FilesTest, a_lock_wait_drops_the_keys_typed_meanwhile_and_ends_at_a_signal) {
  folder.write("key.AB", "old");
  const int held = ::open("key.AB", O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  platform::files_state.lock_patience = std::chrono::milliseconds{30};
  for (const platform::KeyCode key :
       {platform::KeyCode{'y'}, platform::key_enter, platform::key_enter, platform::key_f1}) {
    backend.queue_wait_input(platform::Input::of_key(key));
  }
  EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::locked);
  EXPECT_EQ(backend.pending_wait_inputs(), 0U);
  EXPECT_TRUE(platform::pc.keys.empty());

  platform::files_state.lock_patience = std::chrono::seconds{60};
  backend.queue_wait_input(platform::Input::closed(143));
  EXPECT_THROW(platform::replace_file("key.AB", "new"), platform::ProgramExit);
  EXPECT_EQ(folder.read("key.AB"), "old");
  EXPECT_TRUE(temporaries_in(".").empty());
  ::close(held);
}

TEST_F(FilesTest, a_symbolic_link_is_followed_and_stays_a_link) {
  std::filesystem::create_directory("shared");
  folder.write("shared/key.AB", "old");
  std::filesystem::create_directory("keys");
  std::filesystem::create_symlink("../shared/key.AB", "keys/key.AB");
  std::filesystem::create_symlink("key.AB", "keys/key.CD");  // a chain of two
  ASSERT_EQ(platform::replace_file("keys/key.CD", "new"), platform::ReplaceResult::replaced);
  EXPECT_TRUE(S_ISLNK(info_of("keys/key.AB").st_mode));
  EXPECT_TRUE(S_ISLNK(info_of("keys/key.CD").st_mode));
  EXPECT_EQ(folder.read("shared/key.AB"), "new");
  EXPECT_TRUE(temporaries_in("keys").empty());
  EXPECT_TRUE(temporaries_in("shared").empty());

  std::filesystem::create_symlink("loop.B", "loop.A");
  std::filesystem::create_symlink("loop.A", "loop.B");
  EXPECT_EQ(platform::replace_file("loop.A", "new"), platform::ReplaceResult::cannot_create);
}

// Whatever link is planted at a data file's name, no save leaves the current
// folder; links that stay in it are followed as before.
TEST_F(FilesTest, links_out_of_the_current_folder_are_refused) {
  const std::filesystem::path& outside = folder.outside();
  folder.write("../" + outside.filename().string() + "/key.AB", "theirs");
  folder.write("inside.AB", "ours");
  std::filesystem::create_symlink(outside / "key.AB", "key.AB");
  std::filesystem::create_symlink("../" + outside.filename().string() + "/new.AB", "new.AB");
  std::filesystem::create_symlink("..", "up.AB");
  std::filesystem::create_symlink("inside.AB", "link.AB");
  const struct {
    const char* name;
    bool stays;
  } cases[] = {{"key.AB", false},   {"new.AB", false}, {"up.AB", false},
               {"inside.AB", true}, {"link.AB", true}, {"missing.AB", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::stays_in_current_folder(c.name), c.stays) << c.name;
  }
  EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::cannot_create);
  EXPECT_EQ(platform::replace_file("new.AB", "new"), platform::ReplaceResult::cannot_create);
  EXPECT_EQ(folder.read("../" + outside.filename().string() + "/key.AB"), "theirs");
  EXPECT_FALSE(std::filesystem::exists(outside / "new.AB"));
  EXPECT_EQ(platform::replace_file("link.AB", "new"), platform::ReplaceResult::replaced);
  EXPECT_EQ(folder.read("inside.AB"), "new");
}

TEST_F(FilesTest, a_hard_linked_file_is_written_in_place_for_every_name) {
  folder.write("key.AB", "old contents, longer than the new");
  ASSERT_EQ(::link("key.AB", "other.AB"), 0);
  const ino_t inode = info_of("key.AB").st_ino;
  ASSERT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::replaced);
  EXPECT_EQ(info_of("key.AB").st_ino, inode);
  EXPECT_EQ(folder.read("other.AB"), "new");
  EXPECT_TRUE(temporaries_in(".").empty());
}

// Opens as usual and fails the creation of a file (the save's copy) with `error`.
template <int error>
int creation_fails(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) == 0) return ::open(path, flags, mode);
  errno = error;
  return -1;
}

template <int error>
int rename_fails(const char*, const char*) {
  errno = error;
  return -1;
}

// A write, an fsync (of the file or its folder) or a truncation that fails with `error`.
template <int error>
ssize_t write_fails(int, const void*, size_t) {
  errno = error;
  return -1;
}
template <int error>
int sync_fails(int) {
  errno = error;
  return -1;
}
template <int error>
int truncation_fails(int, off_t) {
  errno = error;
  return -1;
}

// A folder that refuses this saver a new file, or the rename over the file (a
// sticky one), still lets it write the file in place, which needs no more than
// the file's own write permission. A folder out of space keeps the file as it
// was, for written in place it would be torn; a new file has no place to be
// written in.
TEST_F(FilesTest, a_folder_that_refuses_the_copy_or_its_rename_has_the_file_written_in_place) {
  using platform::ReplaceResult;
  struct Case {
    const char* name;
    void (*inject)(platform::FileCalls&);
    bool exists;
    ReplaceResult result;
  };
  const Case cases[] = {
      {"the copy refused", [](platform::FileCalls& calls) { calls.open = creation_fails<EACCES>; },
       true, ReplaceResult::replaced},
      {"the copy not permitted",
       [](platform::FileCalls& calls) { calls.open = creation_fails<EPERM>; }, true,
       ReplaceResult::replaced},
      {"no space for the copy",
       [](platform::FileCalls& calls) { calls.open = creation_fails<ENOSPC>; }, true,
       ReplaceResult::cannot_create},
      {"a new file refused",
       [](platform::FileCalls& calls) { calls.open = creation_fails<EACCES>; }, false,
       ReplaceResult::cannot_create},
      {"the rename not permitted",
       [](platform::FileCalls& calls) { calls.rename = rename_fails<EPERM>; }, true,
       ReplaceResult::replaced},
      {"the rename refused",
       [](platform::FileCalls& calls) { calls.rename = rename_fails<EACCES>; }, true,
       ReplaceResult::replaced},
      {"a new file's rename not permitted",
       [](platform::FileCalls& calls) { calls.rename = rename_fails<EPERM>; }, false,
       ReplaceResult::write_failed},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("key.AB");
    if (c.exists) folder.write("key.AB", "old");
    const ino_t inode = c.exists ? info_of("key.AB").st_ino : 0;
    platform::reset_files();
    c.inject(platform::files_state.calls);
    EXPECT_EQ(platform::replace_file("key.AB", "new"), c.result) << c.name;
    const bool saved = c.result == ReplaceResult::replaced;
    if (c.exists) {
      EXPECT_EQ(folder.read("key.AB"), saved ? "new" : "old") << c.name;
      EXPECT_EQ(info_of("key.AB").st_ino, inode) << c.name;
      EXPECT_EQ(info_of("key.AB").st_nlink, 1u) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists("key.AB")) << c.name;
    }
    EXPECT_TRUE(temporaries_in(".").empty()) << c.name;
  }
}

// Opens as usual and fails the open of the file for writing in place with `error`.
template <int error>
int writing_open_fails(const char* path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) != O_WRONLY || (flags & O_CREAT) != 0) return ::open(path, flags, mode);
  errno = error;
  return -1;
}

// A save tells the step that failed and the errno of its call, so that the
// operator hears of a permission denied (and for whom), a full disk, a
// read-only file system; a save that did not fail names no step.
// What the operator reads below a failed save's message: each cause in its
// own words, the account for a permission, the holder for a lock.
TEST(FailedSaveWords, each_cause_has_its_own_words) {
  using platform::ReplaceResult;
  using platform::SaveStep;
  platform::LockHolder holder;
  holder.path = "keys/.key.DM.lock";
  holder.host = "ws2";
  holder.uid = 4201;
  holder.pid = 77;
  platform::LockHolder planted;
  planted.object = platform::LockObject::folder;
  planted.path = "keys/.key.DM.lock";
  struct Case {
    ReplaceResult result;
    SaveStep step;
    int error;
    uid_t saver;
    const platform::LockHolder* holder;
    std::string words;
  };
  const Case cases[] = {
      {ReplaceResult::cannot_create, SaveStep::create_copy, EACCES, 4202, nullptr,
       "permission denied for uid 4202"},
      {ReplaceResult::write_failed, SaveStep::write, ENOSPC, 0, nullptr, "the disk is full"},
      {ReplaceResult::write_failed, SaveStep::write, EDQUOT, 0, nullptr,
       "the disk quota is used up"},
      {ReplaceResult::read_only, SaveStep::access, EROFS, 0, nullptr,
       "the file system is read-only"},
      {ReplaceResult::read_only, SaveStep::access, 0, 0, nullptr, "the file is read-only"},
      {ReplaceResult::cannot_create, SaveStep::find_file, 0, 0, nullptr,
       "a symbolic link out of the office folder"},
      {ReplaceResult::locked, SaveStep::lock, 0, 0, &holder,
       "locked by uid 4201 on ws2, pid 77; once gone, remove keys/.key.DM.lock"},
      {ReplaceResult::given_up, SaveStep::lock, 0, 0, &holder,
       "given up: locked by uid 4201 on ws2, pid 77; once gone, remove keys/.key.DM.lock"},
      {ReplaceResult::locked, SaveStep::lock, 0, 0, &planted,
       "keys/.key.DM.lock is a folder, no lock: remove it by hand"},
  };
  for (const Case& c : cases) {
    platform::ReplaceCause cause;
    cause.step = c.step;
    cause.error = c.error;
    cause.saver = c.saver;
    if (c.holder != nullptr) cause.holder = *c.holder;
    EXPECT_EQ(platform::replace_cause_words(c.result, cause), c.words);
  }
}

TEST_F(FilesTest, a_failed_save_tells_its_step_and_errno) {
  using platform::ReplaceResult;
  using platform::SaveStep;
  struct Case {
    const char* name;
    std::function<void(platform::FileCalls&)> prepare;  // the office and the failure
    ReplaceResult result;
    SaveStep step;
    int error;
  };
  // In the current folder, the case's office.
  const auto old_file = [] { std::ofstream("key.AB") << "old"; };
  const auto linked_file = [] {
    std::ofstream("key.AB") << "old";
    ASSERT_EQ(::link("key.AB", "other.AB"), 0);
  };
  const Case cases[] = {
      {"saved", [&](platform::FileCalls&) { old_file(); }, ReplaceResult::replaced, SaveStep::none,
       0},
      {"no space for the copy",
       [&](platform::FileCalls& calls) {
         old_file();
         calls.open = creation_fails<ENOSPC>;
       },
       ReplaceResult::cannot_create, SaveStep::create_copy, ENOSPC},
      {"a new file on a read-only file system",
       [](platform::FileCalls& calls) { calls.open = creation_fails<EROFS>; },
       ReplaceResult::cannot_create, SaveStep::create_copy, EROFS},
      {"a new file refused",
       [](platform::FileCalls& calls) { calls.open = creation_fails<EACCES>; },
       ReplaceResult::cannot_create, SaveStep::create_copy, EACCES},
      {"the quota spent writing the copy",
       [&](platform::FileCalls& calls) {
         old_file();
         calls.write = write_fails<EDQUOT>;
       },
       ReplaceResult::write_failed, SaveStep::write, EDQUOT},
      {"the copy's flush",
       [&](platform::FileCalls& calls) {
         old_file();
         calls.fsync = sync_fails<EIO>;
       },
       ReplaceResult::write_failed, SaveStep::flush, EIO},
      {"the copy's close",
       [&](platform::FileCalls& calls) {
         old_file();
         calls.close = [](int fd) {
           ::close(fd);
           errno = ENOSPC;
           return -1;
         };
       },
       ReplaceResult::write_failed, SaveStep::close, ENOSPC},
      {"the rename",
       [&](platform::FileCalls& calls) {
         old_file();
         calls.rename = rename_fails<EXDEV>;
       },
       ReplaceResult::write_failed, SaveStep::rename, EXDEV},
      {"the folder's sync",
       [&](platform::FileCalls& calls) {
         old_file();
         calls.fsync_folder = sync_fails<EIO>;
       },
       ReplaceResult::write_failed, SaveStep::sync_folder, EIO},
      {"in place: the open for writing",
       [&](platform::FileCalls& calls) {
         linked_file();
         calls.open = writing_open_fails<EACCES>;
       },
       ReplaceResult::cannot_create, SaveStep::open_for_writing, EACCES},
      {"in place: no space",
       [&](platform::FileCalls& calls) {
         linked_file();
         calls.write = write_fails<ENOSPC>;
       },
       ReplaceResult::write_failed, SaveStep::write, ENOSPC},
      {"in place: the truncation",
       [&](platform::FileCalls& calls) {
         linked_file();
         calls.ftruncate = truncation_fails<EIO>;
       },
       ReplaceResult::write_failed, SaveStep::truncate, EIO},
      {"a file without write bits",
       [&](platform::FileCalls&) {
         old_file();
         ASSERT_EQ(::chmod("key.AB", 0444), 0);
       },
       ReplaceResult::read_only, SaveStep::access, 0},
      {"a FIFO", [](platform::FileCalls&) { ASSERT_EQ(::mkfifo("key.AB", 0600), 0); },
       ReplaceResult::cannot_create, SaveStep::not_regular, 0},
      {"a loop of links",
       [](platform::FileCalls&) {
         std::filesystem::create_symlink("key.CD", "key.AB");
         std::filesystem::create_symlink("key.AB", "key.CD");
       },
       ReplaceResult::cannot_create, SaveStep::find_file, ELOOP},
      {"a link out of the office folder",
       [](platform::FileCalls&) { std::filesystem::create_symlink("../key.AB", "key.AB"); },
       ReplaceResult::cannot_create, SaveStep::find_file, 0},
  };
  int number = 0;
  for (const Case& c : cases) {
    // Each in an office of its own.
    const std::string office = "office-" + std::to_string(++number);
    std::filesystem::create_directory(office);
    ASSERT_EQ(::chdir(office.c_str()), 0);
    platform::reset_files();
    c.prepare(platform::files_state.calls);
    platform::ReplaceCause cause;
    cause.error = -1;
    EXPECT_EQ(platform::replace_file("key.AB", "new", 0666, &cause), c.result) << c.name;
    EXPECT_EQ(cause.step, c.step) << c.name;
    EXPECT_EQ(cause.error, c.error) << c.name << ": " << std::strerror(cause.error);
    EXPECT_EQ(cause.saver, ::geteuid()) << c.name;
    EXPECT_FALSE(cause.holder.has_value()) << c.name;
    ASSERT_EQ(::chdir(".."), 0);
  }

  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another account";
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  std::filesystem::create_directory("roots");
  const int status = in_child([] {
    if (!become(nobody, nogroup, {nogroup})) return cannot_switch_user;
    platform::reset_files();
    platform::ReplaceCause cause;
    const auto result = platform::replace_file("roots/key.AB", "new", 0666, &cause);
    return result == ReplaceResult::cannot_create && cause.step == SaveStep::create_copy &&
                   cause.error == EACCES && cause.saver == nobody
               ? 0
               : 1;
  });
  if (status == cannot_switch_user) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(status, 0) << "a new file in root's folder, saved by nobody";
}

TEST_F(FilesTest, files_that_are_not_regular_are_never_saved) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::filesystem::create_directory("folder");
  for (const char* name : {"fifo", "folder"}) {
    EXPECT_EQ(platform::replace_file(name, "new"), platform::ReplaceResult::cannot_create) << name;
  }
  EXPECT_TRUE(temporaries_in(".").empty());
}

TEST_F(FilesTest, a_new_file_gets_the_mode_asked_for) {
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(platform::replace_file("col-parm.ABC", "x", 0600), platform::ReplaceResult::replaced);
  EXPECT_EQ(platform::replace_file("key.AB", "x"), platform::ReplaceResult::replaced);
  ::umask(old_mask);
  EXPECT_EQ(info_of("col-parm.ABC").st_mode & 07777, 0600u);
  EXPECT_EQ(info_of("key.AB").st_mode & 07777, 0644u);
}

// Every failing step of a save in place is reported, never taken for done.
TEST_F(FilesTest, a_failed_save_in_place_is_reported) {
  struct Case {
    const char* name;
    void (*inject)(platform::FileCalls&);
  };
  const Case cases[] = {
      {"open",
       [](platform::FileCalls& calls) {
         calls.open = [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         };
       }},
      {"write",
       [](platform::FileCalls& calls) {
         calls.write = [](int, const void*, size_t) -> ssize_t {
           errno = ENOSPC;
           return -1;
         };
       }},
      {"truncate",
       [](platform::FileCalls& calls) {
         calls.ftruncate = [](int, off_t) {
           errno = EIO;
           return -1;
         };
       }},
      {"fsync",
       [](platform::FileCalls& calls) {
         calls.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       }},
      {"close",
       [](platform::FileCalls& calls) {
         calls.close = [](int fd) {
           ::close(fd);
           errno = EIO;
           return -1;
         };
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("other.AB");
    folder.write("key.AB", "old");
    ASSERT_EQ(::link("key.AB", "other.AB"), 0);
    platform::reset_files();
    c.inject(platform::files_state.calls);
    EXPECT_NE(platform::replace_file("key.AB", "new"), platform::ReplaceResult::replaced) << c.name;
  }
}

// Opens files as usual and fails the open of a folder with `error`.
template <int error>
int folder_open_fails(const char* path, int flags, mode_t mode) {
  if ((flags & O_DIRECTORY) == 0) return ::open(path, flags, mode);
  errno = error;
  return -1;
}

// The rename is undone: a save reported failed leaves the old file. A folder
// the saver may not read cannot be synced, and the save stands.
TEST_F(FilesTest, a_failed_sync_of_the_folder_is_reported_and_puts_the_old_file_back) {
  struct Case {
    const char* name;
    void (*inject)(platform::FileCalls&);
    bool saved;
  };
  const Case cases[] = {
      {"fsync of the folder",
       [](platform::FileCalls& calls) {
         calls.fsync_folder = [](int) {
           errno = EIO;
           return -1;
         };
       },
       false},
      {"the folder does not open",
       [](platform::FileCalls& calls) { calls.open = folder_open_fails<EIO>; }, false},
      {"the folder may not be read",
       [](platform::FileCalls& calls) { calls.open = folder_open_fails<EACCES>; }, true},
  };
  for (const Case& c : cases) {
    folder.write("key.AB", "old");
    const ino_t inode = info_of("key.AB").st_ino;
    platform::reset_files();
    c.inject(platform::files_state.calls);
    const auto result = platform::replace_file("key.AB", "new");
    EXPECT_EQ(result,
              c.saved ? platform::ReplaceResult::replaced : platform::ReplaceResult::write_failed)
        << c.name;
    EXPECT_EQ(folder.read("key.AB"), c.saved ? "new" : "old") << c.name;
    if (!c.saved) {
      EXPECT_EQ(info_of("key.AB").st_ino, inode) << c.name;
    }
    EXPECT_EQ(info_of("key.AB").st_nlink, 1u) << c.name;
    EXPECT_TRUE(temporaries_in(".").empty()) << c.name;
  }
}

TEST_F(FilesTest, a_new_file_whose_folder_sync_fails_is_not_left_behind) {
  platform::files_state.calls.fsync_folder = [](int) {
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(platform::replace_file("col-parm.NEW", "new", 0600),
            platform::ReplaceResult::write_failed);
  EXPECT_FALSE(std::filesystem::exists("col-parm.NEW"));
  EXPECT_TRUE(temporaries_in(".").empty());
}

// A save killed before it dropped its second name of the old file leaves a
// link (and its lock file) that the next save removes before it decides how to write.
TEST_F(FilesTest, a_second_name_left_by_a_crashed_save_does_not_make_the_next_save_in_place) {
  folder.write("key.AB", "old");
  const ino_t inode = info_of("key.AB").st_ino;
  ASSERT_EQ(::link("key.AB", ".key.AB.x1Y2z3.new"), 0);
  std::filesystem::create_symlink(ended_holder_text(), ".key.AB.lock");
  EXPECT_EQ(platform::replace_file("key.AB", "new"), platform::ReplaceResult::replaced);
  EXPECT_NE(info_of("key.AB").st_ino, inode);
  EXPECT_TRUE(temporaries_in(".").empty());
}

TEST_F(FilesTest, a_file_size_limit_fails_the_write_instead_of_ending_the_program) {
  folder.write("key.AB", "old");
  const int status = in_child([] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const auto result = platform::replace_file("key.AB", std::string(1000, 'x'));
    return result == platform::ReplaceResult::write_failed ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(folder.read("key.AB"), "old");
  EXPECT_TRUE(temporaries_in(".").empty());
}

// Who may use the file stays as it was: the copy takes the old file's owner,
// group and mode where the saver may set them, and the file is written in place
// where not.
TEST_F(FilesTest, owner_group_and_mode_are_kept_by_an_ordinary_saver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of several users";
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t folder_mode;
    bool atomic;  // renamed over (a new inode) rather than written in place
  };
  const Case cases[] = {
      {"own file, own group", nobody, nogroup, 0640, 0777, true},
      {"own file shared with a group of the saver", nobody, shared_group, 0664, 0777, true},
      {"own file of a group the saver is not in", nobody, other_group, 0664, 0777, false},
      {"file of another user", 0, shared_group, 0666, 0777, false},
      {"file of another user in a sticky folder", 0, 0, 0666, 01777, false},
      {"own file in a folder the saver may not write", nobody, nogroup, 0644, 0755, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("keys");
    std::filesystem::create_directory("keys");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod("keys", c.folder_mode), 0);
    folder.write("keys/key.AB", "old");
    ASSERT_EQ(::chown("keys/key.AB", c.owner, c.group), 0);
    ASSERT_EQ(::chmod("keys/key.AB", c.mode), 0);
    const ino_t inode = info_of("keys/key.AB").st_ino;
    const int status = in_child([] {
      if (!become(nobody, nogroup, {nogroup, shared_group})) return cannot_switch_user;
      return platform::replace_file("keys/key.AB", "new") == platform::ReplaceResult::replaced ? 0
                                                                                               : 1;
    });
    if (status == cannot_switch_user) GTEST_SKIP() << "cannot run as an ordinary user";
    EXPECT_EQ(status, 0) << c.name;
    const struct stat after = info_of("keys/key.AB");
    EXPECT_EQ(folder.read("keys/key.AB"), "new") << c.name;
    EXPECT_EQ(after.st_uid, c.owner) << c.name;
    EXPECT_EQ(after.st_gid, c.group) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_ino != inode, c.atomic) << c.name;
    EXPECT_TRUE(temporaries_in("keys").empty()) << c.name;
  }
}

// Two operators of one group, under umask 022, each creating and saving the
// other's files. In a folder shared by its group (setgid) what they create is
// the group's to read and write (the user file's too, closed to others), and each save is
// atomic: a new inode, the group and the mode kept, the saver the owner.
// Outside one, a file of another operator is written in place and keeps its
// owner, and a new file keeps the umask's mode.
TEST_F(FilesTest, operators_of_a_group_share_a_setgid_folder_and_save_each_other_s_files) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as several operators";
  constexpr uid_t anne = 4242;
  constexpr uid_t bert = 4243;
  constexpr gid_t office_group = 4300;
  using platform::ReplaceResult;
  struct Step {
    uid_t saver;
    const char* file;
    mode_t asked;       // for a new file
    bool lock_as_file;  // the file system has no symbolic links
    mode_t opened_to;   // where not 0: the mode an administrator gives the file first
    ReplaceResult result;
    uid_t owner;  // afterwards
    mode_t mode;
    bool new_inode;
  };
  struct Case {
    const char* name;
    mode_t folder_mode;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"shared by its group",
       02775,
       {
           {anne, "key.AB", 0666, false, 0, ReplaceResult::replaced, anne, 0664, true},
           {bert, "key.AB", 0666, false, 0, ReplaceResult::replaced, bert, 0664, true},
           {anne, "key.AB", 0666, true, 0, ReplaceResult::replaced, anne, 0664, true},
           {bert, "key.CD", 0666, true, 0, ReplaceResult::replaced, bert, 0664, true},
           {anne, "key.CD", 0666, false, 0, ReplaceResult::replaced, anne, 0664, true},
           {anne, "key.CD", 0666, false, 0660, ReplaceResult::replaced, anne, 0660, true},
           {bert, "key.CD", 0666, false, 0, ReplaceResult::replaced, bert, 0660, true},
           {anne, "col-parm.ABC", 0600, false, 0, ReplaceResult::replaced, anne, 0660, true},
           {bert, "col-parm.ABC", 0600, false, 0, ReplaceResult::replaced, bert, 0660, true},
       }},
      {"not shared",
       0775,
       {
           {anne, "key.AB", 0666, true, 0, ReplaceResult::replaced, anne, 0644, true},
           {bert, "key.AB", 0666, false, 0, ReplaceResult::read_only, anne, 0644, false},
           {bert, "key.AB", 0666, false, 0664, ReplaceResult::replaced, anne, 0664, false},
           {anne, "col-parm.ABC", 0600, false, 0, ReplaceResult::replaced, anne, 0600, true},
       }},
  };
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  for (const Case& c : cases) {
    std::filesystem::remove_all("office");
    std::filesystem::create_directory("office");
    ASSERT_EQ(::chown("office", 0, office_group), 0);
    ASSERT_EQ(::chmod("office", c.folder_mode), 0);
    int number = 0;
    for (const Step& step : c.steps) {
      const std::string name = std::string(c.name) + ", step " + std::to_string(++number);
      const std::string path = std::string("office/") + step.file;
      if (step.opened_to != 0) {
        ASSERT_EQ(::chmod(path.c_str(), step.opened_to), 0) << name;
      }
      const ino_t inode = std::filesystem::exists(path) ? info_of(path).st_ino : 0;
      static Step current;
      current = step;
      // Exits 2 where the lock file, made as a file, is not the group's in a
      // shared folder, or is in another.
      const int status = in_child([&] {
        if (!become(step.saver, office_group, {office_group})) return cannot_switch_user;
        ::umask(022);
        if (current.lock_as_file) {
          platform::files_state.calls.symlink = [](const char*, const char*) {
            errno = EPERM;
            return -1;
          };
          platform::files_state.calls.fsync = [](int fd) {
            struct stat lock {};
            const mode_t wanted =
                ::stat("office", &lock) == 0 && (lock.st_mode & S_ISGID) != 0 ? 0664 : 0644;
            if (::stat(("office/." + std::string(current.file) + ".lock").c_str(), &lock) != 0 ||
                (lock.st_mode & 07777) != wanted) {
              ::_exit(2);
            }
            return ::fsync(fd);
          };
        }
        return platform::replace_file(path, "by " + std::to_string(step.saver), step.asked) ==
                       step.result
                   ? 0
                   : 1;
      });
      if (status == cannot_switch_user) GTEST_SKIP() << "cannot run as another operator";
      EXPECT_EQ(status, 0) << name;
      const struct stat after = info_of(path);
      EXPECT_EQ(after.st_uid, step.owner) << name;
      EXPECT_EQ(after.st_gid, office_group) << name;
      EXPECT_EQ(after.st_mode & 07777, step.mode) << name;
      EXPECT_EQ(after.st_ino != inode, step.new_inode) << name;
      EXPECT_TRUE(temporaries_in("office").empty()) << name;
      EXPECT_FALSE(std::filesystem::exists(
          std::filesystem::symlink_status("office/." + std::string(step.file) + ".lock")))
          << name;
    }
  }
}

}  // namespace
