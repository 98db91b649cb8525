// The cleanups a fatal signal runs.
#include "platform/pc/crash_cleanup.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace platform {

namespace {

// A handful of owners at most; the count is published after the slot is set,
// so a handler never runs a slot not yet written.
struct CrashCleanups {
  std::array<CrashCleanup, 8> cleanups{};
  std::atomic<std::size_t> count{0};
};

CrashCleanups crash_cleanups;

}  // namespace

void register_crash_cleanup(CrashCleanup cleanup) {
  const std::size_t count = crash_cleanups.count.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < count; ++i) {
    if (crash_cleanups.cleanups[i] == cleanup) return;
  }
  if (count == crash_cleanups.cleanups.size()) return;
  crash_cleanups.cleanups[count] = cleanup;
  crash_cleanups.count.store(count + 1, std::memory_order_release);
}

void run_crash_cleanups() {
  const std::size_t count = crash_cleanups.count.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) crash_cleanups.cleanups[i]();
}

}  // namespace platform
