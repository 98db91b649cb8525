// The details report, sent to the printer a screen's block at a time with a
// status test, an error message and retry from the byte not taken, and Esc to
// stop.
#include "console/report.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/form.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/text.h"
#include "platform/pc/pc.h"
#include "platform/printer/printer.h"

namespace console {

ReportState report_state;

void reset_report() {
  report_state.texts = ReportTexts{};
}

void set_report_texts(const ReportTexts& texts) {
  report_state.texts = texts;
}

namespace {

bool ready_before_writing(std::uint8_t status) {
  return (status & platform::printer_selected) &&
         !(status & (platform::printer_timeout | platform::printer_io_error |
                     platform::printer_out_of_paper));
}

// A key typed while printing is dropped; Esc stops the report.
bool esc_pressed() {
  return platform::key_ready() && read_key() == platform::key_esc;
}

// What the status line says while a job prints; the screen shows it only
// once the job has taken long enough for the operator to wonder.
constexpr std::string_view printing_notice = "Printing - Hit Esc To Stop";

// The printer error, with the printer's own words where it has some, waiting
// for the operator's key, which is left waiting; the status line then says
// again that the job prints.
void report_printer_error(std::string_view refusal = {}) {
  report_error(ErrorCode::printer, refusal);
  show_status(printing_notice);
}

}  // namespace

std::string report_time_text() {
  static constexpr const char* weekdays = "SunMonTueWedThuFriSat";
  static constexpr const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const platform::LocalTime now = platform::local_time();
  const int weekday = (now.weekday % 7 + 7) % 7;
  const int month = ((now.month - 1) % 12 + 12) % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %04d\n", weekdays + 3 * weekday,
                months + 3 * month, now.day % 100, now.hour % 100, now.minute % 100,
                now.second % 100, now.year % 10000);
  return text;
}

namespace {

// The bytes a piece of the report stands for: a "$" and a number is one byte,
// a printer sequence, which a printer that renders text has no use for.
std::string printed_bytes(std::string_view text) {
  if (!text.empty() && text.front() == '$' && is_number_text(text.substr(1))) {
    if (platform::printer_takes_text()) return {};
    return std::string(1, static_cast<char>(decimal_value(text.substr(1)) & 0xFF));
  }
  return std::string(text);
}

// The status is tested before the bytes rather than before each, and the
// keyboard looked at once for them: a system call per byte made a report of
// 4 KB cost thousands. A byte not taken is sent again, with those after it.
bool print_bytes(std::string_view bytes) {
  if (bytes.empty()) return true;
  for (;;) {
    const bool ready = ready_before_writing(platform::printer_status());
    if (!ready) report_printer_error();
    if (esc_pressed()) return false;
    if (ready) break;
  }
  for (;;) {
    bytes.remove_prefix(platform::printer_send(bytes).taken);
    if (bytes.empty()) return true;
    // The key that answered the error is read before the byte is tried again,
    // so that Esc stops at once rather than after one more wait for the printer.
    if (esc_pressed()) return false;
    report_printer_error();
    if (esc_pressed()) return false;
  }
}

// One screen's block: its begin line, a line per entry, its end line.
std::string screen_block(int number) {
  const ReportTexts& texts = report_state.texts;
  std::string block = printed_bytes(texts.screen_begin + std::to_string(number) + "\r\n");
  for (int entry = 1; entry < form_state.entry_count; ++entry) {
    const FieldDescriptor& field = form_state.fields[entry];
    std::string line = "\r\n";
    const std::string_view label = slot_text(field.label);
    line += (label.empty() && texts.blank_empty_labels) ? std::string(64, ' ') : std::string(label);
    const std::string_view value = value_text(field.value_index);
    if (is_masked_value(field.value_index)) {
      line.append(value.size(), '*');
    } else {
      line += value;
    }
    block += printed_bytes(line);
  }
  return block + printed_bytes(texts.screen_end + std::to_string(number) + "\r\n\f");
}

}  // namespace

bool print_text(std::string_view text) {
  return print_bytes(printed_bytes(text));
}

bool print_screen(int number) {
  return print_bytes(screen_block(number));
}

namespace {

bool print_report() {
  const ReportTexts& texts = report_state.texts;
  if (!print_text(texts.header + report_time_text())) return false;
  for (int screen = 1; screen <= form_state.screen_count; ++screen) {
    if (form_state.builders[screen] != nullptr) form_state.builders[screen]();
    if (!print_screen(screen)) return false;
  }
  return print_text(texts.trailer);
}

// A spooler takes the job only now; when it does not, the operator is asked
// as for a byte: Esc gives the job up, any other key hands it over again. The
// key is read here, or it would answer the next question. An Esc pressed
// while the spooler ran has given the job up already.
bool end_print_job() {
  while (!platform::byte_taken(platform::printer_end_job())) {
    if (esc_pressed()) return false;
    report_printer_error(platform::printer_refusal());
    if (esc_pressed()) return false;
  }
  return true;
}

}  // namespace

bool print_details() {
  show_status(printing_notice);
  platform::printer_begin_job();
  const bool printed = print_report();
  const bool handed_over = end_print_job();
  // The key that retried the last byte after a printer error is still waiting;
  // left there, it would answer the question after the report.
  drop_all_typed_ahead();
  clear_status();
  return printed && handed_over;
}

}  // namespace console
