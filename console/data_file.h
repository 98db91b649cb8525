// What a data file is (its name, lines, line ends, new-file mode and the texts
// of its save), and the reading and saving every program does through it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace console {

// One line of a data file: the value slot of the form that holds it, and the
// colour-table entry it also gives (0 for none).
struct DataFileLine {
  int slot = 0;
  int colour_entry = 0;
};

struct DataFileDescription {
  std::string_view name;             // "key file", as --check names it
  std::string_view dos_name_prefix;  // "keys\\key.": the code follows it
  // Line n at index n (index 0 unused); a save writes every line, in order.
  std::span<const DataFileLine> lines;
  int created_lines = 0;  // of a new file as the program first writes it
  std::string_view line_end;
  mode_t new_file_mode = 0666;        // less the umask
  std::string_view changed_question;  // asked before overwriting another program's change
  std::string_view failed_message;    // the program's message for a save that failed
};

constexpr int saved_lines(const DataFileDescription& file) {
  return static_cast<int>(file.lines.size()) - 1;
}

// The Linux path of the file a code names, found under any letter case;
// nothing when the code cannot name a file without leaving the office folder.
std::optional<std::string> data_file_path(const DataFileDescription& file, std::string_view code);

// The path as the operator is told of it, also for a code that names no file.
std::string data_file_name(const DataFileDescription& file, std::string_view code);

// The file's bytes; nothing when the code names no file, a symbolic link
// takes the file out of the office folder, or it does not open. version, when
// given, becomes the version read, or that of no file when none was: so a file
// that could not be read is never overwritten unasked.
std::optional<std::string> read_data_file(const DataFileDescription& file, std::string_view code,
                                          platform::FileVersion* version = nullptr);

// The file's lines from the form's value slots, each ended as the file's are.
std::string data_file_bytes(const DataFileDescription& file);

enum class SaveResult {
  saved,
  declined,  // the file had changed, and the operator chose not to overwrite it
  failed,    // not written; where the save was atomic the file stays as it was
};

// Writes the form's values as the file the code names. When the file is no
// longer the version the program last read or wrote, the changed question is
// asked first, and no writes nothing. version becomes the version written.
SaveResult save_data_file(const DataFileDescription& file, std::string_view code,
                          platform::FileVersion& version);

}  // namespace console
