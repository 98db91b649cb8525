// The system clock read as the PC's DOS date and time services gave it.
#include "platform/pc/system_clock.h"

#include <ctime>

namespace platform {

LocalTime read_system_clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1'000'000),
                   local.tm_wday};
}

}  // namespace platform
