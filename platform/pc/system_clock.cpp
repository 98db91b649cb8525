// The system clock read as the PC's DOS date and time services gave it.
#include "platform/pc/system_clock.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

LocalTime local_time_at(std::time_t seconds, int millisecond) {
  tm local{};
  localtime_r(&seconds, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     local.tm_sec,
                   millisecond,          local.tm_wday,    static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace

LocalTime read_system_clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return local_time_at(now.tv_sec, static_cast<int>(now.tv_nsec / 1'000'000));
}

LocalTime local_time_of(std::time_t when) {
  return local_time_at(when, 0);
}

std::string iso_time_text(const LocalTime& time) {
  const int offset = std::abs(time.utc_offset_minutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year % 10000,
                time.month % 100, time.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100, time.utc_offset_minutes < 0 ? '-' : '+', (offset / 60) % 100,
                offset % 60);
  return text;
}

}  // namespace platform
