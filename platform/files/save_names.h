// The names a save under way has made (its temporary file, the old file's
// second name, its lock file), so that the handler of a fatal signal removes
// them: the process ends before the save could.
#pragma once

#include <array>
#include <csignal>
#include <string>

namespace platform {

struct SaveNamesState {
  struct Slot {
    std::array<char, 4096> path{};
    // Set only once the path is complete; 0 for a free slot.
    volatile std::sig_atomic_t length = 0;
  };
  std::array<Slot, 4> slots{};
};

extern SaveNamesState save_names_state;
void reset_save_names();

// Names path as made by the save under way while it lives; it removes
// nothing itself.
class SaveName {
 public:
  explicit SaveName(const std::string& path);
  ~SaveName();
  // The name passes to the new owner; the one moved from names nothing.
  SaveName(SaveName&& other) noexcept;
  SaveName(const SaveName&) = delete;
  SaveName& operator=(const SaveName&) = delete;

 private:
  SaveNamesState::Slot* slot_ = nullptr;
};

// Removes every name of the save under way. Only async-signal-safe calls: the
// handler of a fatal signal calls it.
void remove_save_names();

}  // namespace platform
