// The console library as a whole: a fresh start, what each program hands it,
// and the way back to the shell that both programs take.
#pragma once

#include <span>
#include <string_view>

#include "console/data_file.h"
#include "console/form.h"
#include "console/messages.h"
#include "console/report.h"

namespace console {

// Exit statuses of both programs; a signal gives 128 + its number.
inline constexpr int exit_done = 0;   // after the exit question, or Esc at a log-in prompt
inline constexpr int exit_fatal = 1;  // no terminal, or the terminal was lost
inline constexpr int exit_usage = 2;  // fewer than two arguments

// Everything in which the two programs' use of the library differs.
struct ProgramProfile {
  std::string_view name;                   // as typed at the shell and named in records: "vekinstl"
  std::span<const MessageEntry> messages;  // the codes it words otherwise than the library
  std::span<const ScreenBuilder> screens;  // builders of screens 1, 2, ... in report order
  FormLoop form_loop = nullptr;            // run_form unless the program has its own
  FormVariant variant;
  ReportTexts report;
};

// Resets the screen, messages, editor, form, report and save-record state.
void reset_console();

// Hands the library the program's differences; call after reset_console.
void set_program(const ProgramProfile& program);

// The questions after the screens, as each program words them.
struct ClosingQuestions {
  std::string_view save;
  std::string_view print;
  std::string_view exit;
};

// The cycle of both programs' main loops: the screens of screen_list, then the
// save question (save writes the data file; a failed save is told, and so is a
// record of it that could not be kept), the print question and the exit
// question. No to the exit question runs the screens again with the edits kept.
void run_session(std::string_view screen_list, const ClosingQuestions& questions,
                 SaveResult (*save)(std::string* reason));

// Writes the usage line, with a line of its own for the farewell after it.
void write_usage_line(std::string_view usage);
// The exit path: the screen handed back and the farewell from the named program.
void leave_with_farewell(std::string_view program_name);

}  // namespace console
