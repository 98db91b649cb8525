// What the programs cost an operator's terminal and the office server, side by
// side with dialog, whiptail and a minimal ncursesw program: startup, bytes per
// key, idle processor time and wake-ups, memory, and key latency. Each program
// runs in a pseudo-terminal of 80x25 (xterm-256color, UTF-8) on a scratch copy
// of the sample office; every figure is the median of the runs, with min and max.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// How much of each measurement a run does.
struct Settings {
  int runs = 5;
  std::chrono::seconds idle{10};  // the idle window
  int memory_copies = 20;         // copies whose PSS is summed
  int idle_copies = 50;           // copies whose idle processor time is summed
  int latency_keys = 200;
};

// One program under measurement and the keys that exercise it.
struct Step {
  std::string figure;
  std::string keys;
};

struct Program {
  std::string name;
  std::vector<std::string> argv;
  // Keys sent one by one after the first frame, each answered before the next
  // (a program drops keys typed ahead of a new screen): stand at a field's end.
  std::vector<std::string> ready;
  std::vector<Step> steps;        // measured one after another, in this order
  std::string session;            // a whole editing session, measured in a fresh process
  bool many_idle_copies = false;  // measured in the large idle group
};

struct Child {
  pid_t pid = -1;
  int terminal = -1;
  Clock::time_point started;
  Clock::time_point last_byte;
  std::size_t bytes = 0;
};

// figure -> program -> one value per run
using Results = std::map<std::string, std::map<std::string, std::vector<double>>>;

const std::vector<std::string> figure_order = {
    "startup ms",
    "first frame bytes",
    "typed character B",
    "Backspace B",
    "Down B",
    "Enter B",
    "PgDn B",
    "Y/N question B",
    "editing session B",
    "idle CPU %",
    "idle wake-ups /s",
    "idle copies CPU %",
    "peak RSS MiB",
    "copies PSS MiB",
    "key latency ms",
    "key latency p95 ms",
};

Child start_child(const Program& program, const std::string& folder) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Child child;
  child.started = Clock::now();
  child.pid = forkpty(&child.terminal, nullptr, nullptr, &size);
  if (child.pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (child.pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    std::vector<char*> argv;
    for (const std::string& word : program.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  fcntl(child.terminal, F_SETFL, fcntl(child.terminal, F_GETFL) | O_NONBLOCK);
  return child;
}

// Reads what is there; false once the terminal is gone.
bool drain(Child& child) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(child.terminal, buffer, sizeof buffer);
    if (got > 0) {
      child.bytes += static_cast<std::size_t>(got);
      child.last_byte = Clock::now();
      continue;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// Reads every child's output until each has written something and all have
// been quiet for `quiet`: their first frames are complete.
void wait_until_quiet(std::vector<Child>& children, std::chrono::milliseconds quiet) {
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::vector<pollfd> fds;
    fds.reserve(children.size());
    for (const Child& child : children) fds.push_back({child.terminal, POLLIN, 0});
    poll(fds.data(), fds.size(), 10);
    bool settled = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP)) drain(children[i]);
      if (children[i].bytes == 0 || Clock::now() - children[i].last_byte < quiet) settled = false;
    }
    if (settled || Clock::now() > give_up) return;
  }
}

// The reply to one key: its bytes and the time to the first of them.
struct Reply {
  std::size_t bytes = 0;
  double latency_ms = 0;
};

Reply send_keys(Child& child, const std::string& keys) {
  const std::size_t before = child.bytes;
  const auto sent = Clock::now();
  if (write(child.terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    std::perror("write");
  }
  Reply reply;
  // The first byte may wait for the Esc delay; the rest of a reply follows at once.
  pollfd fd{child.terminal, POLLIN, 0};
  if (poll(&fd, 1, 500) <= 0) return reply;
  const auto first = Clock::now();
  reply.latency_ms = Milliseconds(first - sent).count();
  drain(child);
  while (poll(&fd, 1, 20) > 0 && drain(child)) {
  }
  reply.bytes = child.bytes - before;
  return reply;
}

void stop_child(Child& child) {
  kill(child.pid, SIGTERM);
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    drain(child);
    if (Clock::now() > give_up) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(child.terminal);
}

// A number from a "Name:   value kB" line of a /proc file, in kB.
double proc_kilobytes(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1));
  }
  return 0;
}

double cpu_seconds(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

long context_switches(pid_t pid) {
  return static_cast<long>(proc_kilobytes(pid, "status", "voluntary_ctxt_switches") +
                           proc_kilobytes(pid, "status", "nonvoluntary_ctxt_switches"));
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

std::string scratch_office(const std::string& demo) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vek-bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  std::filesystem::copy(demo, pattern, std::filesystem::copy_options::recursive);
  return pattern;
}

// Startup, first frame, the measured keys, latency and peak memory of one process.
void measure_session(const Program& program, const std::string& office, const Settings& settings,
                     Results& results) {
  std::vector<Child> one{start_child(program, office)};
  Child& child = one.front();
  wait_until_quiet(one, std::chrono::milliseconds(300));
  auto row = [&](const std::string& figure) -> std::vector<double>& {
    return results[figure][program.name];
  };
  row("startup ms").push_back(Milliseconds(child.last_byte - child.started).count());
  row("first frame bytes").push_back(static_cast<double>(child.bytes));
  for (const std::string& key : program.ready) send_keys(child, key);
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(settings.latency_keys));
  for (int key = 0; key < settings.latency_keys; ++key) {
    latencies.push_back(send_keys(child, key % 2 == 0 ? "x" : "\x7f").latency_ms);
  }
  row("key latency ms").push_back(percentile(latencies, 0.5));
  row("key latency p95 ms").push_back(percentile(latencies, 0.95));
  for (const Step& step : program.steps) {
    row(step.figure).push_back(static_cast<double>(send_keys(child, step.keys).bytes));
  }
  row("peak RSS MiB").push_back(proc_kilobytes(child.pid, "status", "VmHWM") / 1024.0);
  stop_child(child);

  if (program.session.empty()) return;
  std::vector<Child> fresh{start_child(program, office)};
  wait_until_quiet(fresh, std::chrono::milliseconds(300));
  std::size_t session_bytes = 0;
  std::size_t at = 0;
  // One key at a time, each answered before the next, as an operator types.
  while (at < program.session.size()) {
    std::size_t length = 1;
    if (program.session[at] == '\x1b')
      length = program.session.find_first_of("~ABCDFH", at) - at + 1;
    session_bytes += send_keys(fresh.front(), program.session.substr(at, length)).bytes;
    at += length;
  }
  row("editing session B").push_back(static_cast<double>(session_bytes));
  stop_child(fresh.front());
}

// Idle processor time and wake-ups of one copy of each program, the summed PSS
// of the memory copies, and the summed processor time of the large idle group.
void measure_idle(const std::vector<Program>& programs, const std::string& office,
                  const Settings& settings, Results& results) {
  std::map<std::string, std::vector<Child>> copies;
  for (const Program& program : programs) {
    for (int i = 0; i < settings.memory_copies; ++i) {
      copies[program.name].push_back(start_child(program, office));
    }
    wait_until_quiet(copies[program.name], std::chrono::milliseconds(300));
  }
  for (const Program& program : programs) {
    double pss = 0;
    for (const Child& child : copies[program.name]) {
      pss += proc_kilobytes(child.pid, "smaps_rollup", "Pss");
    }
    results["copies PSS MiB"][program.name].push_back(pss / 1024.0);
  }
  for (const Program& program : programs) {
    if (!program.many_idle_copies) continue;
    std::vector<Child>& group = copies[program.name];
    std::vector<Child> added;
    for (int i = settings.memory_copies; i < settings.idle_copies; ++i) {
      added.push_back(start_child(program, office));
    }
    wait_until_quiet(added, std::chrono::milliseconds(300));
    group.insert(group.end(), added.begin(), added.end());
  }
  std::map<pid_t, double> cpu_before;
  std::map<pid_t, long> switches_before;
  for (const auto& [name, group] : copies) {
    for (const Child& child : group) cpu_before[child.pid] = cpu_seconds(child.pid);
    switches_before[group.front().pid] = context_switches(group.front().pid);
  }
  std::this_thread::sleep_for(settings.idle);
  const double window = static_cast<double>(settings.idle.count());
  for (const Program& program : programs) {
    std::vector<Child>& group = copies[program.name];
    const pid_t first = group.front().pid;
    results["idle CPU %"][program.name].push_back(100.0 * (cpu_seconds(first) - cpu_before[first]) /
                                                  window);
    results["idle wake-ups /s"][program.name].push_back(
        static_cast<double>(context_switches(first) - switches_before[first]) / window);
    if (program.many_idle_copies) {
      double used = 0;
      for (const Child& child : group) used += cpu_seconds(child.pid) - cpu_before[child.pid];
      results["idle copies CPU %"][program.name].push_back(100.0 * used / window);
    }
    for (Child& child : group) stop_child(child);
  }
}

// Bytes are whole; times, processor shares and memory get the decimals that
// tell them apart.
std::string format_value(const std::string& figure, const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const int decimals = figure.ends_with(" B") || figure.ends_with("bytes") ? 0
                       : figure.ends_with("%")                             ? 3
                                                                           : 2;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, median, decimals, sorted.front(),
                decimals, sorted.back());
  return text;
}

double median(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

void print_results(const std::vector<Program>& programs, const Results& results,
                   const Settings& settings) {
  std::printf("80x25, TERM=xterm-256color, LANG=C.UTF-8; median [min-max] of %d run%s\n",
              settings.runs, settings.runs == 1 ? "" : "s");
  std::printf("%-20s", "");
  for (const Program& program : programs) std::printf("%-22s", program.name.c_str());
  std::printf("\n");
  for (const std::string& figure : figure_order) {
    const auto row = results.find(figure);
    if (row == results.end()) continue;
    std::printf("%-20s", figure.c_str());
    for (const Program& program : programs) {
      const auto cell = row->second.find(program.name);
      std::printf("%-22s",
                  cell == row->second.end() ? "-" : format_value(figure, cell->second).c_str());
    }
    std::printf("\n");
  }
  std::printf("\nours / peer (medians)\n");
  for (const std::string& figure : figure_order) {
    const auto row = results.find(figure);
    if (row == results.end()) continue;
    std::string line;
    for (const char* ours : {"vekinstl", "vekuser"}) {
      const auto mine = row->second.find(ours);
      if (mine == row->second.end()) continue;
      for (const Program& peer : programs) {
        if (peer.name == "vekinstl" || peer.name == "vekuser") continue;
        const auto theirs = row->second.find(peer.name);
        if (theirs == row->second.end() || median(theirs->second) == 0) continue;
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "  %s/%s %.2f", ours, peer.name.c_str(),
                      median(mine->second) / median(theirs->second));
        line += ratio;
      }
    }
    if (!line.empty()) std::printf("%-20s%s\n", figure.c_str(), line.c_str());
  }
}

bool on_path(const std::string& command) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    folder += '/';
    folder += command;
    if (access(folder.c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<Program> make_programs(const std::string& bin) {
  const std::string end = "\x1b[F";
  const std::string down = "\x1b[B";
  const std::string pgdn = "\x1b[6~";
  std::string session;
  for (int field = 0; field < 10; ++field) {
    session += std::string(20, static_cast<char>('a' + field)) + down;
  }
  for (int screen = 1; screen < 8; ++screen) session += pgdn;
  // Esc leaves the form for the save question.
  const std::vector<Step> form_steps = {{"typed character B", "x"}, {"Backspace B", "\x7f"},
                                        {"Down B", down},           {"Enter B", "\r"},
                                        {"PgDn B", pgdn},           {"Y/N question B", "\x1b"}};
  std::vector<Program> programs;
  programs.push_back(
      {"vekinstl", {bin + "/vekinstl", "/DEM", "DM"}, {end}, form_steps, session, true});
  programs.push_back(
      {"vekuser", {bin + "/vekuser", "/x", "y"}, {"D", "E", "M", end}, form_steps, "", false});
  if (on_path("dialog")) {
    std::vector<std::string> form = {"dialog", "--form", "Five fields", "15", "60", "5"};
    for (int field = 1; field <= 5; ++field) {
      const std::string row = std::to_string(field);
      form.insert(form.end(), {"Field " + row + ":", row, "1", "", row, "12", "30", "0"});
    }
    programs.push_back(
        {"dialog",
         form,
         {},
         // dialog sets keypad mode (smkx), in which the terminal sends SS3 cursor keys.
         {{"typed character B", "x"}, {"Backspace B", "\x7f"}, {"Down B", "\x1bOB"}},
         "",
         true});
  }
  if (on_path("whiptail")) {
    programs.push_back({"whiptail",
                        {"whiptail", "--inputbox", "One field", "10", "60"},
                        {},
                        {{"typed character B", "x"}, {"Backspace B", "\x7f"}},
                        "",
                        false});
  }
  programs.push_back({"minimal",
                      {bin + "/minimal_echo"},
                      {},
                      {{"typed character B", "x"}, {"Backspace B", "\x7f"}},
                      "",
                      false});
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      settings = Settings{1, std::chrono::seconds(1), 2, 3, 10};
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) {
    std::fprintf(stderr, "usage: %s [--smoke] BINARY-FOLDER SAMPLE-OFFICE\n", argv[0]);
    return 2;
  }
  std::error_code error;
  const std::string bin = std::filesystem::absolute(paths[0], error).string();
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<Program> programs = make_programs(bin);
  Results results;
  for (int run = 0; run < settings.runs; ++run) {
    const std::string office = scratch_office(paths[1]);
    for (const Program& program : programs) measure_session(program, office, settings, results);
    measure_idle(programs, office, settings, results);
    std::filesystem::remove_all(office);
  }
  print_results(programs, results, settings);
  const auto& startup = results["first frame bytes"];
  for (const Program& program : programs) {
    const auto found = startup.find(program.name);
    if (found == startup.end() || median(found->second) == 0) {
      std::fprintf(stderr, "%s drew no first frame\n", program.name.c_str());
      return 1;
    }
  }
  return 0;
}
