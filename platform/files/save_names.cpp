// The names a fatal signal removes.
#include "platform/files/save_names.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace platform {

SaveNamesState save_names_state;

void reset_save_names() {
  for (SaveNamesState::Slot& slot : save_names_state.slots) slot.length = 0;
}

SaveName::SaveName(const std::string& path) {
  if (path.size() >= SaveNamesState::Slot{}.path.size()) return;
  for (SaveNamesState::Slot& slot : save_names_state.slots) {
    if (slot.length != 0) continue;
    std::copy(path.begin(), path.end(), slot.path.begin());
    slot.path[path.size()] = '\0';
    // The name is complete before a handler can see its length.
    std::atomic_signal_fence(std::memory_order_release);
    slot.length = static_cast<std::sig_atomic_t>(path.size());
    slot_ = &slot;
    return;
  }
}

SaveName::SaveName(SaveName&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}

SaveName::~SaveName() {
  if (slot_ != nullptr) slot_->length = 0;
}

void remove_save_names() {
  for (SaveNamesState::Slot& slot : save_names_state.slots) {
    if (slot.length > 0) ::unlink(slot.path.data());
  }
}

}  // namespace platform
