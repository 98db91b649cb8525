// Reading a data file's history, and restoring an earlier version.
#include "console/history.h"

#include <unistd.h>

#include <cerrno>

#include "console/file_check.h"
#include "console/save_records.h"
#include "platform/files/earlier_versions.h"
#include "platform/files/office_log.h"
#include "platform/pc/cp437.h"

namespace console {

OptionRun list_history(const DataFileDescription& file, std::string_view code,
                       std::string_view restore_command) {
  OptionRun run;
  const std::optional<std::string> named = data_file_path(file, code);
  if (!named) {
    run.status = history_unreadable;
    run.err = no_file_text(file, code);
    return run;
  }
  const std::string& path = *named;
  const platform::OfficeLogRead log = platform::read_office_log();
  if (!log.text && log.error != ENOENT) {
    run.status = history_unreadable;
    run.err = std::string(platform::office_log_path) +
              ": cannot be read: " + platform::error_words(log.error, ::geteuid());
    return run;
  }
  const std::string wanted = recorded_file_text(path);
  std::string_view text = log.text ? std::string_view(*log.text) : std::string_view{};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view record = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (recorded_file(record) == wanted) {
      run.out += record;
      run.out += '\n';
    }
  }
  if (run.out.empty()) run.status = history_none;
  for (const platform::EarlierVersion& version : platform::earlier_versions(path)) {
    run.out += "version " + std::to_string(version.number) + " kept " + version.kept_at + ", " +
               std::to_string(version.size) + " bytes: " + std::string(restore_command) + " " +
               std::to_string(version.number) + "\n";
  }
  return run;
}

OptionRun restore_version(const DataFileDescription& file, std::string_view code,
                          std::string_view version) {
  OptionRun run;
  run.status = history_unreadable;
  if (version.empty() || version.size() > 9 ||
      version.find_first_not_of("0123456789") != std::string_view::npos) {
    run.err = "the version is a number that --history names, not " + quoted_bytes(version);
    return run;
  }
  const int number = std::stoi(std::string(version));
  const std::optional<std::string> path = data_file_path(file, code);
  if (!path) {
    run.err = no_file_text(file, code);
    return run;
  }
  const std::string shown = platform::escape_control_bytes(*path);
  const platform::FileRead read = platform::read_earlier_version(*path, number);
  if (!read) {
    if (read.problem == platform::ReadProblem::missing) run.status = history_none;
    run.err = shown + ": version " + std::string(version) +
              (read.problem == platform::ReadProblem::missing
                   ? " is not kept; --history names those that are"
                   : " cannot be read: " + platform::read_problem_words(read));
    return run;
  }
  platform::ReplaceCause cause;
  const platform::ReplaceResult result =
      replace_recorded({file, *path, *read.bytes, number}, nullptr, nullptr, &cause);
  if (result != platform::ReplaceResult::replaced) {
    run.err = shown + ": not restored: " + platform::replace_cause_words(result, cause);
    return run;
  }
  run.status = history_found;
  run.out = shown + ": version " + std::string(version) + " restored\n";
  if (!save_records_state.problem.empty()) {
    run.err = "the record of the restore could not be kept: " + save_records_state.problem;
  }
  return run;
}

}  // namespace console
