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
  // What a spooler's jobs are: the PC's bytes, as a raw printer takes them;
  // the report's glyphs as UTF-8 text, for a queue that renders text; or
  // whichever of the two the spooler says its default queue takes.
  enum class Encoding { pc_bytes, text, as_queue_takes };
  Kind kind = Kind::none;
  std::string target;  // the device or file path, or the spooler's shell command
  Encoding encoding = Encoding::pc_bytes;
  bool operator==(const PrinterChoice&) const = default;
};

// setting: VEK_PRINTER, if set. "|command" is a spooler command handed the
// PC's bytes, "text|command" one handed UTF-8 text, "raw|command" the same as
// "|command"; a character device or FIFO is written as a device; any other
// path is a file. Unset or empty: the spooler command "lp" when search_path
// (PATH) has one, its jobs what the default queue takes, else default_device
// when it is a character device, else no printer.
PrinterChoice choose_printer(std::optional<std::string_view> setting, std::string_view search_path,
                             const std::string& default_device);

// The port for a choice; none for Kind::none.
std::unique_ptr<PrinterPort> open_printer(const PrinterChoice& choice);

// Whether a CUPS queue renders text, from lpoptions' list of its options:
// every queue but a raw one, which CUPS makes a "Local Raw Printer". A list
// without the printer's make and model (no such queue, no spooler) says no.
bool queue_takes_text(std::string_view lpoptions_output);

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
// standard input when the job ends, as the PC's bytes or, for a queue that
// renders text, as UTF-8 text. The job is taken only when the command read
// every byte and exited with status 0 within the time-out; an Esc pressed
// meanwhile gives the job up at once (the Esc left in the keyboard buffer).
// When the job ends, the command's whole process group ends. A command that
// fails is recorded in the system log with all it wrote on its standard error
// (up to 64 KiB), and its first line is the refusal.
class SpoolerPrinter final : public PrinterPort {
 public:
  // queue_query: the program that lists the default queue's options, asked
  // at the start of each job where the input is what the queue takes.
  SpoolerPrinter(std::string command, std::chrono::milliseconds timeout,
                 PrinterChoice::Encoding encoding = PrinterChoice::Encoding::pc_bytes,
                 std::string queue_query = "lpoptions");

  void begin_job() override;
  std::uint8_t status() override;
  PrinterSent send(std::string_view bytes) override;
  std::uint8_t end_job() override;
  bool takes_text() const override { return takes_text_; }
  std::string refusal() const override { return refusal_; }

 private:
  std::string command_;
  std::chrono::milliseconds timeout_;
  PrinterChoice::Encoding encoding_;
  std::string queue_query_;
  std::string job_;  // the bytes of the job so far, as the PC would print them
  std::chrono::steady_clock::time_point job_started_;
  bool takes_text_ = false;  // for the job begun
  std::string refusal_;      // why the last job was not taken, code page 437
};

}  // namespace platform
