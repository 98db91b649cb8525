// The local date and time of the machine the programs run on.
#pragma once

#include "platform/pc/backend.h"

namespace platform {

// The system clock in the local time zone (TZ), as a real backend shows it.
LocalTime read_system_clock();

}  // namespace platform
