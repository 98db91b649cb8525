// What the programs cost an operator's terminal and the office server, side by
// side with dialog, whiptail and a minimal ncursesw program: startup, bytes per
// key beside the bytes of the glyphs that key changed, idle processor time and
// wake-ups, memory, key latency, the system calls of each update and of a
// printed report, the time of a user choice and a save beside an office
// folder of 100,000 files, the instructions of a start, and the bytes on the
// wire of an SSH connection to a server of its own on this machine.
// Each program runs in a pseudo-terminal of 80x25 (xterm-256color, UTF-8) on a
// scratch copy of the sample office; every figure is the median of the runs,
// with min and max.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cctype>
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
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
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
  int large_folder_files = 100000;  // the files beside the data files in the large office
  bool smoke = false;  // instructions and SSH for the first program only, no SSH session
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
  bool prints = false;            // has the save, print and exit questions after Esc
  // The key of ready that makes the user choice, reading the user's file;
  // none where the program reads its files at start-up.
  std::optional<std::size_t> choosing_key = std::nullopt;
};

// What a terminal shows: the program's output read by an emulator, for the
// cells a key changed.
class Screen {
 public:
  Screen() : vterm_(vterm_new(25, 80)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Screen() { vterm_free(vterm_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void feed(const char* bytes, std::size_t size) { vterm_input_write(vterm_, bytes, size); }

  std::vector<VTermScreenCell> cells() const {
    std::vector<VTermScreenCell> all(25 * 80);
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &all[row * 80 + column]);
      }
    }
    return all;
  }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
};

bool same_cell(const VTermScreenCell& a, const VTermScreenCell& b) {
  const auto looks = [](const VTermScreenCell& cell) {
    return std::array<unsigned, 5>{{cell.attrs.bold, cell.attrs.underline, cell.attrs.italic,
                                    cell.attrs.blink, cell.attrs.reverse}};
  };
  VTermColor a_fg = a.fg, a_bg = a.bg, b_fg = b.fg, b_bg = b.bg;
  return std::equal(std::begin(a.chars), std::end(a.chars), std::begin(b.chars)) &&
         looks(a) == looks(b) && vterm_color_is_equal(&a_fg, &b_fg) &&
         vterm_color_is_equal(&a_bg, &b_bg);
}

std::size_t utf8_length(std::uint32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The physical floor of a change: what the glyphs of the cells that differ
// take in UTF-8, as if the terminal were told nothing but them. Blanks are
// left out, since one erase makes a row of them.
std::size_t glyph_bytes_changed(const std::vector<VTermScreenCell>& before,
                                const std::vector<VTermScreenCell>& after) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (same_cell(before[i], after[i])) continue;
    if (after[i].chars[0] == U' ') continue;
    for (const std::uint32_t code : after[i].chars) {
      if (code == 0) break;
      bytes += utf8_length(code);
    }
  }
  return bytes;
}

struct Child {
  pid_t pid = -1;
  int terminal = -1;
  Clock::time_point started;
  Clock::time_point last_byte;
  std::size_t bytes = 0;
  std::shared_ptr<Screen> screen;  // for the cells a key changed; none where not measured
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
    "Y/N question ms",
    "editing session B",
    "first frame write calls",
    "write calls per update",
    "sigaction calls per update",
    "print file calls",
    "print |cmd calls",
    "user choice ms",
    "save ms",
    "startup ms, large folder",
    "user choice ms, large folder",
    "save ms, large folder",
    "folder reads, large folder",
    "idle CPU %",
    "idle wake-ups /s",
    "idle copies CPU %",
    "startup instructions M",
    "peak RSS KiB",
    "copies PSS MiB",
    "key latency ms",
    "key latency p95 ms",
    "SSH first frame B",
    "SSH typed character B",
    "SSH Backspace B",
    "SSH Down B",
    "SSH Enter B",
    "SSH PgDn B",
    "SSH Y/N question B",
    "SSH editing session B",
};

// The figures whose bytes are set beside their floor.
const std::vector<std::string> floor_figures = {
    "typed character B", "Backspace B", "Down B", "Enter B", "PgDn B", "Y/N question B",
};
const std::string session_figure = "editing session B";
const std::string question_figure = "Y/N question B";

std::string floor_of(const std::string& figure) {
  return figure + " floor";
}

Child start_child(const Program& program, const std::string& folder,
                  const std::vector<std::pair<std::string, std::string>>& environment = {}) {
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
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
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
      if (child.screen) child.screen->feed(buffer, static_cast<std::size_t>(got));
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

// The reply to one key: its bytes, the time to the first and to the last of
// them, and the glyph bytes of the cells it changed, where the child's screen
// is read.
struct Reply {
  std::size_t bytes = 0;
  double latency_ms = 0;
  double done_ms = 0;
  std::size_t floor = 0;
};

Reply send_keys(Child& child, const std::string& keys) {
  const std::size_t before = child.bytes;
  const std::vector<VTermScreenCell> shown_before =
      child.screen ? child.screen->cells() : std::vector<VTermScreenCell>{};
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
  reply.done_ms = Milliseconds(child.last_byte - sent).count();
  if (child.screen) reply.floor = glyph_bytes_changed(shown_before, child.screen->cells());
  return reply;
}

// The key that answers a question, sent as a person types it, a moment after
// the question shows: keys that come within 50 ms of the input before them
// arrive together, as a paste does, and answer no question.
Reply answer(Child& child, const std::string& key) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return send_keys(child, key);
}

// Waits for the child to end, reading its terminal meanwhile, and kills it
// once patience runs out: true when it ended by itself with status 0.
bool reap_child(Child& child, std::chrono::seconds patience) {
  const auto give_up = Clock::now() + patience;
  int status = 0;
  bool killed = false;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    drain(child);
    if (Clock::now() > give_up) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(child.terminal);
  return !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stop_child(Child& child) {
  kill(child.pid, SIGTERM);
  reap_child(child, std::chrono::seconds(2));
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

std::string scratch_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vek-bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

std::string scratch_office(const std::string& demo) {
  std::string office = scratch_folder();
  std::filesystem::copy(demo, office, std::filesystem::copy_options::recursive);
  return office;
}

// Dates the office's folders an hour back, as folders that no save has
// changed for a while: what the programs read of a folder may be kept.
void settle_folders(const std::string& office) {
  const timespec settled{std::time(nullptr) - 3600, 0};
  const timespec times[2] = {settled, settled};
  utimensat(AT_FDCWD, office.c_str(), times, 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(office)) {
    if (entry.is_directory()) utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
  }
}

// A copy of the sample office whose data files are spelled in capitals, as a
// copy from DOS leaves them, beside as many empty files as a practice of years
// collects.
std::string large_office(const std::string& demo, int files) {
  const std::filesystem::path office = scratch_office(demo);
  std::vector<std::filesystem::path> data_files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(office)) {
    if (entry.is_regular_file()) data_files.push_back(entry.path());
  }
  for (const std::filesystem::path& file : data_files) {
    std::string name = file.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::filesystem::rename(file, file.parent_path() / name);
  }
  for (int number = 0; number < files; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "letter.%06d", number);
    const int fd = open((office / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  return std::filesystem::canonical(office).string();
}

// The keys of a session one by one: a character, or an escape sequence whole.
std::vector<std::string> split_keys(const std::string& keys) {
  std::vector<std::string> split;
  std::size_t at = 0;
  while (at < keys.size()) {
    std::size_t length = 1;
    if (keys[at] == '\x1b') length = keys.find_first_of("~ABCDFH", at) - at + 1;
    split.push_back(keys.substr(at, length));
    at += length;
  }
  return split;
}

// Startup, first frame, the measured keys, latency and peak memory of one process.
void measure_session(const Program& program, const std::string& office, const Settings& settings,
                     Results& results) {
  std::vector<Child> one{start_child(program, office)};
  Child& child = one.front();
  child.screen = std::make_shared<Screen>();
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
    const Reply reply = send_keys(child, step.keys);
    row(step.figure).push_back(static_cast<double>(reply.bytes));
    row(floor_of(step.figure)).push_back(static_cast<double>(reply.floor));
    // From Esc to the question's first byte: the Esc delay and what the
    // question waits before it is drawn.
    if (step.figure == question_figure) row("Y/N question ms").push_back(reply.latency_ms);
  }
  row("peak RSS KiB").push_back(proc_kilobytes(child.pid, "status", "VmHWM"));
  stop_child(child);

  if (program.session.empty()) return;
  std::vector<Child> fresh{start_child(program, office)};
  fresh.front().screen = std::make_shared<Screen>();
  wait_until_quiet(fresh, std::chrono::milliseconds(300));
  std::size_t session_bytes = 0;
  std::size_t session_floor = 0;
  // One key at a time, each answered before the next, as an operator types.
  for (const std::string& key : split_keys(program.session)) {
    const Reply reply = send_keys(fresh.front(), key);
    session_bytes += reply.bytes;
    session_floor += reply.floor;
  }
  row(session_figure).push_back(static_cast<double>(session_bytes));
  row(floor_of(session_figure)).push_back(static_cast<double>(session_floor));
  stop_child(fresh.front());
}

// The time of the user choice, where a prompt makes it, and of a save: the
// reply to Y at the save question, which ends when the print question is
// drawn, less the reply to N in a session of its own. On office, settled
// first, with a figure suffix for it.
void measure_choice_and_save(const Program& program, const std::string& office,
                             const std::string& suffix, Results& results) {
  auto row = [&](const std::string& figure) -> std::vector<double>& {
    return results[figure + suffix][program.name];
  };
  double answered[2] = {};
  for (const bool save : {true, false}) {
    settle_folders(office);
    std::vector<Child> one{start_child(program, office)};
    Child& child = one.front();
    wait_until_quiet(one, std::chrono::milliseconds(300));
    if (save && !suffix.empty()) {
      row("startup ms").push_back(Milliseconds(child.last_byte - child.started).count());
    }
    for (std::size_t key = 0; key < program.ready.size(); ++key) {
      const Reply reply = send_keys(child, program.ready[key]);
      if (save && program.choosing_key == key) row("user choice ms").push_back(reply.done_ms);
    }
    send_keys(child, "\x1b");
    answered[save ? 0 : 1] = answer(child, save ? "Y" : "N").done_ms;
    stop_child(child);
  }
  row("save ms").push_back(answered[0] - answered[1]);
}

// The readings of the office folder in a whole session that saves: each ends
// with a getdents64 that returns 0. Nothing when the session failed.
std::optional<double> folder_reads(const Program& program, const std::string& office) {
  const std::string trace = office + ".trace";
  settle_folders(office);
  Program traced = program;
  traced.argv.insert(traced.argv.begin(),
                     {"strace", "-f", "-qq", "-y", "-e", "trace=getdents64", "-o", trace});
  std::vector<Child> one{start_child(traced, office)};
  wait_until_quiet(one, std::chrono::milliseconds(300));
  for (const std::string& key : program.ready) send_keys(one.front(), key);
  send_keys(one.front(), "\x1b");
  for (const char* key : {"Y", "N", "Y"}) answer(one.front(), key);
  if (!reap_child(one.front(), std::chrono::seconds(30))) return std::nullopt;
  std::ifstream in(trace);
  std::string line;
  double reads = 0;
  while (std::getline(in, line)) {
    if (line.find("getdents64(") != std::string::npos &&
        line.find("<" + office + ">") != std::string::npos && line.ends_with("= 0")) {
      ++reads;
    }
  }
  std::filesystem::remove(trace);
  return reads;
}

// The write calls and the signal-disposition calls (rt_sigaction) of the
// first frame and of each update: a session under strace, whose measured keys
// (each answered before the next, each one update) are told from the rest by
// the time of each call.
void measure_update_calls(const Program& program, const std::string& office, Results& results) {
  if (program.steps.empty()) return;
  const std::string trace = office + "/updates.trace";
  Program traced = program;
  traced.argv.insert(traced.argv.begin(), {"strace", "-qq", "-ttt", "-e",
                                           "trace=write,writev,rt_sigaction", "-o", trace});
  std::vector<Child> one{start_child(traced, office)};
  wait_until_quiet(one, std::chrono::milliseconds(300));
  const auto seconds_now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const double first_frame_to = seconds_now();
  for (const std::string& key : program.ready) send_keys(one.front(), key);
  const double keys_from = seconds_now();
  for (const Step& step : program.steps) send_keys(one.front(), step.keys);
  const double keys_to = seconds_now();
  stop_child(one.front());
  // Each line: "1735625375.123456 write(5, ...) = 7".
  std::ifstream in(trace);
  std::string line;
  double first_frame_writes = 0;
  double writes = 0;
  double sigactions = 0;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const double at = std::strtod(line.c_str(), nullptr);
    const std::string call = line.substr(space + 1, line.find('(', space) - space - 1);
    const bool write_call = call == "write" || call == "writev";
    if (write_call && at < first_frame_to) ++first_frame_writes;
    if (at < keys_from || at > keys_to) continue;
    if (write_call) ++writes;
    if (call == "rt_sigaction") ++sigactions;
  }
  std::filesystem::remove(trace);
  const auto updates = static_cast<double>(program.steps.size());
  results["first frame write calls"][program.name].push_back(first_frame_writes);
  results["write calls per update"][program.name].push_back(writes / updates);
  results["sigaction calls per update"][program.name].push_back(sigactions / updates);
}

// The system calls of one session under strace -c that leaves the form, does
// not save, answers the print question and exits; nothing when it failed.
std::optional<double> traced_calls(const Program& program, const std::string& office,
                                   const std::string& printer, const std::string& print_answer) {
  const std::string summary = office + "/strace.out";
  Program traced = program;
  traced.argv.insert(traced.argv.begin(), {"strace", "-c", "-o", summary});
  std::vector<Child> one{start_child(traced, office, {{"VEK_PRINTER", printer}})};
  wait_until_quiet(one, std::chrono::milliseconds(300));
  for (const std::string& key : program.ready) send_keys(one.front(), key);
  send_keys(one.front(), "\x1b");
  for (const std::string key : {"N", print_answer.c_str(), "Y"}) answer(one.front(), key);
  if (!reap_child(one.front(), std::chrono::seconds(10))) return std::nullopt;
  // The total line: "100.00 seconds usecs/call calls [errors] total".
  std::ifstream in(summary);
  std::string line;
  std::optional<double> calls;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    const std::vector<std::string> word{std::istream_iterator<std::string>(words),
                                        std::istream_iterator<std::string>()};
    if (word.size() >= 5 && word.back() == "total") calls = std::stod(word[3]);
  }
  std::filesystem::remove(summary);
  return calls;
}

// The system calls of the report alone: a session that prints, less the same
// session answering no.
void measure_printing(const Program& program, const std::string& office, Results& results) {
  const std::string printed = office + "/report.prn";
  const std::pair<std::string, std::string> printers[] = {
      {"print file calls", printed},
      {"print |cmd calls", "|cat > '" + printed + "'"},
  };
  for (const auto& [figure, printer] : printers) {
    const std::optional<double> without = traced_calls(program, office, printer, "N");
    const std::optional<double> with = traced_calls(program, office, printer, "Y");
    const bool printed_whole =
        std::filesystem::exists(printed) && std::filesystem::file_size(printed) > 0;
    std::filesystem::remove(printed);
    if (!without || !with || !printed_whole) {
      std::fprintf(stderr, "%s: %s: the traced sessions did not print\n", program.name.c_str(),
                   figure.c_str());
      continue;
    }
    results[figure][program.name].push_back(*with - *without);
  }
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

// The instructions of a start: the program under callgrind, ended by SIGTERM
// once its first screen is drawn and quiet. Callgrind counts instructions, not
// time, so the figure holds on a busy machine. Nothing when it failed.
std::optional<double> startup_instructions(const Program& program, const std::string& office) {
  const std::string counts = office + "/callgrind.out";
  Program counted = program;
  counted.argv.insert(counted.argv.begin(),
                      {"valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + counts});
  std::vector<Child> one{start_child(counted, office)};
  // Under valgrind a program runs many times slower: a longer quiet ends its frame.
  wait_until_quiet(one, std::chrono::milliseconds(1000));
  kill(one.front().pid, SIGTERM);
  reap_child(one.front(), std::chrono::seconds(20));
  std::ifstream in(counts);
  std::string line;
  std::optional<double> instructions;
  while (std::getline(in, line)) {
    if (line.starts_with("summary:")) instructions = std::stod(line.substr(8)) / 1e6;
  }
  std::filesystem::remove(counts);
  return instructions;
}

// A private SSH server on 127.0.0.1 at an unused port, with its own
// configuration, host key and authorized key in a scratch folder.
struct SshLink {
  pid_t server = -1;
  int port = 0;
  std::string folder;  // keys, configuration and the server's log
  std::string user;
};

bool ssh_key_made(const std::string& path) {
  const std::string command = "ssh-keygen -q -t ed25519 -N '' -f '" + path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void stop_ssh_link(SshLink& link) {
  if (link.server > 0) {
    kill(link.server, SIGTERM);
    waitpid(link.server, nullptr, 0);
    link.server = -1;
  }
  if (!link.folder.empty()) std::filesystem::remove_all(link.folder);
}

// The server, once it listens; nothing, with the reason, where it cannot start.
std::optional<SshLink> start_ssh_link(std::string& reason) {
  if (access("/usr/sbin/sshd", X_OK) != 0) {
    reason = "/usr/sbin/sshd is not installed (openssh-server)";
    return std::nullopt;
  }
  for (const char* tool : {"ssh", "ssh-keygen", "ss"}) {
    if (!on_path(tool)) {
      reason = std::string(tool) + " is not installed";
      return std::nullopt;
    }
  }
  const passwd* account = getpwuid(geteuid());
  SshLink link;
  link.folder = scratch_folder();
  link.user = account == nullptr ? "" : account->pw_name;
  chmod(link.folder.c_str(), 0700);
  const std::string key = link.folder + "/client_key";
  if (!ssh_key_made(link.folder + "/host_key") || !ssh_key_made(key)) {
    reason = "ssh-keygen made no keys";
    stop_ssh_link(link);
    return std::nullopt;
  }
  std::filesystem::copy_file(key + ".pub", link.folder + "/authorized_keys");
  // The privilege-separation folder that a root sshd insists on.
  if (geteuid() == 0) mkdir("/run/sshd", 0755);
  const std::string config = link.folder + "/sshd_config";
  const std::string log = link.folder + "/sshd.log";
  std::random_device random;
  for (int attempt = 0; attempt < 10 && link.server < 0; ++attempt) {
    const int port = 20000 + static_cast<int>(random() % 40000);
    std::ofstream(config) << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey " << link.folder
                          << "/host_key\nAuthorizedKeysFile " << link.folder
                          << "/authorized_keys\nPidFile none\nUsePAM no\nStrictModes no\n"
                             "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                             "PermitRootLogin prohibit-password\nAllowUsers "
                          << link.user << "\n";
    const pid_t server = fork();
    if (server == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, STDERR_FILENO);
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(), nullptr);
      _exit(127);
    }
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < give_up && waitpid(server, nullptr, WNOHANG) == 0) {
      std::ifstream in(log);
      const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (said.find("Server listening") != std::string::npos) {
        link.server = server;
        link.port = port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (link.server < 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  if (link.server < 0) {
    reason = "sshd does not start";
    stop_ssh_link(link);
    return std::nullopt;
  }
  return link;
}

// What the server's end of the link has sent and received so far, as the
// kernel counts it (ss -ti): the SSH protocol's packets whole, without the TCP
// and IP headers.
double link_bytes(const SshLink& link) {
  const std::string command =
      "ss -tinH state established '( sport = :" + std::to_string(link.port) + " )'";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return 0;
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, out))
    text.append(buffer, got);
  pclose(out);
  double bytes = 0;
  for (const std::string name : {"bytes_sent:", "bytes_received:"}) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      bytes += std::strtod(text.c_str() + at + name.size(), nullptr);
    }
  }
  return bytes;
}

std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The program run through the link in the pseudo-terminal that `ssh -tt`
// makes there, its first frame drawn; `before` is what the connection had cost
// until the program started. The remote shell sleeps a second first, so that
// the counts stand still between the opening of the session and the program.
Child start_over_ssh(const Program& program, const std::string& office, const SshLink& link,
                     double& before) {
  std::string command =
      "sleep 1; cd " + shell_quoted(office) + " && exec env TERM=xterm-256color LANG=C.UTF-8";
  for (const std::string& word : program.argv) command += " " + shell_quoted(word);
  Program remote = program;
  remote.argv = {"ssh",
                 "-F",
                 "/dev/null",
                 "-tt",
                 "-p",
                 std::to_string(link.port),
                 "-i",
                 link.folder + "/client_key",
                 "-o",
                 "UserKnownHostsFile=/dev/null",
                 "-o",
                 "StrictHostKeyChecking=no",
                 "-o",
                 "BatchMode=yes",
                 "-o",
                 "LogLevel=ERROR",
                 link.user + "@127.0.0.1",
                 command};
  std::vector<Child> one{start_child(remote, office)};
  before = 0;
  auto still_since = Clock::now();
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < give_up && one.front().bytes == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain(one.front());
    const double now = link_bytes(link);
    if (now != before || now == 0) {
      before = now;
      still_since = Clock::now();
    } else if (Clock::now() - still_since > std::chrono::milliseconds(300)) {
      break;
    }
  }
  wait_until_quiet(one, std::chrono::milliseconds(300));
  return one.front();
}

// The bytes on the wire of the first frame and of each measured key over the
// link, both ways, and of the editing session in a connection of its own.
void measure_over_ssh(const Program& program, const std::string& office, const SshLink& link,
                      const Settings& settings, Results& results) {
  auto row = [&](const std::string& figure) -> std::vector<double>& {
    return results["SSH " + figure][program.name];
  };
  double before = 0;
  Child child = start_over_ssh(program, office, link, before);
  if (child.bytes == 0 || before == 0) {
    std::fprintf(stderr, "%s: no first frame over SSH\n", program.name.c_str());
    stop_child(child);
    return;
  }
  row("first frame B").push_back(link_bytes(link) - before);
  for (const std::string& key : program.ready) send_keys(child, key);
  // Characters typed and taken back, as the latency keys do at the terminal:
  // the installer's log-in takes the first key for its message and draws its
  // prompt only after a pause, and the first character typed there makes the
  // field's colours curses' default.
  for (int pair = 0; pair < 3; ++pair) {
    for (const char* key : {"x", "\x7f"}) send_keys(child, key);
  }
  for (const Step& step : program.steps) {
    const double sent_before = link_bytes(link);
    send_keys(child, step.keys);
    row(step.figure).push_back(link_bytes(link) - sent_before);
  }
  stop_child(child);
  if (program.session.empty() || settings.smoke) return;
  Child fresh = start_over_ssh(program, office, link, before);
  const double session_before = link_bytes(link);
  for (const std::string& key : split_keys(program.session)) send_keys(fresh, key);
  row(session_figure).push_back(link_bytes(link) - session_before);
  stop_child(fresh);
}

// Bytes are whole; times, processor shares and memory get the decimals that
// tell them apart.
int decimals_of(const std::string& figure) {
  return figure.ends_with("per update") ? 1
         : figure.ends_with(" B") || figure.ends_with("bytes") || figure.ends_with("KiB") ||
                 figure.find("calls") != std::string::npos || figure.starts_with("folder reads")
             ? 0
         : figure.ends_with("%") ? 3
                                 : 2;
}

std::string format_value(const std::string& figure, const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const int decimals = decimals_of(figure);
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

// The medians of an earlier run, figure -> program -> median: what a figure
// is printed beside.
using Medians = std::map<std::string, std::map<std::string, double>>;

// One "figure<TAB>program<TAB>median" line each; nothing where the file is missing.
Medians read_medians(const std::string& path) {
  Medians medians;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    medians[line.substr(0, first)][line.substr(first + 1, second - first - 1)] =
        std::strtod(line.c_str() + second + 1, nullptr);
  }
  return medians;
}

void write_medians(const std::string& path, const Results& results) {
  std::ofstream out(path);
  for (const auto& [figure, row] : results) {
    for (const auto& [program, values] : row) {
      out << figure << '\t' << program << '\t' << median(values) << '\n';
    }
  }
}

void print_results(const std::vector<Program>& programs, const Results& results,
                   const Medians& previous, const Settings& settings) {
  std::printf("80x25, TERM=xterm-256color, LANG=C.UTF-8; median [min-max] of %d run%s\n",
              settings.runs, settings.runs == 1 ? "" : "s");
  std::printf("large folder: %d files beside the data files, which are spelled in capitals\n",
              settings.large_folder_files);
  std::printf("%-30s", "");
  for (const Program& program : programs) std::printf("%-22s", program.name.c_str());
  std::printf("\n");
  for (const std::string& figure : figure_order) {
    const auto row = results.find(figure);
    if (row == results.end()) continue;
    std::printf("%-30s", figure.c_str());
    for (const Program& program : programs) {
      const auto cell = row->second.find(program.name);
      std::printf("%-22s",
                  cell == row->second.end() ? "-" : format_value(figure, cell->second).c_str());
    }
    std::printf("\n");
    const auto before = previous.find(figure);
    if (before == previous.end()) continue;
    std::printf("%-30s", "  before");
    for (const Program& program : programs) {
      const auto cell = before->second.find(program.name);
      char text[64] = "-";
      if (cell != before->second.end()) {
        std::snprintf(text, sizeof text, "%.*f", decimals_of(figure), cell->second);
      }
      std::printf("%-22s", text);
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
        if (peer.name.starts_with("vek")) continue;
        const auto theirs = row->second.find(peer.name);
        if (theirs == row->second.end() || median(theirs->second) == 0) continue;
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "  %s/%s %.2f", ours, peer.name.c_str(),
                      median(mine->second) / median(theirs->second));
        line += ratio;
      }
    }
    if (!line.empty()) std::printf("%-30s%s\n", figure.c_str(), line.c_str());
  }
}

// Each change beside its floor, the glyph bytes of the cells it changed:
// "bytes/floor ratio", of the medians.
void print_floors(const std::vector<Program>& programs, const Results& results) {
  std::printf(
      "\nbytes / floor (UTF-8 bytes of the glyphs that changed, blanks left out), medians\n");
  // One line per figure, then the keys' sum; the session is a sum of its own.
  std::vector<std::vector<std::string>> lines;
  lines.reserve(floor_figures.size() + 2);
  for (const std::string& figure : floor_figures) lines.push_back({figure});
  lines.push_back(floor_figures);
  lines.push_back({session_figure});
  for (const std::vector<std::string>& summed : lines) {
    std::printf("%-30s", summed.size() == 1 ? summed.front().c_str() : "the keys in sum");
    for (const Program& program : programs) {
      double sent = 0;
      double least = 0;
      bool measured = false;
      for (const std::string& figure : summed) {
        const auto bytes = results.find(figure);
        const auto floors = results.find(floor_of(figure));
        if (bytes == results.end() || floors == results.end()) continue;
        const auto mine = bytes->second.find(program.name);
        const auto floor = floors->second.find(program.name);
        if (mine == bytes->second.end() || floor == floors->second.end()) continue;
        sent += median(mine->second);
        least += median(floor->second);
        measured = true;
      }
      char cell[64] = "-";
      if (measured && least > 0) {
        std::snprintf(cell, sizeof cell, "%.0f/%.0f %.2f", sent, least, sent / least);
      } else if (measured) {
        std::snprintf(cell, sizeof cell, "%.0f/0", sent);
      }
      std::printf("%-22s", cell);
    }
    std::printf("\n");
  }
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
      {"vekinstl", {bin + "/vekinstl", "/DEM", "DM"}, {end}, form_steps, session, true, true});
  programs.push_back({"vekuser",
                      {bin + "/vekuser", "/x", "y"},
                      {"D", "E", "M", end},
                      form_steps,
                      "",
                      false,
                      true,
                      2});
  // Typing where the field's colours differ from most of its screen's: the
  // installer's log-in prompt (no such user) and the initials before a user is read.
  const std::vector<Step> prompt_steps = {{"typed character B", "x"}, {"Backspace B", "\x7f"}};
  programs.push_back(
      {"vekinstl log-in", {bin + "/vekinstl", "/XYZ", "DM"}, {}, prompt_steps, "", false, false});
  programs.push_back(
      {"vekuser initials", {bin + "/vekuser", "/x", "y"}, {}, prompt_steps, "", false, false});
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
  std::string previous_file;
  std::string record_file;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      settings = Settings{1, std::chrono::seconds(1), 2, 3, 10, 1000, true};
    } else if (std::strcmp(argv[i], "--previous") == 0 && i + 1 < argc) {
      previous_file = argv[++i];
    } else if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
      record_file = argv[++i];
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) {
    std::fprintf(stderr,
                 "usage: %s [--smoke] [--previous FILE] [--record FILE] BINARY-FOLDER "
                 "SAMPLE-OFFICE\n",
                 argv[0]);
    return 2;
  }
  std::error_code error;
  const std::string bin = std::filesystem::absolute(paths[0], error).string();
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<Program> programs = make_programs(bin);
  const bool traced = on_path("strace");
  if (!traced) std::fprintf(stderr, "no strace: the report's system calls are not counted\n");
  const bool counted = on_path("valgrind");
  if (!counted) std::fprintf(stderr, "no valgrind: the instructions of a start are not counted\n");
  std::string ssh_skipped;
  std::optional<SshLink> link = start_ssh_link(ssh_skipped);
  if (!link) std::fprintf(stderr, "no SSH server: %s\n", ssh_skipped.c_str());
  Results results;
  const std::string large = large_office(paths[1], settings.large_folder_files);
  for (int run = 0; run < settings.runs; ++run) {
    const std::string office = scratch_office(paths[1]);
    for (const Program& program : programs) {
      measure_session(program, office, settings, results);
      if (traced) measure_update_calls(program, office, results);
      // The smoke test counts instructions and bytes over SSH for one program only.
      const bool counted_here = !settings.smoke || &program == &programs.front();
      if (counted && counted_here) {
        if (const auto instructions = startup_instructions(program, office)) {
          results["startup instructions M"][program.name].push_back(*instructions);
        }
      }
      if (link && counted_here) measure_over_ssh(program, office, *link, settings, results);
      if (!program.prints) continue;
      if (traced) measure_printing(program, office, results);
      measure_choice_and_save(program, office, "", results);
      measure_choice_and_save(program, large, ", large folder", results);
      if (const auto reads = traced ? folder_reads(program, large) : std::nullopt) {
        results["folder reads, large folder"][program.name].push_back(*reads);
      }
    }
    measure_idle(programs, office, settings, results);
    std::filesystem::remove_all(office);
  }
  std::filesystem::remove_all(large);
  if (link) stop_ssh_link(*link);
  print_results(programs, results, previous_file.empty() ? Medians{} : read_medians(previous_file),
                settings);
  print_floors(programs, results);
  if (!link) std::printf("\nthe bytes over SSH are skipped: %s\n", ssh_skipped.c_str());
  if (!record_file.empty()) write_medians(record_file, results);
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
