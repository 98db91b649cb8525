// What every backend does alike unless it has a keyboard of its own.
#include "platform/pc/backend.h"

#include <poll.h>

namespace platform {

Input Backend::wait_for_descriptor(int fd, short events, std::chrono::milliseconds timeout) {
  return wait_on_descriptor_alone(fd, events, timeout);
}

Input wait_on_descriptor_alone(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd watched{fd, events, 0};
  if (poll(&watched, 1, static_cast<int>(timeout.count())) > 0) return Input::became_ready();
  return Input::timed_out();
}

}  // namespace platform
