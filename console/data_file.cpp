// Saving a data file with the changed-on-disk question.
#include "console/data_file.h"

#include "console/messages.h"

namespace console {

SaveOutcome save_data_file(const std::string& path, std::string_view bytes,
                           platform::FileVersion& version, std::string_view changed_question,
                           mode_t new_file_mode) {
  platform::FileVersion expected = version;
  for (;;) {
    // The version is compared under the file's lock, so no other save can come
    // between the check and the write.
    const platform::ReplaceResult result =
        platform::replace_file_version(path, bytes, expected, &version, new_file_mode);
    if (result == platform::ReplaceResult::replaced) return SaveOutcome::saved;
    if (result != platform::ReplaceResult::changed) return SaveOutcome::failed;
    if (!ask_yes_no(changed_question)) return SaveOutcome::declined;
    // Overwrite what is there now; should it change again meanwhile, ask again.
    expected = platform::file_version(path);
  }
}

}  // namespace console
