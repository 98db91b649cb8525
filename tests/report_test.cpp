// The details report on a scripted printer: what is sent, and how a printer
// that is not ready and the Esc key stop or retry it.
#include "console/report.h"

#include <gtest/gtest.h>

#include <deque>

#include "console/form.h"
#include "console/messages.h"
#include "installer/installer.h"
#include "platform/pc.h"
#include "platform/printer.h"
#include "tests/support.h"
#include "usersetup/user_setup.h"

namespace {

using test_support::HeadlessTest;

// Takes every byte unless told to refuse the next ones.
class ScriptedPrinter final : public platform::PrinterPort {
 public:
  std::uint8_t status() override { return next(); }
  std::uint8_t send(std::uint8_t byte) override {
    const std::uint8_t result = next();
    if (result == ready) printed += static_cast<char>(byte);
    return result;
  }

  static constexpr std::uint8_t ready = platform::printer_selected | platform::printer_not_busy;
  std::deque<std::uint8_t> statuses;  // answers to come before the printer is ready
  std::string printed;

 private:
  std::uint8_t next() {
    if (statuses.empty()) return ready;
    const std::uint8_t result = statuses.front();
    statuses.pop_front();
    return result;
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

  ScriptedPrinter printer;
};

TEST_F(ReportTest, the_installer_report_holds_every_screen_between_header_and_trailer) {
  console::set_value(1, "Harwood & Pell");
  console::set_value(90, "120.00");
  console::set_value(85, "Attendance");
  ASSERT_TRUE(console::print_details());
  const std::string& out = printer.printed;
  EXPECT_EQ(out.substr(0, 53), "\r\nInstallation Details on Thu Dec 03 09:05:07 2026\n\r\n");
  EXPECT_NE(out.find("\r\nInstall Screen #1\r\n\r\nUser  Name         :Harwood & Pell\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\r\nScreen #1 of 8\r\nEnd Of Install Screen #1\r\n\f"), std::string::npos);
  EXPECT_NE(out.find("\r\nAttendance\r\n120.00\r\n"), std::string::npos);  // screen 7
  EXPECT_NE(out.find("\r\nScreen #2 of 8\r\nUser Reference Variable:"), std::string::npos);
  // Screen 3's empty heading is a line of its own.
  EXPECT_NE(out.find("\r\nScreen #3 of 8\r\n\r\n"), std::string::npos);
  const std::string trailer =
      "\r\nEnd Of Install Screen #8\r\n\f\r\nEnd Of Installation Details\r\n";
  EXPECT_EQ(out.substr(out.size() - trailer.size()), trailer);
}

TEST_F(ReportTest, a_printer_not_ready_is_retried_after_a_key_and_given_up_with_esc) {
  printer.statuses = {platform::printer_out_of_paper};
  backend.queue_keys({' '});
  ASSERT_TRUE(console::print_text("ab"));
  EXPECT_EQ(printer.printed, "ab");
  EXPECT_TRUE(backend.showed("Printer Error - Hit Any Key To Continue Or Esc to Quit"));

  printer.printed.clear();
  printer.statuses = {platform::printer_io_error};
  backend.queue_keys({platform::key_esc});
  EXPECT_FALSE(console::print_details());
  EXPECT_EQ(printer.printed, "");
  EXPECT_EQ(console::error_code, 0);
}

TEST_F(ReportTest, a_refused_byte_is_sent_again) {
  // Ready before writing, then the byte is refused once.
  printer.statuses = {ScriptedPrinter::ready,
                      platform::printer_io_error | platform::printer_selected};
  backend.queue_keys({' '});
  ASSERT_TRUE(console::print_text("x"));
  EXPECT_EQ(printer.printed, "x");
}

TEST_F(ReportTest, keys_typed_while_printing_are_dropped_but_esc_stops) {
  platform::pc.keys = {'a'};
  ASSERT_TRUE(console::print_text("xy"));
  EXPECT_EQ(printer.printed, "xy");
  platform::pc.keys = {platform::key_esc};
  EXPECT_FALSE(console::print_text("z"));
}

TEST_F(ReportTest, a_dollar_and_a_number_stand_for_one_byte) {
  const std::pair<const char*, std::string> cases[] = {
      {"$27", "\x1b"},  {"$", std::string(1, '\0')},
      {"$a", "$a"},     {"$x", std::string(1, '\0')},
      {"a$27", "a$27"}, {"$ 65", "A"}};
  for (const auto& [text, bytes] : cases) {
    printer.printed.clear();
    ASSERT_TRUE(console::print_text(text));
    EXPECT_EQ(printer.printed, bytes) << text;
  }
}

TEST_F(ReportTest, the_user_setup_report_masks_the_password_and_blanks_empty_labels) {
  usersetup::reset_user_setup();
  console::set_value(1, "ABC");
  console::set_value(3, "secret");
  console::set_value(56, "1");
  ASSERT_TRUE(console::print_details());
  const std::string& out = printer.printed;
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

}  // namespace
