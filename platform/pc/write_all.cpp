// The one loop that writes a whole buffer.
#include "platform/pc/write_all.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/pc/deadline.h"

namespace platform {

bool write_all(int fd, std::string_view bytes, WriteCall write,
               std::optional<std::chrono::steady_clock::time_point> deadline) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (!deadline || (written < 0 && errno != EAGAIN)) return false;
    pollfd writable{fd, POLLOUT, 0};
    if (poll(&writable, 1, milliseconds_until(*deadline)) == 0) return false;
  }
  return true;
}

}  // namespace platform
