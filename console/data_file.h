// Saving a data file that the operator read before: a change that another
// program made to it since is never overwritten unasked.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/files.h"

namespace console {

enum class SaveOutcome {
  saved,
  declined,  // the file had changed and the operator chose not to overwrite it
  failed,    // the file could not be written; it stays as it was where the save was atomic
};

// Writes bytes as the file at path. When the file is no longer the version
// the program last read or wrote, changed_question is asked first, and no
// writes nothing. version becomes the version written.
SaveOutcome save_data_file(const std::string& path, std::string_view bytes,
                           platform::FileVersion& version, std::string_view changed_question,
                           mode_t new_file_mode = 0666);

}  // namespace console
