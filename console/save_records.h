// The record of every save: a line in the office log, which travels with the
// data and reads the same from every workstation, and the same line in the
// system log; and the bytes each save replaced, kept as an earlier version.
//
// A record is one line:
//   TIME PROGRAM EVENT "FILE" by "ACCOUNT" on "HOST" [user "CODE"] [DETAILS][; CHANGE]...
// TIME is ISO 8601 with its zone; EVENT is saved, created (a new file),
// restored, failed, overwrite-yes or overwrite-no (the answer to the question
// whether to overwrite a file that changed since it was read). DETAILS are
// "from version N" for a restore, "kept version N" (or "version not kept"
// and why) for what the save replaced, "reason" and why for a failure, and
// for an overwrite whose change it replaces, as far as can be told. Each
// CHANGE is a line that changed: line N "FIELD" "OLD" -> "NEW", or for the
// password line N "FIELD" changed, never its value. A text in quotes has its
// quotes doubled; code page 437 letters are written as UTF-8; control bytes
// and backslashes as \xNN, as the system log writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/data_file.h"
#include "platform/files/files.h"

namespace console {

struct SaveRecordsState {
  std::string program;  // as records name it: "vekinstl"
  // Why records or the version a save replaced were not kept since the
  // operator was last told; empty when all were.
  std::string problem;
};

extern SaveRecordsState save_records_state;
void reset_save_records();

// What a save writes, for its record.
struct RecordedSave {
  const DataFileDescription& file;
  std::string path;  // the file as the program names it
  std::string_view bytes;
  int restored_version = 0;  // the version a restore puts back; 0 for any other save
};

// Replaces the file as platform::replace_file_version does (as
// platform::replace_file where expected is null). While the save holds the
// file's locks, the bytes it replaced are kept as an earlier version and the
// save is recorded; a save that never had its turn is recorded after it.
// Neither stops a save: what could not be kept is in the problem.
platform::ReplaceResult replace_recorded(const RecordedSave& save,
                                         const platform::FileVersion* expected,
                                         platform::FileVersion* written,
                                         platform::ReplaceCause* cause);

// Records the answer to the question whether to overwrite the file, which
// changed since it was read, and whose change that was as far as can be told:
// the file's owner and time, and the log's last save of it.
void record_overwrite_answer(const std::string& path, bool overwrite);

// The file a record names, as written in the record; nothing for a line that is no record.
std::optional<std::string> recorded_file(std::string_view record);

// A file's path as a record writes it, to compare with recorded_file.
std::string recorded_file_text(std::string_view path);

// Tells the operator, on the status line, that the last save's record or
// earlier version could not be kept, and why below; nothing when they were.
void report_record_problem();

}  // namespace console
