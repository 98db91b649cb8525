// One fresh start for every module of the console library, the program's
// differences handed over in one call, and the exit path.
#include "console/console.h"

#include <string>

#include "console/editor.h"
#include "console/save_records.h"
#include "console/screen.h"
#include "platform/pc/pc.h"

namespace console {

void reset_console() {
  reset_screen();
  reset_messages();
  reset_editor();
  reset_form();
  reset_report();
  reset_save_records();
}

void set_program(const ProgramProfile& program) {
  set_message_table(program.messages);
  for (std::size_t n = 0; n < program.screens.size(); ++n) {
    set_screen_builder(static_cast<int>(n) + 1, program.screens[n]);
  }
  form_state.screen_count = static_cast<int>(program.screens.size());
  form_state.form_loop = program.form_loop;
  form_state.variant = program.variant;
  set_report_texts(program.report);
  save_records_state.program = program.name;
}

void run_session(std::string_view screen_list, const ClosingQuestions& questions,
                 SaveResult (*save)(std::string* reason)) {
  for (;;) {
    run_screens(screen_list);
    // The DOS programs said nothing of a failed save; an operator who thinks
    // the edits are kept would lose them.
    std::string reason;
    if (ask_yes_no(questions.save)) {
      if (save(&reason) == SaveResult::failed) report_error(ErrorCode::data_file_write, reason);
      report_record_problem();
    }
    if (ask_yes_no(questions.print)) print_details();
    if (ask_yes_no(questions.exit)) return;
  }
}

void write_usage_line(std::string_view usage) {
  platform::write_standard_output("\n" + std::string(usage) + "\n");
}

void leave_with_farewell(std::string_view program_name) {
  leave_to_shell();
  // The shell's prompt follows on a line of its own.
  platform::write_standard_output("                  Returning   To   System    From  " +
                                  std::string(program_name) + "\n");
}

}  // namespace console
