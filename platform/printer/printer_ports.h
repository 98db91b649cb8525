// What stands in for the PC's first parallel printer on Linux: a character
// device, a file the report is appended to, or a spooler command; chosen from
// the VEK_PRINTER setting.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer/printer.h"

namespace platform {

struct PrinterChoice {
  enum class Kind { none, device, file, spooler };
  Kind kind = Kind::none;
  std::string target;  // the device or file path, or the spooler's shell command
  bool operator==(const PrinterChoice&) const = default;
};

// setting: VEK_PRINTER, if set. "|command" is a spooler command; a character
// device or FIFO is written as a device; any other path is a file. Unset or
// empty: the spooler command "lp" when search_path (PATH) has one, else
// default_device when it is a character device, else no printer.
PrinterChoice choose_printer(std::optional<std::string_view> setting, std::string_view search_path,
                             const std::string& default_device);

// The port for a choice; none for Kind::none.
std::unique_ptr<PrinterPort> open_printer(const PrinterChoice& choice);

// The kernel's printer status (LPGETSTATUS, the port's status register) as the
// printer BIOS reports it: the BIOS inverts the error and acknowledge lines.
std::uint8_t pc_status_from_lp_status(int lp_status);

// A port written through a descriptor of a path: opened for a job, and opened
// afresh after a failure, so that a printer plugged in again or a folder made
// writable is found on the operator's retry.
class PathPrinter : public PrinterPort {
 public:
  ~PathPrinter() override;
  PathPrinter(const PathPrinter&) = delete;
  PathPrinter& operator=(const PathPrinter&) = delete;

  void begin_job() override;        // opens the path
  std::uint8_t end_job() override;  // closes it; the bytes are written already

 protected:
  PathPrinter(std::string path, int open_flags);
  bool open_path();  // true when open
  void close_path();
  int fd() const { return fd_; }

 private:
  std::string path_;
  int open_flags_;  // beside O_WRONLY
  int fd_ = -1;
};

// A device written without blocking the program: when it takes no byte
// within the time-out, the first byte not taken is answered with the time-out
// bit, so that the operator is asked, and an Esc pressed while it waits ends
// the wait at once (the Esc left in the keyboard buffer, that byte not
// taken). The program's own terminal is never ready.
class DevicePrinter final : public PathPrinter {
 public:
  DevicePrinter(std::string path, std::chrono::milliseconds timeout);

  void begin_job() override;
  std::uint8_t status() override;
  PrinterSent send(std::string_view bytes) override;

 private:
  // Opens the device unless it is the program's own terminal.
  bool open_device();

  std::chrono::milliseconds timeout_;
  std::chrono::steady_clock::time_point job_started_;
};

// A file that every job is appended to; always ready once it opens.
class FilePrinter final : public PathPrinter {
 public:
  explicit FilePrinter(std::string path);

  std::uint8_t status() override;
  PrinterSent send(std::string_view bytes) override;
};

// A printer that keeps the bytes of its jobs, always ready: the report that
// a script reads on standard output.
class CollectingPrinter final : public PrinterPort {
 public:
  void begin_job() override {}
  std::uint8_t status() override { return printer_ready; }
  PrinterSent send(std::string_view bytes) override {
    bytes_ += bytes;
    return {bytes.size(), printer_ready};
  }
  std::uint8_t end_job() override { return printer_ready; }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;  // of every job so far
};

// A spooler takes whole jobs: the bytes are collected and handed to the
// command (run by /bin/sh, its output and errors kept off the screen) on its
// standard input when the job ends. The job is taken only when the command
// read every byte and exited with status 0 within the time-out; an Esc
// pressed meanwhile gives the job up at once (the Esc left in the keyboard
// buffer). When the job ends, the command's whole process group ends.
class SpoolerPrinter final : public PrinterPort {
 public:
  SpoolerPrinter(std::string command, std::chrono::milliseconds timeout);

  void begin_job() override;
  std::uint8_t status() override;
  PrinterSent send(std::string_view bytes) override;
  std::uint8_t end_job() override;

 private:
  std::string command_;
  std::chrono::milliseconds timeout_;
  std::string job_;  // the bytes of the job so far
  std::chrono::steady_clock::time_point job_started_;
};

}  // namespace platform
