// Draws the screens of both programs on the headless backend, from a scratch
// copy of the sample office, and writes them as SVG pictures, or compares
// them with pictures written before.
//
//   screen_pictures SAMPLE_OFFICE PICTURES           writes PICTURES/<name>.svg
//   screen_pictures --compare SAMPLE_OFFICE PICTURES FAILED
//                                                    writes what differs to FAILED
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "installer/installer.h"
#include "platform/files/files.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"
#include "tools/screen_svg.h"
#include "usersetup/user_setup.h"

namespace {

namespace fs = std::filesystem;

// Plays scripted scenes of the installer and the user setup on a headless backend and turns the
// last screen presented in each into SVG text. scenes() gives both modes the same list,
// draw_scene() plays one scene in a temporary copy of the sample office, and the result is either
// stored under the scene's name or compared with the picture stored there. Drawing changes the
// process's current folder and the global emulated PC, so scenes must run one after another.
enum class Program { installer, user_setup };

struct Scene {
  std::string name;  // of the picture's file, without .svg
  std::string title;
  Program program;
  std::vector<std::string> arguments;
  std::string typed;  // before the pages
  // PgDn presses queued after typed; 0 stays on the screen that the typed text leads to.
  int pages_down = 0;
};

std::vector<Scene> scenes() {
  constexpr std::string_view installer_titles[] = {
      "office details, drives and page layout",
      "user reference variable and users 1 to 19",
      "users 20 to 38",
      "characters per line and printer sequences",
      "display and diary variables",
      "letter options, file variables, time descriptors",
      "grade table and options",
      "soft menu functions",
  };
  std::vector<Scene> list;
  // Without a slash the user code is asked for.
  list.push_back({"installer_log_in",
                  "vekinstl: the log-in screen",
                  Program::installer,
                  {"DEM", "DM"},
                  "",
                  0});
  // The bound has to match the number of titles. Screen 3, for example, takes installer_titles[2],
  // "users 20 to 38", and is reached with two PgDn presses from screen 1.
  for (int screen = 1; screen <= 8; ++screen) {
    list.push_back({"installer_screen_" + std::to_string(screen),
                    "vekinstl: screen " + std::to_string(screen) + ", " +
                        std::string(installer_titles[screen - 1]),
                    Program::installer,
                    {"/DEM", "DM"},
                    "",
                    screen - 1});
  }
  // The arguments don't choose the user, so the initials are typed. The third character ends the
  // field by itself, so no Enter has to follow DEM.
  list.push_back({"user_screen_1",
                  "vekuser: screen 1, the sample user",
                  Program::user_setup,
                  {"/DEM", "DM"},
                  "DEM",
                  0});
  list.push_back({"user_screen_2",
                  "vekuser: screen 2, the sample user",
                  Program::user_setup,
                  {"/DEM", "DM"},
                  "DEM",
                  1});
  return list;
}

// The screen on which the program waits once the scripted keys run out.
platform::VideoMemory draw_scene(const Scene& scene, const fs::path& sample_office) {
  const fs::path previous = fs::current_path();
  std::string folder = (fs::temp_directory_path() / "vek-pictures-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside the string itself, so from here on folder holds the name of
  // the folder really created.
  if (mkdtemp(folder.data()) == nullptr) throw fs::filesystem_error("mkdtemp", std::error_code());
  // The copy comes before the change of folder because sample_office may be a relative path. The
  // folder already exists, so the office's contents land directly in it.
  fs::copy(sample_office, folder, fs::copy_options::recursive);
  fs::current_path(folder);

  platform::HeadlessBackend backend;
  // A fixed clock keeps a date or time shown on a screen the same from run to run; otherwise the
  // comparison would report differences that are none.
  backend.set_time({2026, 12, 20, 9, 5, 0, 0, 0});
  backend.queue_text(scene.typed);
  for (int page = 0; page < scene.pages_down; ++page) backend.queue_keys({platform::key_pgdn});
  platform::reset_pc(&backend);
  platform::reset_files();
  // Running out of scripted keys ends the program with ProgramExit, which is how a scene is meant
  // to stop, so the exit is swallowed.
  try {
    if (scene.program == Program::installer) {
      installer::run_installer(scene.arguments);
    } else {
      usersetup::run_user_setup(scene.arguments);
    }
  } catch (const platform::ProgramExit&) {
  }
  // The global PC must let go of the backend before this function returns, as the backend is a
  // local object.
  platform::reset_pc(nullptr);
  // Going back first keeps the process out of a folder about to be deleted, and makes the caller's
  // relative picture paths resolve again.
  fs::current_path(previous);
  fs::remove_all(folder);
  return backend.presented();
}

// A file that cannot be opened reads as an empty string, so compare_pictures() asks separately
// whether the picture exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the test brings out errors of bytes still buffered; a failed open also ends up
  // as false here.
  return static_cast<bool>(out.flush());
}

// Stops at the first picture that cannot be written; those stored before it stay.
int write_pictures(const fs::path& sample_office, const fs::path& pictures) {
  fs::create_directories(pictures);
  for (const Scene& scene : scenes()) {
    const fs::path file = pictures / (scene.name + ".svg");
    if (!write_file(file,
                    pictures::render_screen_svg(draw_scene(scene, sample_office), scene.title))) {
      std::fprintf(stderr, "screen_pictures: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}

// A picture missing or different fails; the picture drawn now goes to failed
// for a reviewer, who runs `make screens` to take it.
int compare_pictures(const fs::path& sample_office, const fs::path& pictures,
                     const fs::path& failed) {
  // Counts rather than returning at once, so one run reports each scene that differs. Pictures
  // that belong to no scene are not looked at.
  int differences = 0;
  for (const Scene& scene : scenes()) {
    const std::string drawn =
        pictures::render_screen_svg(draw_scene(scene, sample_office), scene.title);
    const fs::path committed = pictures / (scene.name + ".svg");
    // The comparison is byte for byte, so a change in the SVG's formatting counts as a difference
    // even if the screen looks the same.
    if (fs::exists(committed) && read_file(committed) == drawn) continue;
    ++differences;
    fs::create_directories(failed);
    write_file(failed / (scene.name + ".svg"), drawn);
    std::fprintf(stderr, "%s %s; the screen drawn now is in %s\n", committed.c_str(),
                 fs::exists(committed) ? "differs from the screen drawn now" : "is missing",
                 (failed / (scene.name + ".svg")).c_str());
  }
  if (differences > 0) std::fprintf(stderr, "run `make screens` to take the pictures drawn now\n");
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 2) return write_pictures(arguments[0], arguments[1]);
  if (arguments.size() == 4 && arguments[0] == "--compare") {
    return compare_pictures(arguments[1], arguments[2], arguments[3]);
  }
  std::fprintf(stderr,
               "usage: screen_pictures SAMPLE_OFFICE PICTURES\n"
               "       screen_pictures --compare SAMPLE_OFFICE PICTURES FAILED\n");
  // Status 2 sets wrong usage apart from 1, which means a failed write or differing pictures.
  return 2;
}
