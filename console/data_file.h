// What a data file is (its name, lines, line ends, new-file mode and the texts
// of its save), and the reading and saving every program does through it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace console {

// A line that also gives an entry of the colour table.
struct ColourLine {
  int line;
  int colour_entry;
};

// A part of the screen that the programs draw in the colours of two lines:
// where the text comes out in the colour of its background, it is drawn blank.
struct ColourRegion {
  std::string_view name;  // as the user setup's colour table names it
  int background_line;
  int text_line;
};

// Lines a load reads in turn. A group that stops at the end of the file ends
// with the read that met it, so a short file leaves the values of the group's
// later lines as the form held them; any other group reads on, and its lines
// past the end come in empty.
struct ReadGroup {
  int first_line;
  int last_line;
  bool stops_at_end;
};

// A line of a new file that is not empty.
struct NewFileLine {
  int line;
  std::string_view text;
};

// Everything about a data file that its readers and writers need: load, save,
// --check, --report, the tests and the fuzzers take it from here.
struct DataFileDescription {
  std::string_view name = {};             // "key file", as --check names it
  std::string_view dos_name_prefix = {};  // "keys\\key.": the code follows it
  // Line n holds value slot n of the form; a save writes lines 1 to line_count.
  int line_count = 0;
  // The line counts of files that earlier versions of the program wrote,
  // read as they are and valid: a save writes the new lines out.
  std::span<const int> older_line_counts = {};
  std::span<const ReadGroup> read_groups = {};  // how a load reads the lines, in order
  std::span<const ColourLine> colour_lines = {};
  std::span<const ColourRegion> colour_regions = {};  // in the colour table's order
  // A line whose value no record, log or listing ever shows in any form, only
  // that it changed (the user file's password); 0 for none.
  int secret_line = 0;
  // What the program writes when it creates the file itself: this many lines,
  // empty but for new_file_lines. 0 when only a save of the form creates it.
  int new_file_line_count = 0;
  std::span<const NewFileLine> new_file_lines = {};
  std::string_view line_end = {};
  mode_t new_file_mode = 0666;             // less the umask
  std::string_view changed_question = {};  // asked before overwriting another program's change
  std::string_view failed_message = {};    // the program's message for a save that failed
};

// The line counts --check takes as the program's: the saved one, the older
// ones, and that of a new file.
std::vector<int> valid_line_counts(const DataFileDescription& file);

// The colour-table entry a line gives; 0 for none.
int colour_entry_of(const DataFileDescription& file, int line);

// Whether text in the colours of these two lines' values, read as numbers as
// the programs read them, is drawn in the colour of its background.
bool draws_blank(std::string_view background_value, std::string_view text_value);
// The colour both take, as a cell shows it.
int drawn_colour(std::string_view background_value, std::string_view text_value);

// The regions the form's values would draw blank, in the colour table's order.
std::vector<std::string_view> blank_colour_regions(const DataFileDescription& file);

// The bytes of a file the program creates itself.
std::string new_file_bytes(const DataFileDescription& file);

// The Linux path of the file a code names, found under any letter case;
// nothing when the code cannot name a file without leaving the office folder.
std::optional<std::string> data_file_path(const DataFileDescription& file, std::string_view code);

// The path as the operator is told of it, also for a code that names no file.
std::string data_file_name(const DataFileDescription& file, std::string_view code);

// The file's bytes, or why they were not read: also a code that names no
// file, or a symbolic link that takes the file out of the office folder.
// version, when given, becomes the version read, or that of no file when none
// was: so a file that could not be read is never overwritten unasked.
platform::FileRead read_data_file(const DataFileDescription& file, std::string_view code,
                                  platform::FileVersion* version = nullptr);

// Why a file was not read, in the operator's words, after its name.
std::string read_problem_text(const DataFileDescription& file, std::string_view code,
                              const platform::FileRead& read);

// The same for a code that names no file in the office folder.
std::string no_file_text(const DataFileDescription& file, std::string_view code);

// Reads the file's bytes into the form's value slots by its read groups, and
// the colour lines also into the colour table.
void take_data_file_values(const DataFileDescription& file, std::string_view bytes);

// Reads the file the code names into the form, as take_data_file_values does;
// where it was not read (read_data_file), the form is as it was.
platform::FileRead load_data_file(const DataFileDescription& file, std::string_view code,
                                  platform::FileVersion& version);

// The file's lines from the form's value slots, each ended as the file's are.
std::string data_file_bytes(const DataFileDescription& file);

enum class SaveResult {
  saved,
  declined,  // the file had changed, and the operator chose not to overwrite it
  failed,    // not written; where the save was atomic the file stays as it was
};

// Writes the form's values as the file the code names. When the file is no
// longer the version the program last read or wrote, the changed question is
// asked first, and no writes nothing. version becomes the version written;
// reason, when given, says why a save failed. While the save waits for
// another's lock, the status line says whose, and Esc gives the save up.
SaveResult save_data_file(const DataFileDescription& file, std::string_view code,
                          platform::FileVersion& version, std::string* reason = nullptr);

}  // namespace console
