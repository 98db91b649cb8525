// A backend for a run that only writes to standard output (the usage line):
// there is no screen to show and no key to read.
#pragma once

#include <chrono>
#include <cstdio>

#include "platform/backend.h"
#include "platform/cp437.h"

namespace platform {

class OutputBackend final : public Backend {
 public:
  void present(const VideoMemory&) override {}
  Input next_key(std::optional<std::chrono::milliseconds>) override { return Input::closed(1); }
  LocalTime local_time() override { return LocalTime{}; }
  void ring_bell() override {}
  void write_output(std::string_view text) override {
    const std::string utf8 = output_text_as_utf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
  void pause(std::chrono::milliseconds) override {}
};

}  // namespace platform
