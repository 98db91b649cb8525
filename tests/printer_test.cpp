// The printer's stand-ins: which one each VEK_PRINTER form chooses, and what
// a device, a file and a spooler command answer and receive.
#include "platform/printer/printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"
#include "platform/pc/system_log.h"
#include "tests/support.h"

namespace {

using platform::PrinterChoice;
using Kind = PrinterChoice::Kind;
using Encoding = PrinterChoice::Encoding;
using test_support::ScratchFolder;

constexpr std::chrono::milliseconds short_timeout{50};

// The programs ignore SIGPIPE, so that a printer or spooler that goes away
// gives EPIPE; the tests of those ports do the same.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

std::vector<std::string> logged;

void keep_record(platform::LogLevel, std::string_view text) {
  logged.emplace_back(text);
}

// The records a failing spooler writes go to `logged`, not to the machine's
// system log, while it lives.
class RecordsKept {
 public:
  RecordsKept() {
    logged.clear();
    platform::system_log_state.write = keep_record;
  }
  ~RecordsKept() { platform::reset_system_log(); }
  RecordsKept(const RecordsKept&) = delete;
  RecordsKept& operator=(const RecordsKept&) = delete;
};

// A scratch folder with a fake "lp" in bin/, an empty folder nolp/, a regular
// file and a FIFO.
class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("bin/lp", "#!/bin/sh\n");
    chmod((folder.path() / "bin/lp").c_str(), 0755);
    folder.write("nolp/readme", "");
    folder.write("report.txt", "earlier report\n");
    mkfifo((folder.path() / "fifo").c_str(), 0600);
  }
  std::string in_folder(const char* name) const { return (folder.path() / name).string(); }

  ScratchFolder folder;
};

TEST_F(ChoiceTest, each_setting_form_chooses_its_stand_in) {
  const std::string with_lp = in_folder("nolp") + ":" + in_folder("bin");
  const std::string without_lp = in_folder("nolp");
  struct Case {
    std::optional<std::string> setting;
    std::string search_path;
    std::string default_device;
    PrinterChoice expected;
  };
  const Case cases[] = {
      {"|lp -d office", without_lp, "/dev/null", {Kind::spooler, "lp -d office"}},
      {"text|lp -d office", with_lp, "/dev/null", {Kind::spooler, "lp -d office", Encoding::text}},
      {"raw|lp", with_lp, "/dev/null", {Kind::spooler, "lp"}},
      {"|text|lp", with_lp, "/dev/null", {Kind::spooler, "text|lp"}},
      {"|  ", with_lp, "/dev/null", {Kind::none, ""}},
      {"text|", with_lp, "/dev/null", {Kind::none, ""}},
      {"text", with_lp, "/dev/null", {Kind::file, "text"}},
      {"/dev/null", with_lp, "/dev/null", {Kind::device, "/dev/null"}},
      {in_folder("fifo"), with_lp, "/dev/null", {Kind::device, in_folder("fifo")}},
      {in_folder("report.txt"), with_lp, "/dev/null", {Kind::file, in_folder("report.txt")}},
      {in_folder("new.txt"), with_lp, "/dev/null", {Kind::file, in_folder("new.txt")}},
      {std::nullopt, with_lp, "/dev/null", {Kind::spooler, "lp", Encoding::as_queue_takes}},
      {"", with_lp, "/dev/null", {Kind::spooler, "lp", Encoding::as_queue_takes}},
      {std::nullopt, without_lp, "/dev/null", {Kind::device, "/dev/null"}},
      {std::nullopt, without_lp, in_folder("missing"), {Kind::none, ""}},
      // A file standing where the device should be is no printer.
      {std::nullopt, without_lp, in_folder("report.txt"), {Kind::none, ""}},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> setting =
        c.setting ? std::optional<std::string_view>(*c.setting) : std::nullopt;
    EXPECT_EQ(platform::choose_printer(setting, c.search_path, c.default_device), c.expected)
        << (c.setting ? *c.setting : "unset") << " with PATH " << c.search_path;
  }
}

TEST(PrinterStatus, the_kernel_status_register_reads_as_the_bios_status_byte) {
  const std::pair<int, std::uint8_t> cases[] = {
      {LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP, platform::printer_ready},
      {LP_PACK | LP_PSELECD | LP_PERRORP, platform::printer_selected},  // busy
      {LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD | LP_PERRORP,
       platform::printer_ready | platform::printer_out_of_paper},
      {LP_PBUSY | LP_PACK | LP_PSELECD, platform::printer_ready | platform::printer_io_error},
      {LP_PBUSY | LP_PACK | LP_PERRORP, platform::printer_not_busy},  // off line
      {LP_PBUSY | LP_PSELECD | LP_PERRORP, platform::printer_ready | platform::printer_acknowledge},
      {0, platform::printer_io_error | platform::printer_acknowledge},
  };
  for (const auto& [lp_status, expected] : cases) {
    EXPECT_EQ(platform::pc_status_from_lp_status(lp_status), expected) << lp_status;
  }
}

TEST(FilePrinter, every_job_is_appended_and_a_file_that_does_not_open_is_not_ready) {
  const ScratchFolder folder;
  folder.write("report.txt", "old\n");
  platform::FilePrinter printer((folder.path() / "report.txt").string());
  for (const char* job : {"one", "two"}) {
    printer.begin_job();
    ASSERT_EQ(printer.status(), platform::printer_ready);
    const platform::PrinterSent sent = printer.send(job);
    ASSERT_EQ(sent.status, platform::printer_ready);
    ASSERT_EQ(sent.taken, 3U);
    EXPECT_EQ(printer.end_job(), platform::printer_ready);
  }
  EXPECT_EQ(folder.read("report.txt"), "old\nonetwo");

  platform::FilePrinter nowhere((folder.path() / "no/such/folder/report.txt").string());
  nowhere.begin_job();
  EXPECT_EQ(nowhere.status(), platform::printer_io_error);
  EXPECT_EQ(nowhere.send("x").status, platform::printer_io_error);
  EXPECT_EQ(nowhere.send("x").taken, 0U);
}

// Sends bytes as one job and returns what ending it answers.
std::uint8_t print_job(platform::PrinterPort& printer, std::string_view bytes) {
  printer.begin_job();
  const platform::PrinterSent sent = printer.send(bytes);
  EXPECT_EQ(sent.status, platform::printer_ready);
  EXPECT_EQ(sent.taken, bytes.size());
  return printer.end_job();
}

TEST(SpoolerPrinter, the_whole_job_reaches_the_command_when_the_job_ends) {
  const ScratchFolder folder;
  platform::SpoolerPrinter printer("cat > job.prn; echo queued; echo noise >&2",
                                   std::chrono::seconds{10});
  const std::string job("\r\nReport\0\xff\f", 11);
  printer.begin_job();
  printer.send(job.substr(0, 4));
  printer.send(job.substr(4));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "job.prn"));
  EXPECT_EQ(printer.end_job(), platform::printer_ready);
  EXPECT_EQ(folder.read("job.prn"), job);

  // The next job is a job of its own.
  EXPECT_EQ(print_job(printer, "second"), platform::printer_ready);
  EXPECT_EQ(folder.read("job.prn"), "second");
}

TEST(SpoolerPrinter, a_job_stopped_before_its_first_byte_runs_no_command) {
  const ScratchFolder folder;
  platform::SpoolerPrinter printer("touch ran", std::chrono::seconds{10});
  EXPECT_EQ(print_job(printer, ""), platform::printer_ready);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "ran"));
}

TEST(SpoolerPrinter, a_command_that_fails_has_not_taken_the_job_and_may_be_retried) {
  const SigpipeIgnored sigpipe_ignored;
  const RecordsKept records_kept;
  const ScratchFolder folder;
  const std::string big_job(1 << 20, 'x');
  const std::pair<const char*, std::string> cases[] = {
      {"exit 3", "small"},
      {"no-such-spooler-command", "small"},
      {"head -c 1 >/dev/null", big_job},                  // closes its input early
      {"head -c 10 >/dev/null", std::string(3409, 'x')},  // reads part of a small job
      {"true", "small"},                                  // reads none of it
      {"exec 0<&-; sleep 5", big_job},
      {"cat >/dev/null; sleep 5", "small"},  // outlasts the time-out
  };
  for (const auto& [command, job] : cases) {
    platform::SpoolerPrinter printer(command, std::chrono::milliseconds{500});
    EXPECT_NE(print_job(printer, job) & platform::printer_io_error, 0) << command;
  }

  // Retrying hands the same job over again.
  folder.write("fail-once", "");
  platform::SpoolerPrinter printer("if [ -e fail-once ]; then rm fail-once; exit 1; fi; cat >got",
                                   std::chrono::seconds{10});
  EXPECT_EQ(print_job(printer, "job"), platform::printer_io_error);
  EXPECT_EQ(printer.end_job(), platform::printer_ready);
  EXPECT_EQ(folder.read("got"), "job");
}

// lpoptions' lists of a default queue's options as CUPS 2.4 writes them.
constexpr const char* raw_queue_options =
    "copies=1 device-uri=socket://127.0.0.1:9100 job-sheets=none,none printer-info=front "
    "printer-location printer-make-and-model='Local Raw Printer' printer-state=3\n";
constexpr const char* pdf_queue_options =
    "copies=1 device-uri=file:///dev/null printer-commands=none printer-info=office "
    "printer-make-and-model='Generic PDF Printer' printer-type=135196\n";

TEST(SpoolerQueue, a_queue_renders_text_unless_cups_made_it_a_raw_printer) {
  const std::pair<const char*, bool> cases[] = {
      {raw_queue_options, false},
      {pdf_queue_options, true},
      {"", false},  // no default queue, no such queue, no spooler
      {"printer-make-and-model=\"HP LaserJet 4\" printer-type=4", true},
      {"printer-make-and-model=Local\\ Raw\\ Printer", false},
      {"printer-make-and-model='Brother\\'s HL' copies=1", true},
      // Only the option itself says: not text that looks like it in another.
      {"printer-info='printer-make-and-model=x' printer-make-and-model='Local Raw Printer'", false},
      {"printer-info='printer-make-and-model=Local Raw Printer' printer-type=4", false},
  };
  for (const auto& [output, text] : cases) {
    EXPECT_EQ(platform::queue_takes_text(output), text) << output;
  }
}

// Writes an executable script into the folder; returns its path.
std::string write_script(const ScratchFolder& folder, const std::string& name,
                         const std::string& body) {
  folder.write(name, "#!/bin/sh\n" + body);
  std::string path = (folder.path() / name).string();
  chmod(path.c_str(), 0755);
  return path;
}

// The same job to a raw queue and to one that renders text, as the spooler
// says, and as the setting forces: the PC's bytes, or the screen's glyphs in
// UTF-8 with the page's carriage returns, line feeds and form feeds kept.
TEST(SpoolerPrinter, a_queue_that_renders_text_gets_the_glyphs_and_a_raw_one_the_pc_s_bytes) {
  const ScratchFolder folder;
  const std::string raw_query =
      write_script(folder, "raw-query", std::string("echo \"") + raw_queue_options + "\"");
  const std::string pdf_query =
      write_script(folder, "pdf-query", std::string("echo \"") + pdf_queue_options + "\"");
  const std::string failing_query = write_script(
      folder, "failing-query", std::string("echo \"") + pdf_queue_options + "\"; exit 1");
  const std::string job = "\r\nCaf\x82 M\x81ller \xC9\xCD\xBB\xB3\x01\r\n\f";
  const std::string glyphs = "\r\nCaf\u00e9 M\u00fcller \u2554\u2550\u2557\u2502\u263a\r\n\f";
  struct Case {
    Encoding encoding;
    std::string query;
    bool text;
  };
  const Case cases[] = {
      {Encoding::as_queue_takes, raw_query, false},
      {Encoding::as_queue_takes, pdf_query, true},
      {Encoding::as_queue_takes, failing_query, false},
      {Encoding::as_queue_takes, (folder.path() / "no-such-query").string(), false},
      {Encoding::pc_bytes, pdf_query, false},
      {Encoding::text, raw_query, true},
  };
  for (const Case& c : cases) {
    platform::SpoolerPrinter printer("cat >got", std::chrono::seconds{10}, c.encoding, c.query);
    EXPECT_EQ(print_job(printer, job), platform::printer_ready) << c.query;
    EXPECT_EQ(printer.takes_text(), c.text) << c.query;
    EXPECT_EQ(folder.read("got"), c.text ? glyphs : job) << c.query;
  }
}

// The operator sees why in the spooler's own words: the first line of its
// error output, in code page 437 with control characters escaped, or what
// became of the command where it said nothing. The system log has all of it.
TEST(SpoolerPrinter, a_failing_command_s_first_line_of_errors_is_the_refusal_and_all_is_logged) {
  const ScratchFolder folder;
  const RecordsKept records_kept;
  struct Case {
    std::string command;
    std::string refusal;
    std::string logged;  // after the command
  };
  const Case cases[] = {
      {"echo 'lp: Error - The printer or class does not exist.' >&2; exit 1",
       "lp: Error - The printer or class does not exist.",
       "' exited with status 1; it wrote: lp: Error - The printer or class does not "
       "exist.\\x0a"},
      {"printf 'lp: \\303\\251chec \\033[2J\\342\\202\\254 \\377\\r\\nsecond line\\n' >&2; exit 2",
       "lp: \x82"
       "chec \\x1B[2J? \\xFF",
       "' exited with status 2; it wrote: lp: \xc3\xa9"
       "chec \\x1b[2J\xe2\x82\xac \xff\\x0d\\x0a"
       "second line\\x0a"},
      {"exit 3", "spooler command exited with status 3", "' exited with status 3"},
      {"head -c 2 >/dev/null", "spooler command read 2 of 6 bytes", "' read 2 of 6 bytes"},
      {"kill -9 $$", "spooler command was ended by signal 9", "' was ended by signal 9"},
  };
  for (const Case& c : cases) {
    logged.clear();
    platform::SpoolerPrinter printer(c.command, std::chrono::seconds{10});
    EXPECT_EQ(print_job(printer, "report"), platform::printer_io_error) << c.command;
    EXPECT_EQ(printer.refusal(), c.refusal) << c.command;
    ASSERT_EQ(logged.size(), 1U) << c.command;
    EXPECT_EQ(logged[0], platform::system_log_text("the spooler command '" + c.command) + c.logged);
  }
}

// True once the process has ended (gone, or a zombie nobody reaped yet);
// false if it still runs after a generous time.
bool process_ends(pid_t pid) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t state = line.rfind(')');
    if (state != std::string::npos && line.compare(state + 1, 2, " Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  return false;
}

// The process ids a spooler command wrote into the file: itself and its
// background child, once it has started it.
std::vector<pid_t> spooler_processes(const ScratchFolder& folder) {
  std::istringstream text(folder.read("pids"));
  std::vector<pid_t> pids;
  for (pid_t pid; text >> pid;) pids.push_back(pid);
  return pids;
}

constexpr const char* command_with_child = "sleep 1000 & echo $$ $! >pids.new; mv pids.new pids; ";

TEST(SpoolerPrinter, a_job_that_ends_ends_the_command_s_background_children) {
  const ScratchFolder folder;
  platform::SpoolerPrinter printer(std::string(command_with_child) + "cat >got",
                                   std::chrono::seconds{60});
  EXPECT_EQ(print_job(printer, "job"), platform::printer_ready);
  EXPECT_EQ(folder.read("got"), "job");
  const std::vector<pid_t> pids = spooler_processes(folder);
  ASSERT_EQ(pids.size(), 2U);
  EXPECT_TRUE(process_ends(pids[1])) << "the background child outlived the job";
}

// Gives what an operator or a signal brings once the spooler command has
// started its child; until then its waits are waits on the descriptor.
class OnceStarted final : public platform::Backend {
 public:
  OnceStarted(const ScratchFolder& folder, platform::Input input)
      : folder_(folder), input_(std::move(input)) {}
  void present(const platform::VideoMemory&) override {}
  platform::Input next_key(std::optional<std::chrono::milliseconds>) override {
    return platform::Input::closed(3);
  }
  platform::LocalTime local_time() override { return {}; }
  void ring_bell() override {}
  void write_output(std::string_view) override {}
  void pause(std::chrono::milliseconds) override {}
  platform::Input wait_for_descriptor(int fd, short events,
                                      std::chrono::milliseconds timeout) override {
    if (!given_ && spooler_processes(folder_).size() == 2) {
      given_ = true;
      return input_;
    }
    return Backend::wait_for_descriptor(fd, events,
                                        std::min(timeout, std::chrono::milliseconds{10}));
  }

 private:
  const ScratchFolder& folder_;
  platform::Input input_;
  bool given_ = false;
};

// Esc gives the job up at once, left in the keyboard buffer for the report;
// a terminating signal ends the program. Either way the command and its
// child are ended first, long before the spooler's time-out.
TEST(SpoolerPrinter, esc_or_a_signal_during_the_wait_ends_the_command_s_process_group) {
  const struct {
    platform::Input input;
    std::optional<int> exit_status;
  } cases[] = {
      {platform::Input::of_key(platform::key_esc), std::nullopt},
      {platform::Input::closed(143), 143},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    OnceStarted backend(folder, c.input);
    platform::reset_pc(&backend);
    platform::SpoolerPrinter printer(std::string(command_with_child) + "cat >got; sleep 1000",
                                     std::chrono::seconds{600});
    std::optional<int> exit_status;
    try {
      EXPECT_EQ(print_job(printer, "job"), platform::printer_io_error);
      EXPECT_EQ(platform::pc.keys, std::deque<platform::KeyCode>{platform::key_esc});
    } catch (const platform::ProgramExit& exit) {
      exit_status = exit.status;
    }
    platform::reset_pc(nullptr);
    EXPECT_EQ(exit_status, c.exit_status);
    const std::vector<pid_t> pids = spooler_processes(folder);
    ASSERT_EQ(pids.size(), 2U);
    EXPECT_TRUE(process_ends(pids[0])) << "the command outlived its job";
    EXPECT_TRUE(process_ends(pids[1])) << "the background child outlived the job";
  }
}

// A FIFO stands in for a printer: its reader is the printer taking bytes.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (folder.path() / "printer").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  void TearDown() override {
    if (reader >= 0) close(reader);
  }
  void open_reader() { reader = open(path.c_str(), O_RDONLY | O_NONBLOCK); }
  std::string drain() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }

  ScratchFolder folder;
  std::string path;
  int reader = -1;
};

TEST_F(DeviceTest, a_device_nobody_reads_is_not_ready_until_it_opens) {
  platform::DevicePrinter printer(path, short_timeout);
  printer.begin_job();
  EXPECT_EQ(printer.status(), platform::printer_io_error);
  open_reader();
  EXPECT_EQ(printer.status(), platform::printer_ready);
  EXPECT_EQ(printer.send("A").status, platform::printer_ready);
  EXPECT_EQ(drain(), "A");
}

// More than a FIFO holds: the device takes a part of it.
const std::string overfull(1 << 20, 'x');

TEST_F(DeviceTest, a_full_device_answers_the_time_out_and_takes_the_byte_once_it_has_room) {
  open_reader();
  platform::DevicePrinter printer(path, short_timeout);
  printer.begin_job();
  const platform::PrinterSent sent = printer.send(overfull);
  // Not selected: the first byte not taken went nowhere and must be sent again.
  EXPECT_EQ(sent.status, platform::printer_timeout);
  ASSERT_GT(sent.taken, 0U);
  ASSERT_LT(sent.taken, overfull.size());
  EXPECT_EQ(drain(), std::string(sent.taken, 'x'));
  EXPECT_EQ(printer.send("y").status, platform::printer_ready);
  EXPECT_EQ(drain(), "y");
}

// The time-out is for a device that takes nothing: one that goes on taking
// bytes, if slowly, takes them all however long that lasts.
TEST_F(DeviceTest, a_device_that_goes_on_taking_bytes_takes_them_all) {
  open_reader();
  std::string received;
  std::thread printing([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{20};
    while (received.size() < overfull.size() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(short_timeout / 5);
      received += drain();
    }
  });
  platform::DevicePrinter printer(path, short_timeout);
  printer.begin_job();
  const platform::PrinterSent sent = printer.send(overfull);
  printing.join();
  EXPECT_EQ(sent.status, platform::printer_ready);
  EXPECT_EQ(sent.taken, overfull.size());
  EXPECT_EQ(received, overfull);
}

// Esc at a device that takes nothing ends the wait at once, long before its
// time-out: the byte is not taken and the Esc waits for the report.
TEST_F(DeviceTest, esc_while_a_full_device_waits_stops_at_once) {
  open_reader();
  platform::DevicePrinter filler(path, short_timeout);
  filler.begin_job();
  ASSERT_EQ(filler.send(overfull).status, platform::printer_timeout);
  platform::HeadlessBackend backend;
  platform::reset_pc(&backend);
  backend.queue_wait_input(platform::Input::of_key('q'));
  backend.queue_wait_input(platform::Input::of_key(platform::key_esc));
  platform::DevicePrinter printer(path, std::chrono::seconds{600});
  printer.begin_job();
  EXPECT_EQ(printer.send("y").status, platform::printer_timeout);
  EXPECT_EQ(platform::pc.keys, std::deque<platform::KeyCode>{platform::key_esc});
  platform::reset_pc(nullptr);
}

TEST_F(DeviceTest, a_device_that_goes_away_is_an_error) {
  open_reader();
  platform::DevicePrinter printer(path, short_timeout);
  printer.begin_job();
  ASSERT_EQ(printer.send("x").status, platform::printer_ready);
  close(reader);
  reader = -1;
  const SigpipeIgnored sigpipe_ignored;
  EXPECT_EQ(printer.send("y").status, platform::printer_io_error);
  EXPECT_EQ(printer.end_job(), platform::printer_ready);
}

TEST(DevicePrinter, a_device_without_a_printer_status_is_ready) {
  platform::DevicePrinter printer("/dev/null", short_timeout);
  printer.begin_job();
  EXPECT_EQ(printer.status(), platform::printer_ready);
  EXPECT_EQ(printer.send("x").status, platform::printer_ready);
  EXPECT_EQ(printer.end_job(), platform::printer_ready);
}

// The program's own terminal, under its own name or as /dev/tty, is never
// ready: a report written there would run over the screen. Another terminal
// (a serial printer) is written as any device. The child takes a new
// terminal as its controlling one, as a program in a terminal has it.
TEST(DevicePrinter, the_program_s_own_terminal_is_refused) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  platform::DevicePrinter other(terminal, short_timeout);
  other.begin_job();
  EXPECT_EQ(other.status(), platform::printer_ready);
  other.end_job();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int own = open(terminal.c_str(), O_RDWR);
    int refused = 0;
    for (const std::string& name : {terminal, std::string("/dev/tty")}) {
      platform::DevicePrinter printer(name, short_timeout);
      printer.begin_job();
      if (printer.status() == platform::printer_io_error &&
          printer.send("x").status == platform::printer_io_error) {
        ++refused;
      }
    }
    _exit(own >= 0 && refused == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(master);
}

}  // namespace
