// The one loop that writes a whole buffer: partial writes, signals, failures,
// and the wait for room in a non-blocking pipe by a deadline.
#include "platform/pc/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What one call of the scripted write does: takes up to `taken` bytes, or
// fails with `error` when taken is -1.
struct WriteStep {
  ssize_t taken;
  int error = 0;
};

struct ScriptedWrites {
  std::vector<WriteStep> steps;
  std::size_t next = 0;
  std::string received;
};

ScriptedWrites script;

ssize_t scripted_write(int, const void* data, size_t size) {
  // Past the script every call takes all it is given.
  const WriteStep step =
      script.next < script.steps.size() ? script.steps[script.next++] : WriteStep{1 << 20};
  if (step.taken < 0) {
    errno = step.error;
    return -1;
  }
  const std::size_t taken = std::min(size, static_cast<std::size_t>(step.taken));
  script.received.append(static_cast<const char*>(data), taken);
  return static_cast<ssize_t>(taken);
}

TEST(WriteAll, a_blocking_write_goes_on_after_partial_writes_and_signals_only) {
  struct Case {
    const char* name;
    std::vector<WriteStep> steps;
    bool written;
    std::string received;
  };
  const Case cases[] = {
      {"in one call", {}, true, "0123456789"},
      {"partial writes", {{3}, {1}, {4}}, true, "0123456789"},
      {"a signal", {{2}, {-1, EINTR}, {-1, EINTR}}, true, "0123456789"},
      {"a full disk", {{4}, {-1, ENOSPC}}, false, "0123"},
      {"a full pipe without a deadline", {{-1, EAGAIN}}, false, ""},
      {"nothing taken", {{6}, {0}}, false, "012345"},
  };
  for (const Case& c : cases) {
    script = ScriptedWrites{c.steps, 0, ""};
    EXPECT_EQ(platform::write_all(3, "0123456789", scripted_write), c.written) << c.name;
    EXPECT_EQ(script.received, c.received) << c.name;
  }
}

class NonBlockingPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    capacity = static_cast<std::size_t>(::fcntl(ends[1], F_GETPIPE_SZ));
  }
  void TearDown() override {
    ::close(ends[0]);
    ::close(ends[1]);
  }

  int ends[2] = {-1, -1};
  std::size_t capacity = 0;
};

TEST_F(NonBlockingPipe, a_pipe_nobody_reads_fails_at_the_deadline) {
  const std::string job(capacity * 2, 'x');
  EXPECT_FALSE(platform::write_all(ends[1], job, ::write, std::chrono::steady_clock::now() + 50ms));
}

TEST_F(NonBlockingPipe, a_pipe_that_is_read_takes_the_whole_job) {
  const std::string job(capacity * 4, 'y');
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    while (received.size() < job.size()) {
      const ssize_t count = ::read(ends[0], buffer, sizeof buffer);
      if (count > 0) {
        received.append(buffer, static_cast<std::size_t>(count));
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
  });
  EXPECT_TRUE(platform::write_all(ends[1], job, ::write, std::chrono::steady_clock::now() + 10s));
  reader.join();
  EXPECT_EQ(received, job);
}

}  // namespace
