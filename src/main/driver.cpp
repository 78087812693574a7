#include "main/driver.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/command_line.h"
#include "main/messages.h"
#include "reader/reader.h"
#include "table/table.h"

namespace tolvane {

namespace {

Failure log_open_failed() { return {text_with("Failed to open log file: ", kLogName), false, Framing::bare}; }
Failure output_write_failed() { return {text_with("Failed to write file: ", kOutputName)}; }
Failure output_open_failed() { return {text_with("Failed to open file: ", kOutputName)}; }
Failure same_file_failure(std::string_view name) {
  return {text_with("Input and output are the same file: ", name)};
}

Outcome outcome_of(ReadResult result, const std::string& path) {
  switch (result) {
    case ReadResult::ok:
      break;
    case ReadResult::read_error:
      return Failure{text_with("Failed to read file: ", path)};
    case ReadResult::out_of_memory:
      return Failure{text_with("Out of memory reading file: ", path)};
  }
  return std::nullopt;
}

Outcome outcome_of(WriteResult result) {
  switch (result) {
    case WriteResult::ok:
      break;
    case WriteResult::log_failed:
    case WriteResult::log_and_output_failed:
      return log_write_failed();
    case WriteResult::output_failed:
      return output_write_failed();
    case WriteResult::out_of_memory:
      return Failure{text_with("Out of memory writing file: ", kOutputName)};
  }
  return std::nullopt;
}

/// A file the run opened. It is closed when the run ends, however the run ends; a run that fails
/// has reported its failure already, so a failure to close is not reported on top.
template <class File, File kNone>
class OpenFile {
 public:
  explicit OpenFile(File file) : file_(file) {}
  ~OpenFile() {
    if (file_ != kNone) (void)platform::close_file(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  [[nodiscard]] File get() const { return file_; }
  [[nodiscard]] bool is_open() const { return file_ != kNone; }
  /// Closes the file now; false if closing failed.
  bool close() { return platform::close_file(std::exchange(file_, kNone)); }

 private:
  File file_;
};

/// The record file, read through the C runtime in binary mode.
using InputFile = OpenFile<std::FILE*, nullptr>;

/// The log or the table: written by the tool itself, a line to a system write, with the
/// platform's line ends made here. No buffer lies between, so each line is on its way to the
/// file as soon as it is written; a line that fails part way is cut off again, so the file ends
/// at its last whole line.
class OwnTextFile final : public LineSink {
 public:
  explicit OwnTextFile(platform::OwnFile file) : file_(file) {}

  bool write_line(std::string_view line) override { return platform::write_all(file_.get(), line); }
  [[nodiscard]] platform::OwnFile get() const { return file_.get(); }
  [[nodiscard]] bool is_open() const { return file_.is_open(); }
  [[nodiscard]] std::optional<platform::FileId> identify() const { return platform::identify(file_.get()); }
  bool close() { return file_.close(); }

 private:
  OpenFile<platform::OwnFile, platform::kNoFile> file_;
};

/// Whether `name` still reaches `file`, where the system can tell which file `file` is.
bool still_named(const OwnTextFile& file, const platform::FileName& name) {
  const std::optional<platform::FileId> id = file.identify();
  return !id || same_file(platform::identify(name), id);
}

/// Opens the record file; nullptr if it cannot be opened or is a directory, which some systems
/// open for reading but which is no record file.
std::FILE* open_record_file(const platform::FileName& name) {
  std::error_code error;
  if (std::filesystem::is_directory(name.native, error)) return nullptr;
  return platform::open_for_reading(name);
}

/// The run once the log is open, up to the table written and the output closed.
Outcome run_logged(Messages& messages, OwnTextFile& log, const platform::FileName& log_name,
                   const std::vector<platform::FileName>& arguments, InputFile& input,
                   const platform::FileName& output_name, const platform::TextConventions& text) {
  if (arguments.empty()) return Failure{"Usage: tolvane tolvane.inp", true, Framing::spaced};
  const std::string& path = arguments.front().shown;
  if (!input.is_open()) return Failure{text_with("Unable to open file: ", path)};
  if (Outcome failed = messages.progress(text_with("Opening Input file: ", path))) return failed;

  const std::optional<platform::FileId> output_id = platform::identify(output_name);
  // Creating the output would truncate the very file about to be read.
  if (same_file(platform::identify(input.get()), output_id)) return same_file_failure(kOutputName);
  // Nor can the table be the log: the rows and the messages would overwrite each other.
  if (same_file(log.identify(), output_id)) return output_open_failed();
  // A log whose name went elsewhere while the record file opened or the first messages were
  // written is no longer this run's: the table it would write is for no one.
  if (!still_named(log, log_name)) return log_write_failed();
  // The table is held as the log is, by whatever name another run reached it (a link from another
  // folder), before it is emptied: a table another run is writing is left to that run.
  OwnTextFile output(platform::hold_for_writing(output_name));
  if (!output.is_open() || !platform::empty_file(output.get())) return output_open_failed();
  messages.mute_console_on(output.identify());
  if (Outcome failed = messages.progress(text_with("Opening Output file: ", kOutputName))) return failed;
  if (Outcome failed = messages.progress(text_with("Reading Input file: ", path))) return failed;

  DesignatorMap map;
  if (Outcome failed = outcome_of(read_records(input.get(), map, text.eof_byte_ends_input), path))
    return failed;
  if (Outcome failed = messages.progress(text_with("Closing Input file: ", path))) return failed;
  (void)input.close();  // a failure to close an input that was read to its end loses nothing

  const WriteResult written = write_table(map, log, output, text.line_end);
  if (written == WriteResult::log_failed || written == WriteResult::log_and_output_failed) {
    // The table went on to its end after the log failed, unless it failed too; a table that is
    // not whole is said first, so that the log's message alone never leaves one trusted.
    const bool table_whole =
        written == WriteResult::log_failed && still_named(output, output_name) && output.close();
    if (!table_whole) (void)messages.report({output_write_failed().text, false});
    return log_write_failed();
  }
  if (Outcome failed = outcome_of(written)) return failed;
  if (Outcome failed = messages.progress(text_with("Closing Output file: ", kOutputName))) return failed;
  // Complete only if the folder holds what this run wrote: a table or a log whose name was
  // removed, or moved onto another file, meanwhile was written for no one. Asked while both are
  // still open, so that whatever becomes of them once closed is no longer this run's.
  if (!still_named(output, output_name)) return output_write_failed();
  if (!still_named(log, log_name)) return log_write_failed();
  if (!output.close()) return output_write_failed();
  return std::nullopt;
}

/// Runs the tool on the command line's first argument after the program name: logs every phase,
/// builds the table and writes it; returns the exit status, 0 after a complete run and 1 after
/// any failure. Throws std::bad_alloc only where no message of its own is left to report it.
int run(int argc, platform::NativeChar** argv, Messages& messages, const platform::TextConventions& text) {
  const platform::FileName log_name = platform::fixed_name(kLogName);
  const platform::FileName output_name = platform::fixed_name(kOutputName);
  // A console stream that is the log or the table as they stand takes no message, not even that
  // of a run which ends before creating them: it would write into a file the run leaves as it is.
  const std::optional<platform::FileId> old_log_id = platform::identify(log_name);
  messages.mute_console_on(old_log_id);
  messages.mute_console_on(platform::identify(output_name));
  const std::vector<platform::FileName> arguments = platform::take_arguments(argc, argv);
  // The folder and the log are held for this run alone until it ends, from before anything can
  // wait (opening a record file that is a FIFO waits for a writer): a second run in the same
  // folder meanwhile would mix its table into this one's, so it stops before creating anything.
  // The folder stays held whatever becomes of the log's name (removed, renamed); the log's own
  // hold covers a log reached from two folders, and systems that hold no folder.
  const platform::FolderHold folder_hold = platform::hold_current_folder();
  const OpenFile<platform::OwnFile, platform::kNoFile> folder(folder_hold.file);
  if (folder_hold.refused) return messages.report(log_open_failed());
  OwnTextFile log(platform::hold_for_writing(log_name));
  if (!log.is_open()) return messages.report(log_open_failed());
  const std::optional<platform::FileId> log_id = log.identify();
  // The log is emptied only once the record file is known not to be it: emptying the log would
  // empty the record file before a byte was read.
  InputFile input(arguments.empty() ? nullptr : open_record_file(arguments.front()));
  if (input.is_open()) {
    const std::optional<platform::FileId> input_id = platform::identify(input.get());
    messages.mute_console_on(input_id);
    if (same_file(input_id, old_log_id)) {
      return messages.report({same_file_failure(kLogName).text, false});
    }
    // A log that this run has just created held no records: the record file named is missing.
    if (same_file(input_id, log_id)) (void)input.close();
  }
  // Opening the record file can wait (a FIFO): a log whose name went elsewhere meanwhile may be an
  // earlier run's, kept under another name, and is neither emptied nor written.
  if (!still_named(log, log_name)) return messages.report(log_write_failed());
  if (!platform::empty_file(log.get())) return messages.report(log_open_failed());
  messages.mute_console_on(log_id);
  messages.set_log(&log);

  const Outcome outcome = run_logged(messages, log, log_name, arguments, input, output_name, text);
  const int status = outcome ? messages.report(*outcome) : 0;
  // Every line was written as it came; closing can still fail, and then the log is not what the
  // messages said it is.
  messages.set_log(nullptr);
  if (!log.close() && status == 0) return messages.report(log_write_failed());
  return status;
}

}  // namespace

int main_entry(int argc, platform::NativeChar** argv, std::FILE* out, std::FILE* err) {
  platform::ignore_write_signals();
  const platform::TextConventions text = platform::text_conventions();
  Messages messages(out, err, text.line_end);
  try {
    // Asked for before anything else, so that asking for help creates no log.
    const platform::CommandLineConventions conventions = platform::command_line_conventions();
    const Request request = request_of(argc, argv, conventions);
    if (request != Request::run) return answer(request, conventions, out, messages);
    return run(argc, argv, messages, text);
  } catch (const std::bad_alloc&) {
    // The reader and the table writer report their own; this is anything else that runs out. It
    // goes to standard error alone, muted as every message is: the log it may point at is gone
    // with the run, and a message that is not logged allocates nothing (the text fits a string's
    // own buffer).
    return messages.report({"Out of memory", false});
  }
}

}  // namespace tolvane
