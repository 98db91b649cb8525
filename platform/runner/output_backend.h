// A backend for a run without a terminal, which only writes to standard
// output (the usage line) or prints (a report for a script): there is no
// screen to show and no key is ever typed.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/pc/backend.h"
#include "platform/pc/cp437.h"
#include "platform/pc/system_clock.h"
#include "platform/runner/without_terminal.h"

namespace platform {

class OutputBackend final : public Backend {
 public:
  void present(const VideoMemory&) override {}
  // A test of the keyboard finds no key; a wait for one would never end, so
  // it ends the program instead.
  Input next_key(std::optional<std::chrono::milliseconds> timeout) override {
    if (timeout && timeout->count() == 0) return Input::timed_out();
    return Input::closed(1);
  }
  LocalTime local_time() override { return read_system_clock(); }
  void ring_bell() override {}
  void write_output(std::string_view text) override {
    if (!write_and_flush(stdout, output_text_as_utf8(text)) && write_error_ == 0) {
      write_error_ = errno;
    }
  }
  void pause(std::chrono::milliseconds) override {}

  // Why the first text for standard output could not be written; 0 when all was.
  int write_error() const { return write_error_; }

 private:
  int write_error_ = 0;
};

}  // namespace platform
