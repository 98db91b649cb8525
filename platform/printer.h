// The first parallel printer port as the printer BIOS shows it: a status byte,
// and a byte sent with the status that follows.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint8_t printer_timeout = 0x01;
inline constexpr std::uint8_t printer_io_error = 0x08;
inline constexpr std::uint8_t printer_selected = 0x10;
inline constexpr std::uint8_t printer_out_of_paper = 0x20;
inline constexpr std::uint8_t printer_acknowledge = 0x40;
inline constexpr std::uint8_t printer_not_busy = 0x80;

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual std::uint8_t status() = 0;
  virtual std::uint8_t send(std::uint8_t byte) = 0;
};

// No printer attached: never selected, so every byte waits for the operator
// to retry or give up with Esc.
class AbsentPrinter final : public PrinterPort {
 public:
  std::uint8_t status() override { return printer_io_error; }
  std::uint8_t send(std::uint8_t) override { return printer_io_error; }
};

}  // namespace platform
