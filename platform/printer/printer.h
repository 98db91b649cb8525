// The first parallel printer port as the printer BIOS shows it (a status byte,
// and a byte sent with the status that follows), with the job boundaries a
// spooler needs, and the services the console calls.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint8_t printer_timeout = 0x01;
inline constexpr std::uint8_t printer_io_error = 0x08;
inline constexpr std::uint8_t printer_selected = 0x10;
inline constexpr std::uint8_t printer_out_of_paper = 0x20;
inline constexpr std::uint8_t printer_acknowledge = 0x40;
inline constexpr std::uint8_t printer_not_busy = 0x80;

// What a working printer answers.
inline constexpr std::uint8_t printer_ready = printer_selected | printer_not_busy;

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // A report is one job: begun before its first byte, ended after its last
  // byte or when the operator stops it.
  virtual void begin_job() = 0;
  virtual std::uint8_t status() = 0;
  virtual std::uint8_t send(std::uint8_t byte) = 0;
  // Hands the job over where a printer takes whole jobs; the status says
  // whether it was taken, and a job not taken may be ended again.
  virtual std::uint8_t end_job() = 0;
};

// The printer services over the port in use (PcState::printer). Without one
// the printer is never selected, so every byte waits for the operator, and
// ending a job has nothing to hand over.
void printer_begin_job();
std::uint8_t printer_status();
std::uint8_t printer_send(std::uint8_t byte);
std::uint8_t printer_end_job();

}  // namespace platform
