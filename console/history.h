// --history and --restore: a data file's records from the office log with the
// earlier versions kept of it, and putting one of those back.
#pragma once

#include <string>
#include <string_view>

#include "console/data_file.h"

namespace console {

// Exit statuses of --history; --restore has them too, 1 for a version that is not kept.
inline constexpr int history_found = 0;
inline constexpr int history_none = 1;
inline constexpr int history_unreadable = 2;

// What an option writes to standard output and to standard error.
struct OptionRun {
  int status = history_found;
  std::string out;
  std::string err;
};

// The file's records from the office log, the oldest first, then a line for
// each earlier version that can be restored, with the command that does it
// (restore_command and the version's number). Status 1 when the log holds no
// record of the file, 2 when it cannot be read.
OptionRun list_history(const DataFileDescription& file, std::string_view code,
                       std::string_view restore_command);

// Puts the file's earlier version back as a save does (the save's lock, atomic,
// what it replaces kept in turn), recorded as a restore. version is the
// number --history names.
OptionRun restore_version(const DataFileDescription& file, std::string_view code,
                          std::string_view version);

}  // namespace console
