// One fresh start for every module of the console library.
#include "console/console.h"

#include "console/editor.h"
#include "console/form.h"
#include "console/messages.h"
#include "console/report.h"
#include "console/screen.h"

namespace console {

void reset_console() {
  reset_screen();
  reset_messages();
  reset_editor();
  reset_form();
  reset_report();
}

}  // namespace console
