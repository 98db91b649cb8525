// The printer BIOS services over the port the program runner chose.
#include "platform/printer/printer.h"

#include "platform/pc/pc.h"

namespace platform {

void printer_begin_job() {
  if (pc.printer != nullptr) pc.printer->begin_job();
}

std::uint8_t printer_status() {
  return pc.printer != nullptr ? pc.printer->status() : printer_io_error;
}

PrinterSent printer_send(std::string_view bytes) {
  return pc.printer != nullptr ? pc.printer->send(bytes) : PrinterSent{0, printer_io_error};
}

// Without a port no byte was taken, so there is no job to hand over.
std::uint8_t printer_end_job() {
  return pc.printer != nullptr ? pc.printer->end_job() : printer_ready;
}

bool printer_takes_text() {
  return pc.printer != nullptr && pc.printer->takes_text();
}

std::string printer_refusal() {
  return pc.printer != nullptr ? pc.printer->refusal() : std::string();
}

}  // namespace platform
