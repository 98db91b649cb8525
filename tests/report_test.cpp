// The details report on a scripted printer port: the bytes of both programs'
// reports, and how a printer that is not ready, a job not taken and the Esc
// key stop or retry it.
#include "console/report.h"
#include "console/user_file_description.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "console/command_line.h"
#include "console/console.h"
#include "console/form.h"
#include "console/messages.h"
#include "installer/check.h"
#include "installer/installer.h"
#include "installer/key_file.h"
#include "installer/line_map.h"
#include "platform/pc/pc.h"
#include "platform/printer/printer.h"
#include "platform/printer/printer_ports.h"
#include "tests/support.h"
#include "usersetup/check.h"
#include "usersetup/user_file.h"
#include "usersetup/user_setup.h"

namespace {

using platform::key_esc;
using test_support::HeadlessTest;

constexpr std::uint8_t ready = platform::printer_ready;
constexpr std::uint8_t refused = platform::printer_selected | platform::printer_io_error;

// Answers each status and each byte sent with the next scripted byte, then
// with ready; keeps every byte it was sent, taken or not.
class ScriptedPrinter final : public platform::PrinterPort {
 public:
  void begin_job() override { ++jobs_begun; }
  std::uint8_t status() override { return next(answers); }
  platform::PrinterSent send(std::string_view bytes) override {
    ++sends;
    for (std::size_t taken = 0; taken < bytes.size(); ++taken) {
      sent += bytes[taken];
      const std::uint8_t answer = sent.size() == refused_send ? refused : next(answers);
      if (!platform::byte_taken(answer)) return {taken, answer};
    }
    return {bytes.size(), ready};
  }
  std::uint8_t end_job() override {
    ++jobs_ended;
    return next(end_answers);
  }
  bool takes_text() const override { return text; }
  std::string refusal() const override { return refusal_words; }

  std::deque<std::uint8_t> answers;      // to status calls and bytes sent, in turn
  std::deque<std::uint8_t> end_answers;  // to end_job calls
  std::size_t refused_send = 0;          // the send, counted from 1, refused once
  std::string sent;
  int sends = 0;
  int jobs_begun = 0;
  int jobs_ended = 0;
  bool text = false;          // a printer that renders text
  std::string refusal_words;  // its words on a job it did not take

 private:
  static std::uint8_t next(std::deque<std::uint8_t>& script) {
    if (script.empty()) return ready;
    const std::uint8_t answer = script.front();
    script.pop_front();
    return answer;
  }
};

class ReportTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    printer = ScriptedPrinter{};
    platform::pc.printer = &printer;
    installer::reset_installer();
    backend.set_time({2026, 12, 3, 9, 5, 7, 0, 4});
  }

  bool printer_error_shown() {
    return backend.showed("Printer Error - Hit Any Key To Continue Or Esc to Quit");
  }

  ScriptedPrinter printer;
};

// The header's date and time as the golden files mask it: 24 characters.
std::string masked_report(std::string report) {
  const std::size_t at = report.find(" Details on ");
  if (at != std::string::npos) report.replace(at + 12, 24, "Www Mmm dd hh:mm:ss yyyy");
  return report;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares a report with tests/golden/<name>.prn byte for byte; on a mismatch,
// or without a golden file, writes the actual report to <build>/failed/.
void expect_report(const std::string& report, const std::string& name) {
  const std::filesystem::path golden =
      test_support::source_dir() / "tests/golden" / (name + ".prn");
  const std::filesystem::path failed =
      std::filesystem::path(TEST_BINARY_DIR) / "failed" / (name + ".prn");
  const std::string actual = masked_report(report);
  const std::string expected = read_bytes(golden);
  if (std::filesystem::exists(golden) && actual == expected) return;
  std::filesystem::create_directories(failed.parent_path());
  std::ofstream(failed, std::ios::binary) << actual;
  std::size_t first = 0;
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) {
    ++first;
  }
  ADD_FAILURE() << "report " << name << " differs from " << golden << " from byte " << first
                << "; actual in " << failed;
}

TEST_F(ReportTest, the_installer_report_of_the_sample_office_is_byte_for_byte_the_golden_one) {
  const test_support::ScratchFolder office;
  std::filesystem::copy(test_support::source_dir() / "demo", office.path(),
                        std::filesystem::copy_options::recursive);
  ASSERT_TRUE(installer::load_key_file("DM"));
  ASSERT_TRUE(console::print_details());
  expect_report(printer.sent, "installer_report");
  EXPECT_EQ(printer.sent.substr(0, 51), "\r\nInstallation Details on Thu Dec 03 09:05:07 2026\n");
  // The header, a block per screen and the trailer: a system call or two
  // each, where a call per byte made thousands.
  EXPECT_EQ(printer.sends, 10);
}

TEST_F(ReportTest, the_user_setup_report_of_the_sample_user_is_byte_for_byte_the_golden_one) {
  const test_support::ScratchFolder office;
  std::filesystem::copy(test_support::source_dir() / "demo/col-parm.DEM", office.path());
  usersetup::reset_user_setup();
  usersetup::user_setup_state.user_code = "DEM";
  ASSERT_TRUE(usersetup::load_user_file());
  console::set_value(console::user_file_lines::password, "Secret7");
  ASSERT_TRUE(console::print_details());
  expect_report(printer.sent, "user_setup_report");
  EXPECT_EQ(printer.sent.find("Secret7"), std::string::npos);
}

// One character sent through the port's answers, with the keys the operator
// presses at error messages and the keys typed before.
struct PrintCase {
  const char* name;
  std::vector<std::uint8_t> answers;
  std::vector<platform::KeyCode> keys_at_errors;
  std::vector<platform::KeyCode> typed_ahead;
  bool printed;  // print_text's result
  const char* sent;
  bool error_shown;
};

const PrintCase print_cases[] = {
    {"ready_printer", {}, {}, {}, true, "ab", false},
    {"out_of_paper_retried_after_a_key",
     {platform::printer_out_of_paper | platform::printer_selected},
     {'x'},
     {},
     true,
     "ab",
     true},
    {"not_selected_retried", {0}, {' '}, {}, true, "ab", true},
    {"time_out_before_writing_retried",
     {platform::printer_selected | platform::printer_timeout},
     {' '},
     {},
     true,
     "ab",
     true},
    {"esc_at_the_error_stops_before_any_byte",
     {platform::printer_io_error},
     {key_esc},
     {},
     false,
     "",
     true},
    {"refused_byte_sent_again", {ready, refused}, {' '}, {}, true, "aab", true},
    // Esc at the error stops at once: the byte is not tried again, which
    // could mean one more wait for a printer that takes nothing.
    {"esc_at_a_refused_byte_stops_at_once", {ready, refused}, {key_esc}, {}, false, "a", true},
    {"time_out_after_a_write_counts_as_taken",
     {ready, platform::printer_selected | platform::printer_timeout},
     {},
     {},
     true,
     "ab",
     false},
    {"key_typed_while_printing_is_dropped", {}, {}, {'q'}, true, "ab", false},
    {"esc_typed_while_printing_stops", {}, {}, {key_esc}, false, "", false},
};

class PrintPathTest : public ReportTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintPathTest, sends_retries_or_stops) {
  const PrintCase& c = GetParam();
  printer.answers.assign(c.answers.begin(), c.answers.end());
  for (const platform::KeyCode key : c.keys_at_errors) backend.queue_keys({key});
  platform::pc.keys.assign(c.typed_ahead.begin(), c.typed_ahead.end());
  EXPECT_EQ(console::print_text("ab"), c.printed);
  EXPECT_EQ(printer.sent, c.sent);
  EXPECT_EQ(printer_error_shown(), c.error_shown);
}

INSTANTIATE_TEST_SUITE_P(Paths, PrintPathTest, ::testing::ValuesIn(print_cases),
                         [](const ::testing::TestParamInfo<PrintCase>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(ReportTest, a_report_is_one_job_ended_also_when_esc_stops_it) {
  ASSERT_TRUE(console::print_details());
  EXPECT_EQ(printer.jobs_begun, 1);
  EXPECT_EQ(printer.jobs_ended, 1);

  printer = ScriptedPrinter{};
  platform::pc.keys = {key_esc};
  EXPECT_FALSE(console::print_details());
  EXPECT_EQ(printer.sent, "");
  EXPECT_EQ(printer.jobs_begun, 1);
  EXPECT_EQ(printer.jobs_ended, 1);
}

TEST_F(ReportTest, a_job_not_taken_is_handed_over_again_after_a_key_or_given_up_with_esc) {
  printer.end_answers = {platform::printer_io_error};
  printer.refusal_words = "lp: Error - The printer or class does not exist.";
  backend.queue_keys({'y'});
  EXPECT_TRUE(console::print_details());
  EXPECT_EQ(printer.jobs_ended, 2);
  EXPECT_TRUE(printer_error_shown());
  // The spooler's words stand below the printer error, and go with it.
  EXPECT_TRUE(backend.showed("        lp: Error - The printer or class does not exist."));
  EXPECT_EQ(row(25).find("lp: Error"), std::string::npos);
  EXPECT_TRUE(platform::pc.keys.empty());  // the 'y' must not answer the next question

  printer = ScriptedPrinter{};
  printer.end_answers = {platform::printer_io_error, platform::printer_io_error};
  backend.queue_keys({key_esc});
  EXPECT_FALSE(console::print_details());
  EXPECT_EQ(printer.jobs_ended, 1);
}

TEST_F(ReportTest, the_key_that_retried_the_last_byte_does_not_answer_the_next_question) {
  ASSERT_TRUE(console::print_details());
  const std::size_t length = printer.sent.size();
  printer = ScriptedPrinter{};
  printer.refused_send = length;
  backend.queue_keys({'y'});
  ASSERT_TRUE(console::print_details());
  EXPECT_EQ(printer.sent.size(), length + 1);
  EXPECT_TRUE(platform::pc.keys.empty());
}

// A job that takes long shows the screen, whose status line says so and
// how to stop it; Esc then gives the job up with no printer error, and
// nothing is left to answer the next question. A job that never waits shows
// nothing at all, as the PC printed without a word.
TEST_F(ReportTest, a_long_job_says_it_prints_and_esc_gives_it_up_at_once) {
  constexpr std::string_view notice = "Printing - Hit Esc To Stop";
  ASSERT_TRUE(console::print_details());
  EXPECT_FALSE(backend.showed(notice));

  const test_support::ScratchFolder folder;
  // A job that is still running when the program first waits for it, however
  // fast the machine: a "cat" alone may be done before that.
  platform::SpoolerPrinter spooler("sleep 1; cat >got", std::chrono::seconds{600});
  platform::pc.printer = &spooler;
  backend.queue_wait_input(platform::Input::timed_out());  // the half second passes
  ASSERT_TRUE(console::print_details());
  EXPECT_TRUE(backend.showed(notice));
  EXPECT_FALSE(folder.read("got").empty());
  EXPECT_EQ(row(24), std::string(80, ' '));

  platform::SpoolerPrinter stalled("sleep 1000", std::chrono::seconds{600});
  platform::pc.printer = &stalled;
  backend.queue_wait_input(platform::Input::of_key(key_esc));
  EXPECT_FALSE(console::print_details());
  EXPECT_FALSE(printer_error_shown());
  EXPECT_TRUE(platform::pc.keys.empty());
}

TEST_F(ReportTest, without_a_printer_port_the_printer_is_not_ready) {
  platform::pc.printer = nullptr;
  backend.queue_keys({key_esc});
  EXPECT_FALSE(console::print_details());
  EXPECT_TRUE(printer_error_shown());
}

TEST_F(ReportTest, a_dollar_and_a_number_stand_for_one_byte) {
  const std::pair<const char*, std::string> cases[] = {
      {"$27", "\x1b"},  {"$", std::string(1, '\0')},
      {"$a", "$a"},     {"$x", std::string(1, '\0')},
      {"a$27", "a$27"}, {"$ 65", "A"},
      {"$-1", "\xff"},  {"$283", std::string(1, '\x1b')}};
  for (const auto& [text, bytes] : cases) {
    printer.sent.clear();
    ASSERT_TRUE(console::print_text(text));
    EXPECT_EQ(printer.sent, bytes) << text;
  }
  // A printer sequence is for a raw printer; text is text for any printer.
  printer.text = true;
  for (const auto& [text, bytes] : cases) {
    printer.sent.clear();
    ASSERT_TRUE(console::print_text(text));
    EXPECT_EQ(printer.sent, bytes.size() == 1 ? "" : bytes) << text;
  }
}

TEST_F(ReportTest, the_user_setup_report_masks_the_password_and_blanks_empty_labels) {
  usersetup::reset_user_setup();
  namespace lines = console::user_file_lines;
  console::set_value(lines::initials, "ABC");
  console::set_value(lines::password, "secret");
  console::set_value(lines::first_screen_2_line, "1");
  ASSERT_TRUE(console::print_details());
  const std::string& out = printer.sent;
  EXPECT_EQ(out.substr(0, 74),
            "\r\nUser Setup Details on Thu Dec 03 09:05:07 2026\n\r\nUser Setup  Screen #1\r\n");
  EXPECT_NE(out.find("\r\nUser Initials :ABC\r\nUser Name :\r\nPassword      :******\r\n"),
            std::string::npos);
  EXPECT_EQ(out.find("secret"), std::string::npos);
  // The short name of application 1 has no label.
  EXPECT_NE(out.find("\r\n1 :\r\n" + std::string(64, ' ') + "\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nEnd Of User Setup Screen #1\r\n\f\r\nUser Setup  Screen #2\r\n"
                     "\r\nWord Processor Type:1\r\n"),
            std::string::npos);
  const std::string trailer =
      "\r\nEnd Of User Setup Screen #2\r\n\f\r\nEnd Of User Setup Details\r\n";
  EXPECT_EQ(out.substr(out.size() - trailer.size()), trailer);
}

// What --report writes to standard output.
std::string report_option_output(const console::CommandLineProgram& program,
                                 const std::string& code) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(console::run_option_form({"--report", code}, program, out, err), console::check_clean);
  std::string bytes(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);
  std::fclose(err);
  return bytes;
}

// A session that is left at once has entered one field, which keeps what fits
// it: the installer's first field of screen 1, shown with the screen, and the
// user setup's name, entered once the initials have read the user file.
// --report prints the same, values longer than their fields included.
TEST_F(ReportTest, the_report_option_prints_what_a_session_that_leaves_at_once_prints) {
  const std::string practice(50, 'P');
  const std::string name(40, 'N');
  std::string user_lines;
  for (int line = 1; line <= console::user_file_description.line_count; ++line) {
    user_lines += (line == console::user_file_lines::initials    ? std::string("ABC")
                   : line == console::user_file_lines::user_name ? name
                                                                 : std::to_string(line)) +
                  "\n";
  }
  struct Case {
    console::CommandLineProgram program;
    std::string code;
    int (*run)(const std::vector<std::string>&);
    std::vector<std::string> arguments;
    std::vector<platform::KeyCode> keys;  // to the print question's yes and the exit
    std::string long_value;
    std::size_t width;
  };
  const Case cases[] = {
      {{"vekinstl", "", "AA", installer::check_key_file, installer::load_key_file_for_report,
        installer::key_file_code},
       "XY",
       installer::run_installer,
       {"/ABC", "XY"},
       {key_esc, 'n', 'y', 'y'},
       practice,
       40},
      {{"vekuser", "", "UUU", usersetup::check_user_file, usersetup::load_user_file_for_report,
        usersetup::user_file_code},
       "ABC",
       usersetup::run_user_setup,
       {"/x", "y"},
       {'A', 'B', 'C', platform::key_enter, key_esc, 'n', 'y', 'y'},
       name,
       32},
  };
  for (const Case& c : cases) {
    SetUp();
    const test_support::ScratchFolder office;
    office.write("keys/key.XY", practice + "\r\n");
    office.write("col-parm.ABC", user_lines);
    for (const platform::KeyCode key : c.keys) backend.queue_keys({key});
    EXPECT_EQ(c.run(c.arguments), console::exit_done) << c.program.name;
    const std::string printed = masked_report(printer.sent);
    const std::string reported = masked_report(report_option_output(c.program, c.code));
    EXPECT_EQ(reported, printed) << c.program.name;
    EXPECT_NE(printed.find(c.long_value.substr(0, c.width) + "\r\n"), std::string::npos)
        << c.program.name;
    EXPECT_EQ(printed.find(c.long_value), std::string::npos) << c.program.name;
  }
}

}  // namespace
