// Writing a whole buffer to a file descriptor, as every writer of the
// platform needs: data files, the terminal and the printer's stand-ins.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace platform {

// The write system call, or a test's stand-in for it.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);

// Writes all of bytes, again after a partial write or a signal. With a
// deadline, a non-blocking descriptor that is full is waited on until then.
// False when a write fails, takes nothing without a deadline, or the deadline
// passes first.
bool write_all(int fd, std::string_view bytes, WriteCall write = ::write,
               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace platform
