// The printed details report: every screen's labels and values, sent
// to the first parallel printer.
#pragma once

#include <string>
#include <string_view>

namespace console {

// What the two programs' reports differ in, beside their screens (the form's
// screens 1 to screen_count, printed in order) and the masked value. A screen's begin and end lines
// are their text, the screen number, then "\r\n" (the end line also a form feed).
struct ReportTexts {
  std::string header;        // followed by the date and time
  std::string screen_begin;  // "\r\nInstall Screen #"
  std::string screen_end;    // "\r\nEnd Of Install Screen #"
  std::string trailer;
  bool blank_empty_labels = false;  // print a missing label as 64 blanks
};

struct ReportState {
  ReportTexts texts;
};

extern ReportState report_state;
void reset_report();

void set_report_texts(const ReportTexts& texts);

// "Sun Dec 20 09:05:00 2026" and a line feed: 24 characters and LF.
std::string report_time_text();

bool print_text(std::string_view text);
bool print_screen(int number);
// The whole report as one printer job, ended also when the operator stops it.
bool print_details();

}  // namespace console
