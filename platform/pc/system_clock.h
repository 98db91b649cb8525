// The local date and time of the machine the programs run on.
#pragma once

#include <ctime>
#include <string>

#include "platform/pc/backend.h"

namespace platform {

// The system clock in the local time zone (TZ), as a real backend shows it.
LocalTime read_system_clock();

// A moment of the system clock (a file's modification time) in the local time zone.
LocalTime local_time_of(std::time_t when);

// The time as records give it, ISO 8601 with its zone: 2026-12-31T06:10:06+00:00.
std::string iso_time_text(const LocalTime& time);

}  // namespace platform
