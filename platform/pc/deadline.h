// How long poll may wait for a deadline: whole milliseconds, rounded up, so
// that a wait never ends (and is not asked again) before the deadline.
#pragma once

#include <algorithm>
#include <chrono>

namespace platform {

inline int milliseconds_until(std::chrono::steady_clock::time_point when) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace platform
