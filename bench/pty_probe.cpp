// Measures what the installer sends to its terminal: bytes per typed
// character, per move to the next field and per change of screen, and the
// processor time it uses while it waits. Runs the real binary in a pty.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Child {
  pid_t pid = -1;
  int terminal = -1;
};

Child start(const char* binary, const char* office) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Child child;
  child.pid = forkpty(&child.terminal, nullptr, nullptr, &size);
  if (child.pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (child.pid == 0) {
    if (chdir(office) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    execl(binary, binary, "/DEM", "DM", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Reads until the terminal has been quiet for the given time; returns the bytes.
std::string read_until_quiet(const Child& child, int quiet_ms) {
  std::string bytes;
  for (;;) {
    pollfd fd{child.terminal, POLLIN, 0};
    if (poll(&fd, 1, quiet_ms) <= 0) return bytes;
    char buffer[4096];
    const ssize_t got = read(child.terminal, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::size_t send_and_count(const Child& child, const std::string& keys) {
  if (write(child.terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    std::perror("write");
  }
  return read_until_quiet(child, 300).size();
}

// User and system time of the process in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string contents((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = contents.rfind(')');
  std::istringstream fields(contents.substr(end_of_name + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s VEKINSTL-BINARY OFFICE-FOLDER (a copy of demo/)\n", argv[0]);
    return 2;
  }
  // The program starts in the office folder, so its path must not be relative.
  char binary[PATH_MAX];
  if (realpath(argv[1], binary) == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const Child child = start(binary, argv[2]);
  const std::size_t first_frame = read_until_quiet(child, 500).size();
  send_and_count(child, "\x1b[F");  // End: the cursor after the user name
  const std::size_t typed = send_and_count(child, "x");
  const std::size_t next_field = send_and_count(child, "\x1b[B");
  const std::size_t next_screen = send_and_count(child, "\x1b[6~");

  const long before = cpu_ticks(child.pid);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long after = cpu_ticks(child.pid);
  const double idle_cpu = 100.0 * static_cast<double>(after - before) /
                          (3.0 * static_cast<double>(sysconf(_SC_CLK_TCK)));

  std::printf("first screen                 %6zu bytes\n", first_frame);
  std::printf("typed character at field end %6zu bytes\n", typed);
  std::printf("Down to the next field       %6zu bytes\n", next_field);
  std::printf("PgDn to the next screen      %6zu bytes\n", next_screen);
  std::printf("CPU while waiting at a field %6.3f %%\n", idle_cpu);

  kill(child.pid, SIGTERM);
  read_until_quiet(child, 300);
  int status = 0;
  waitpid(child.pid, &status, 0);
  std::printf("exit status after SIGTERM    %6d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
