// The first parallel printer port as the printer BIOS shows it (a status byte,
// and bytes sent with the status of the last one tried), with the job
// boundaries a spooler needs, and the services the console calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint8_t printer_timeout = 0x01;
inline constexpr std::uint8_t printer_io_error = 0x08;
inline constexpr std::uint8_t printer_selected = 0x10;
inline constexpr std::uint8_t printer_out_of_paper = 0x20;
inline constexpr std::uint8_t printer_acknowledge = 0x40;
inline constexpr std::uint8_t printer_not_busy = 0x80;

// What a working printer answers.
inline constexpr std::uint8_t printer_ready = printer_selected | printer_not_busy;

// Whether the status after a byte was sent says the printer took it; a
// time-out after the byte went is no failure.
constexpr bool byte_taken(std::uint8_t status) {
  return (status & printer_selected) && !(status & (printer_io_error | printer_out_of_paper));
}

// How many bytes from the front the printer took, and the status after the
// last one tried: the first not taken, when there is one.
struct PrinterSent {
  std::size_t taken = 0;
  std::uint8_t status = printer_ready;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // A report is one job: begun before its first byte, ended after its last
  // byte or when the operator stops it.
  virtual void begin_job() = 0;
  virtual std::uint8_t status() = 0;
  // Sends the bytes in turn until one is not taken. The PC sent one byte a
  // call; a port takes many at once where it can, to spare system calls.
  virtual PrinterSent send(std::string_view bytes) = 0;
  // Hands the job over where a printer takes whole jobs; the status says
  // whether it was taken, and a job not taken may be ended again.
  virtual std::uint8_t end_job() = 0;
  // Whether the printer of the job begun renders text itself: it is then
  // sent the report's glyphs, and a printer sequence, which is for a raw
  // printer, is left out.
  virtual bool takes_text() const { return false; }
  // The printer's own words on why it did not take the last job, in code
  // page 437 for the screen; empty where it said none.
  virtual std::string refusal() const { return {}; }
};

// The printer services over the port in use (PcState::printer). Without one
// the printer is never selected, so every byte waits for the operator, and
// ending a job has nothing to hand over.
void printer_begin_job();
std::uint8_t printer_status();
PrinterSent printer_send(std::string_view bytes);
std::uint8_t printer_end_job();
bool printer_takes_text();
std::string printer_refusal();

}  // namespace platform
