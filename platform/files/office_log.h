// The office log: a line for every save of a data file, appended by every
// workstation of the office folder and never rewritten.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/write_all.h"

namespace platform {

// In the office folder, beside the user files, under a name that no data
// file of the office system has.
inline constexpr std::string_view office_log_path = "vek-saves.log";

// The write the log is appended with, as a seam through which tests make it
// fail as a read-only or full disk would; the default is the real call.
struct OfficeLogState {
  WriteCall write = ::write;
};
extern OfficeLogState office_log_state;
void reset_office_log();

// Appends the record and a line feed with one write to the log opened with
// O_APPEND, so that records of several workstations never interleave; on a
// share's client that opens no file for appending (smbnetfs), at the end
// under the log's own lock file ".vek-saves.log.lock". A log
// that is not there yet is created (in a folder shared by its group, open to
// the group). 0, or the errno of the call that failed.
int append_office_log(std::string_view record);

struct OfficeLogRead {
  std::optional<std::string> text;  // the whole log; nothing where it was not read
  int error = 0;                    // why not: ENOENT for a log not made yet
};

OfficeLogRead read_office_log();

}  // namespace platform
