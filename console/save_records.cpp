// Writing the records of saves, and keeping what each save replaced.
#include "console/save_records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "console/editor.h"
#include "console/field_names.h"
#include "console/messages.h"
#include "console/text.h"
#include "platform/files/earlier_versions.h"
#include "platform/files/office_log.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "platform/pc/system_clock.h"
#include "platform/pc/system_log.h"

namespace console {

SaveRecordsState save_records_state;

void reset_save_records() {
  save_records_state = SaveRecordsState{};
}

namespace {

constexpr std::string_view record_problem_message =
    "The Record Of This Save Could Not Be Kept... Please Hit Any Key";

// A text of the system in quotes, its quotes doubled; the system log's
// escaping of control bytes follows when the record is written.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A text of the screens or a data file: code page 437 letters as UTF-8.
std::string quoted_cp437(std::string_view text) {
  return quoted(platform::output_text_as_utf8(text));
}

// Everything a record begins with, up to its details; made now unless the
// time is given.
std::string record_head(std::string_view event, std::string_view path,
                        const std::string& time = platform::iso_time_text(platform::local_time())) {
  std::string head = time + " " + save_records_state.program + " " + std::string(event) + " " +
                     quoted(path) + " by " + quoted(platform::account_words(::geteuid())) + " on " +
                     quoted(platform::host_name());
  const std::string& user = editor_state.current_user_code;
  if (!user.empty()) head += " user " + quoted_cp437(user);
  return head;
}

// A file's lines as they stand in it: the line end and a carriage return before it dropped.
std::vector<std::string_view> file_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// One detail of a record: a changed line as told, and as told where that
// would not fit in a line of the log.
struct Detail {
  std::string told;
  std::string short_form;
};

// "; line N "FIELD" "OLD" -> "NEW"" for each line that differs; a line one
// file lacks is empty there.
std::vector<Detail> changed_lines(const DataFileDescription& file, std::string_view old_bytes,
                                  std::string_view new_bytes) {
  const std::vector<std::string_view> old_lines = file_lines(old_bytes);
  const std::vector<std::string_view> new_lines = file_lines(new_bytes);
  const std::vector<FieldName> names = field_names();
  std::vector<Detail> changes;
  for (std::size_t index = 0; index < std::max(old_lines.size(), new_lines.size()); ++index) {
    const std::string_view old_line = index < old_lines.size() ? old_lines[index] : "";
    const std::string_view new_line = index < new_lines.size() ? new_lines[index] : "";
    if (old_line == new_line) continue;
    const int line = static_cast<int>(index) + 1;
    const std::string_view name =
        index + 1 < names.size() ? std::string_view(names[index + 1].text) : "";
    Detail change;
    change.short_form = "; line " + std::to_string(line) + " " + quoted_cp437(name) + " changed";
    change.told = line == file.secret_line
                      ? change.short_form
                      : "; line " + std::to_string(line) + " " + quoted_cp437(name) + " " +
                            quoted_cp437(old_line) + " -> " + quoted_cp437(new_line);
    changes.push_back(std::move(change));
  }
  return changes;
}

// A record: its first line's text, and the details that follow it, which go
// on in lines that begin with `continued` where one line would be too long.
struct Record {
  std::string text;
  std::string continued;  // the head of a line that goes on with the details
  std::vector<Detail> details;
};

// A line of the log goes in one write, which any file system the office
// may be on keeps whole: FUSE clients (sshfs) send a write of up to 4,096
// bytes in one request, and a longer one in pieces that the server appends
// one by one, another workstation's record maybe between them.
constexpr std::size_t longest_log_line = 4096 - 1;  // and its line feed

// The record's lines, as the log holds them; a detail too long for any line
// is told in its short form.
std::vector<std::string> office_log_lines(const Record& record) {
  std::vector<std::string> lines = {platform::system_log_text(record.text)};
  const std::string continued = platform::system_log_text(record.continued);
  for (const Detail& detail : record.details) {
    std::string told = platform::system_log_text(detail.told);
    if (continued.size() + told.size() > longest_log_line) {
      told = platform::system_log_text(detail.short_form);
    }
    if (lines.back().size() + told.size() > longest_log_line) lines.push_back(continued);
    lines.back() += told;
  }
  return lines;
}

void add_problem(const std::string& problem) {
  std::string& problems = save_records_state.problem;
  problems += problems.empty() ? problem : "; " + problem;
}

// Appends the record to the office log and sends it to the system log; a
// log that cannot be written is told to the operator and to the system log.
void write_record(const Record& record, platform::LogLevel level) {
  std::string whole = record.text;
  for (const Detail& detail : record.details) whole += detail.told;
  platform::write_system_log(level, whole);
  for (const std::string& line : office_log_lines(record)) {
    if (const int error = platform::append_office_log(line); error != 0) {
      const std::string problem =
          std::string(platform::office_log_path) + ": " + platform::error_words(error, ::geteuid());
      add_problem(problem);
      platform::write_system_log(
          platform::LogLevel::error,
          save_records_state.program + ": the office log could not be written: " + problem);
      return;
    }
  }
}

void write_record(const std::string& text, platform::LogLevel level) {
  write_record(Record{text, {}, {}}, level);
}

std::string event_of(const RecordedSave& save, const platform::Replaced& replaced) {
  if (replaced.result != platform::ReplaceResult::replaced) return "failed";
  if (save.restored_version != 0) return "restored";
  return replaced.had_file ? "saved" : "created";
}

// The record of a save that had its turn, told while it holds the file's
// locks; what it replaced is kept first, so that the record names its version.
void record_replaced(const RecordedSave& save, const platform::Replaced& replaced) {
  if (replaced.result == platform::ReplaceResult::changed) return;
  const std::string time = platform::iso_time_text(platform::local_time());
  std::string record = record_head(event_of(save, replaced), save.path, time);
  if (save.restored_version != 0)
    record += " from version " + std::to_string(save.restored_version);
  if (replaced.result != platform::ReplaceResult::replaced) {
    const platform::ReplaceCause cause{replaced.step, replaced.error, ::geteuid(), std::nullopt};
    record += " reason " + quoted(platform::replace_cause_words(replaced.result, cause));
    write_record(record, platform::LogLevel::warning);
    return;
  }
  if (replaced.had_file && replaced.old_bytes) {
    const platform::KeptVersion kept = platform::keep_earlier_version(
        save.path, *replaced.old_bytes, replaced.old_mode, replaced.old_group);
    if (kept.number != 0) {
      record += " kept version " + std::to_string(kept.number);
    } else {
      const std::string why = platform::error_words(kept.error, ::geteuid());
      record += " version not kept " + quoted(why);
      add_problem(kept.path + ": " + why);
    }
  } else if (replaced.had_file) {
    // What it held is not known: no line can be told changed.
    record += " version not kept " + quoted("the file could not be read");
  }
  Record whole{record, record_head("continued", save.path, time), {}};
  if (replaced.old_bytes || !replaced.had_file) {
    whole.details = changed_lines(save.file, replaced.old_bytes.value_or(""), save.bytes);
  }
  write_record(whole, platform::LogLevel::info);
}

}  // namespace

platform::ReplaceResult replace_recorded(const RecordedSave& save,
                                         const platform::FileVersion* expected,
                                         platform::FileVersion* written,
                                         platform::ReplaceCause* cause) {
  bool recorded = false;
  platform::files_state.on_replaced = [&](const platform::Replaced& replaced) {
    recorded = true;
    record_replaced(save, replaced);
  };
  platform::ReplaceCause told;
  const platform::ReplaceResult result =
      expected != nullptr
          ? platform::replace_file_version(save.path, save.bytes, *expected, written,
                                           save.file.new_file_mode, &told)
          : platform::replace_file(save.path, save.bytes, save.file.new_file_mode, &told);
  platform::files_state.on_replaced = nullptr;
  if (!recorded && result != platform::ReplaceResult::changed) {
    write_record(record_head("failed", save.path) + " reason " +
                     quoted(platform::replace_cause_words(result, told)),
                 platform::LogLevel::warning);
  }
  if (cause != nullptr) *cause = told;
  return result;
}

std::optional<std::string> recorded_file(std::string_view record) {
  const std::size_t open = record.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  for (std::size_t at = open + 1; at < record.size(); ++at) {
    if (record[at] != '"') continue;
    if (at + 1 < record.size() && record[at + 1] == '"') {
      ++at;
      continue;
    }
    return std::string(record.substr(open, at + 1 - open));
  }
  return std::nullopt;
}

std::string recorded_file_text(std::string_view path) {
  return platform::system_log_text(quoted(path));
}

namespace {

// The text in quotes after the word in a record, as the record writes it.
std::string_view quoted_after(std::string_view record, std::string_view word) {
  const std::size_t at = record.find(word);
  if (at == std::string_view::npos) return {};
  const std::optional<std::string> found = recorded_file(record.substr(at));
  return found ? record.substr(at + word.size(), found->size()) : std::string_view{};
}

// When and by whom the log's last record of a save of the file was made.
std::string last_recorded_save(const std::string& path) {
  const platform::OfficeLogRead log = platform::read_office_log();
  if (!log.text) return {};
  const std::string file = recorded_file_text(path);
  std::string_view text = *log.text;
  std::string_view last;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view record = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (recorded_file(record) != file) continue;
    for (const std::string_view event : {" saved ", " created ", " restored "}) {
      if (record.find(event) < record.find('"')) last = record;
    }
  }
  if (last.empty()) return {};
  const std::string_view time = last.substr(0, last.find(' '));
  return std::string(time) + " by " + std::string(quoted_after(last, " by ")) + " on " +
         std::string(quoted_after(last, " on "));
}

}  // namespace

void record_overwrite_answer(const std::string& path, bool overwrite) {
  std::string record = record_head(overwrite ? "overwrite-yes" : "overwrite-no", path);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    record += "; the file changed " +
              platform::iso_time_text(platform::local_time_of(info.st_mtim.tv_sec)) +
              ", owned by " + quoted(platform::account_words(info.st_uid));
  }
  if (const std::string last = last_recorded_save(path); !last.empty()) {
    record += "; its last recorded save " + last;
  }
  write_record(record, platform::LogLevel::info);
}

void report_record_problem() {
  if (save_records_state.problem.empty()) return;
  report_message(record_problem_message, save_records_state.problem);
  save_records_state.problem.clear();
}

}  // namespace console
