#include "main/driver.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/check_files.h"
#include "main/command_line.h"
#include "main/messages.h"
#include "main/texts.h"
#include "reader/reader.h"
#include "table/table.h"

namespace tolvane {

namespace {

using platform::FileId;
using platform::FileName;
using platform::HeldFile;
using platform::same_file;

Outcome outcome_of(ReadResult result, const std::string& path) {
  switch (result) {
    case ReadResult::ok:
      break;
    case ReadResult::read_error:
      return texts::input_not_read(path);
    case ReadResult::out_of_memory:
      return texts::out_of_memory_reading(path);
  }
  return std::nullopt;
}

/// The record file, read through the C runtime in binary mode. It is closed when the run ends,
/// however the run ends; a run that fails has reported its failure already, so a failure to close
/// is not reported on top.
class InputFile {
 public:
  InputFile(platform::Platform& system, std::FILE* file) : system_(system), file_(file) {}
  ~InputFile() {
    if (file_ != nullptr) (void)system_.close(file_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  [[nodiscard]] std::FILE* get() const { return file_; }
  [[nodiscard]] bool is_open() const { return file_ != nullptr; }
  /// Closes the file now; false if closing failed.
  bool close() { return system_.close(std::exchange(file_, nullptr)); }

 private:
  platform::Platform& system_;
  std::FILE* file_;
};

/// One run, from its files' names to its exit status.
class Run {
 public:
  Run(platform::Platform& system, Messages& messages)
      : system_(system),
        messages_(messages),
        text_(system.text_conventions()),
        log_name_(system.fixed_name(texts::kLogName)),
        table_name_(system.fixed_name(texts::kTableName)) {}

  /// Runs the tool on the command line's first argument after the program name: logs every phase,
  /// builds the table and writes it; returns the exit status, 0 after a complete run and 1 after
  /// any failure. Throws std::bad_alloc only where no message of its own is left to report it.
  int run(int argc, platform::NativeChar** argv);

 private:
  Outcome run_logged(HeldFile& log, const std::vector<FileName>& arguments, InputFile& input);
  Outcome write_and_close_table(const DesignatorMap& map, HeldFile& log, HeldFile& table);

  /// Whether `name` still reaches `file`, where the system can tell which file `file` is.
  [[nodiscard]] bool still_named(const HeldFile& file, const FileName& name) const {
    const std::optional<FileId> id = file.identify();
    return !id || same_file(system_.identify(name), id);
  }

  platform::Platform& system_;
  Messages& messages_;
  const platform::TextConventions text_;
  const FileName log_name_;
  const FileName table_name_;
};

int Run::run(int argc, platform::NativeChar** argv) {
  // A console stream that is the log or the table as they stand takes no message, not even that
  // of a run which ends before creating them: it would write into a file the run leaves as it is.
  const std::optional<FileId> old_log_id = system_.identify(log_name_);
  messages_.mute_console_on(old_log_id);
  messages_.mute_console_on(system_.identify(table_name_));
  const std::vector<FileName> arguments = system_.take_arguments(argc, argv);
  // The folder and the log are held for this run alone until it ends, from before anything can
  // wait (opening a record file that is a FIFO waits for a writer): a second run in the same
  // folder meanwhile would mix its table into this one's, so it stops before creating anything.
  // The folder stays held whatever becomes of the log's name (removed, renamed); the log's own
  // hold covers a log reached from two folders, and systems that hold no folder.
  const platform::FolderHold folder = system_.hold_current_folder();
  if (folder.refused) return messages_.report(texts::log_not_opened());
  const std::unique_ptr<HeldFile> log = system_.hold_for_writing(log_name_);
  if (log == nullptr) return messages_.report(texts::log_not_opened());
  const std::optional<FileId> log_id = log->identify();
  // The log is emptied only once the record file is known not to be it: emptying the log would
  // empty the record file before a byte was read.
  InputFile input(system_, arguments.empty() ? nullptr : system_.open_for_reading(arguments.front()));
  if (input.is_open()) {
    const std::optional<FileId> input_id = system_.identify(input.get());
    messages_.mute_console_on(input_id);
    if (same_file(input_id, old_log_id))
      return messages_.report(texts::input_is_own_file(texts::kLogName, false));
    // A log that this run has just created held no records: the record file named is missing.
    if (same_file(input_id, log_id)) (void)input.close();
  }
  // Opening the record file can wait (a FIFO): a log whose name went elsewhere meanwhile may be an
  // earlier run's, kept under another name, and is neither emptied nor written.
  if (!still_named(*log, log_name_)) return messages_.report(texts::log_not_written());
  if (!log->empty()) return messages_.report(texts::log_not_opened());
  messages_.mute_console_on(log_id);
  messages_.set_log(log.get());

  const Outcome outcome = run_logged(*log, arguments, input);
  const int status = outcome ? messages_.report(*outcome) : 0;
  // Every line was written as it came; closing can still fail, and then the log is not what the
  // messages said it is.
  messages_.set_log(nullptr);
  if (!log->close() && status == 0) return messages_.report(texts::log_not_written());
  return status;
}

/// The run once the log is open, up to the table written and closed.
Outcome Run::run_logged(HeldFile& log, const std::vector<FileName>& arguments, InputFile& input) {
  if (arguments.empty()) return texts::usage();
  const std::string& path = arguments.front().shown;
  if (!input.is_open()) return texts::input_not_opened(path);
  if (Outcome failed = messages_.progress(texts::opening_input(path))) return failed;

  const std::optional<FileId> table_id = system_.identify(table_name_);
  // Emptying the table would empty the very file about to be read.
  if (same_file(system_.identify(input.get()), table_id))
    return texts::input_is_own_file(texts::kTableName, true);
  // Nor can the table be the log: the rows and the messages would overwrite each other.
  if (same_file(log.identify(), table_id)) return texts::table_not_opened();
  // A log whose name went elsewhere while the record file opened or the first messages were
  // written is no longer this run's: the table it would write is for no one.
  if (!still_named(log, log_name_)) return texts::log_not_written();
  // The table is held as the log is, by whatever name another run reached it (a link from another
  // folder), before it is emptied: a table another run is writing is left to that run.
  const std::unique_ptr<HeldFile> table = system_.hold_for_writing(table_name_);
  if (table == nullptr || !table->empty()) return texts::table_not_opened();
  messages_.mute_console_on(table->identify());
  if (Outcome failed = messages_.progress(texts::opening_table())) return failed;
  if (Outcome failed = messages_.progress(texts::reading_input(path))) return failed;

  DesignatorMap map;
  if (Outcome failed = outcome_of(read_records(input.get(), map, text_.eof_byte_ends_input), path))
    return failed;
  if (Outcome failed = messages_.progress(texts::closing_input(path))) return failed;
  (void)input.close();  // a failure to close an input that was read to its end loses nothing

  return write_and_close_table(map, log, *table);
}

/// Writes the table, says so, and closes it.
Outcome Run::write_and_close_table(const DesignatorMap& map, HeldFile& log, HeldFile& table) {
  const WriteResult written = write_table(map, log, table, text_.line_end);
  switch (written) {
    case WriteResult::ok:
      break;
    case WriteResult::log_failed:
    case WriteResult::log_and_output_failed: {
      // The table went on to its end after the log failed, unless it failed too; a table that is
      // not whole is said first, so that the log's message alone never leaves one trusted.
      const bool whole =
          written == WriteResult::log_failed && still_named(table, table_name_) && table.close();
      if (!whole) (void)messages_.report(texts::table_not_written(false));
      return texts::log_not_written();
    }
    case WriteResult::output_failed:
      return texts::table_not_written();
    case WriteResult::out_of_memory:
      return texts::out_of_memory_writing();
  }
  if (Outcome failed = messages_.progress(texts::closing_table())) return failed;
  // Complete only if the folder holds what this run wrote: a table or a log whose name was
  // removed, or moved onto another file, meanwhile was written for no one. Asked while both are
  // still open, so that whatever becomes of them once closed is no longer this run's.
  if (!still_named(table, table_name_)) return texts::table_not_written();
  if (!still_named(log, log_name_)) return texts::log_not_written();
  if (!table.close()) return texts::table_not_written();
  return std::nullopt;
}

}  // namespace

int main_entry(int argc, platform::NativeChar** argv, std::FILE* out, std::FILE* err,
               platform::Platform& system) {
  system.ignore_write_signals();
  Messages messages(out, err, system.text_conventions().line_end, system);
  // Asked for before anything else, so that asking for help creates no log.
  const platform::CommandLineConventions conventions = system.command_line_conventions();
  const Request request = request_of(argc, argv, conventions);
  try {
    if (request == Request::check) return check_files(argc, argv, out, messages, system);
    if (request != Request::run) return answer(request, conventions, out, messages);
    return Run(system, messages).run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The reader and the table writer report their own; this is anything else that runs out. It
    // goes to standard error alone, muted as every message is: the log it may point at is gone
    // with the run, and a message that is not logged allocates nothing (the text fits a string's
    // own buffer).
    const int status = messages.report(texts::out_of_memory());
    return request == Request::check ? kCheckFailed : status;
  }
}

}  // namespace tolvane
