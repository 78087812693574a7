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

#include "reader/reader.h"
#include "table/table.h"

namespace tolvane {

namespace {

constexpr char kLogName[] = "tolvane.log";
constexpr char kOutputName[] = "tolvane.txt";

/// How a message is set off by newlines; every newline is followed by a flush.
enum class Framing {
  standard,  // newline, text, newline
  bare,      // text, newline
  spaced,    // newline, text, newline, newline
};

/// A failure that ends the run: its message, and whether the log gets it after standard error.
struct Failure {
  std::string text;
  bool logged = true;
  Framing framing = Framing::standard;
};

/// What a step of the run came to: nothing, or the failure that ends the run.
using Outcome = std::optional<Failure>;

std::string text_with(std::string_view text, std::string_view name) { return std::string(text).append(name); }

Failure log_open_failed() { return {text_with("Failed to open log file: ", kLogName), false, Framing::bare}; }
Failure log_write_failed() { return {text_with("Failed to write file: ", kLogName), false}; }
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
      return log_write_failed();
    case WriteResult::output_failed:
      return output_write_failed();
    case WriteResult::out_of_memory:
      return Failure{text_with("Out of memory writing file: ", kOutputName)};
  }
  return std::nullopt;
}

/// Hands `text`, framed, to `write_line` a line at a time, without its line end. Returns whether
/// every line was written.
template <class WriteLine>
bool write_framed(std::string_view text, Framing framing, WriteLine write_line) {
  bool written = true;
  const auto line = [&](std::string_view bytes) { written = write_line(bytes) && written; };
  if (framing != Framing::bare) line("");
  // A path may itself hold newlines.
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    line(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  line(text);
  if (framing == Framing::spaced) line("");
  return written;
}

/// Writes `text` framed to a console stream, which makes its own line ends, with a flush after
/// each line. A muted stream (nullptr) takes nothing. A console that cannot be written to does
/// not stop the run, so the outcome is not asked for. Allocates nothing, so that it can still
/// report running out of memory.
void write_message(std::FILE* stream, std::string_view text, Framing framing) {
  if (stream == nullptr) return;
  (void)write_framed(text, framing, [stream](std::string_view line) {
    (void)std::fwrite(line.data(), 1, line.size(), stream);
    (void)std::fputc('\n', stream);
    return std::fflush(stream) == 0;
  });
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

/// Whether two files are known to be one.
bool same_file(const std::optional<platform::FileId>& a, const std::optional<platform::FileId>& b) {
  return a && b && *a == *b;
}

/// The run's messages: each goes to its console stream, then to the log once it is open. A
/// failed console write is ignored; a failed log write ends the run.
class Messages {
 public:
  Messages(std::FILE* out, std::FILE* err, std::string_view line_end)
      : out_(out), err_(err), line_end_(line_end) {}

  /// Silences each console stream that is `file` itself, by redirection or a link: written
  /// through two descriptors at two offsets, the file would become a mixture of both. The log
  /// holds every message the stream would have shown. Asked anew for each file, since a stream
  /// closed at start is the next file opened.
  void mute_console_on(const std::optional<platform::FileId>& file) {
    if (!file || !file->on_disk) return;
    for (std::FILE** stream : {&out_, &err_}) {
      if (*stream != nullptr && same_file(platform::identify(*stream), file)) *stream = nullptr;
    }
  }

  void set_log(OwnTextFile* log) { log_ = log; }

  /// Reports progress.
  Outcome progress(std::string_view text) {
    write_message(out_, text, Framing::standard);
    return to_log(text, Framing::standard);
  }

  /// Reports the failure that ends the run; returns the exit status for it. A failure that is not
  /// logged is reported without allocating.
  int report(const Failure& failure) {
    write_message(err_, failure.text, failure.framing);
    if (failure.logged) {
      if (const Outcome logging = to_log(failure.text, failure.framing)) report(*logging);
    }
    return 1;
  }

 private:
  Outcome to_log(std::string_view text, Framing framing) {
    if (log_ == nullptr || write_framed(text, framing, [this](std::string_view line) {
          return log_->write_line(std::string(line).append(line_end_));
        })) {
      return std::nullopt;
    }
    return log_write_failed();
  }

  std::FILE* out_;  // nullptr once muted
  std::FILE* err_;
  std::string_view line_end_;
  OwnTextFile* log_ = nullptr;
};

/// Opens the record file; nullptr if it cannot be opened or is a directory, which some systems
/// open for reading but which is no record file.
std::FILE* open_record_file(const platform::FileName& name) {
  std::error_code error;
  if (std::filesystem::is_directory(name.native, error)) return nullptr;
  return platform::open_for_reading(name);
}

/// The run once the log is open, up to the table written and the output closed.
Outcome run_logged(Messages& messages, OwnTextFile& log, const std::vector<platform::FileName>& arguments,
                   InputFile& input, const platform::FileName& output_name,
                   const platform::TextConventions& text) {
  if (arguments.empty()) return Failure{"Usage: tolvane tolvane.inp", true, Framing::spaced};
  const std::string& path = arguments.front().shown;
  if (!input.is_open()) return Failure{text_with("Unable to open file: ", path)};
  if (Outcome failed = messages.progress(text_with("Opening Input file: ", path))) return failed;

  const std::optional<platform::FileId> output_id = platform::identify(output_name);
  // Creating the output would truncate the very file about to be read.
  if (same_file(platform::identify(input.get()), output_id)) return same_file_failure(kOutputName);
  // Nor can the table be the log: the rows and the messages would overwrite each other.
  if (same_file(log.identify(), output_id)) return output_open_failed();
  OwnTextFile output(platform::create_for_writing(output_name));
  if (!output.is_open()) return output_open_failed();
  messages.mute_console_on(output.identify());
  if (Outcome failed = messages.progress(text_with("Opening Output file: ", kOutputName))) return failed;
  if (Outcome failed = messages.progress(text_with("Reading Input file: ", path))) return failed;

  DesignatorMap map;
  if (Outcome failed = outcome_of(read_records(input.get(), map, text.eof_byte_ends_input), path))
    return failed;
  if (Outcome failed = messages.progress(text_with("Closing Input file: ", path))) return failed;
  (void)input.close();  // a failure to close an input that was read to its end loses nothing

  if (Outcome failed = outcome_of(write_table(map, log, output, text.line_end))) return failed;
  if (Outcome failed = messages.progress(text_with("Closing Output file: ", kOutputName))) return failed;
  if (!output.close()) return output_write_failed();
  return std::nullopt;
}

/// What the command line asks for: a run, or instead of one, the help or the version.
enum class Request { run, help, version };

/// Whether `argument`, as the platform's own command line holds it (UTF-16 on Windows, never a
/// form the code page has changed), is the ASCII `option` exactly. An empty `option` is none.
bool is_option(const platform::NativeChar* argument, std::string_view option) {
  if (option.empty()) return false;
  for (const char c : option) {
    if (*argument != static_cast<platform::NativeChar>(c)) return false;
    ++argument;
  }
  return *argument == 0;
}

/// The request of the first argument; any other first argument, and none, is a run.
Request request_of(int argc, platform::NativeChar** argv,
                   const platform::CommandLineConventions& conventions) {
  if (argc < 2) return Request::run;
  const platform::NativeChar* first = argv[1];
  if (is_option(first, "--help") || is_option(first, conventions.help_switch)) return Request::help;
  if (is_option(first, "--version")) return Request::version;
  return Request::run;
}

/// The help, in ASCII within 80 columns, with this platform's help switch and folder spelling.
std::string help_text(const platform::CommandLineConventions& conventions) {
  std::string text =
      "Usage: tolvane RECORD-FILE\n"
      "       tolvane --help\n"
      "       tolvane --version\n"
      "Turns a renumbering record into a sorted table of old and new reference\n"
      "designators.\n"
      "\n"
      "Reads RECORD-FILE and writes two files in the current directory, replacing\n"
      "any that are there:\n"
      "  tolvane.txt  the table, a row a pair: old designator, four spaces, new one\n"
      "  tolvane.log  a log of the run, with the table under a heading\n"
      "Progress goes to standard output, failures to standard error. Arguments after\n"
      "the first are ignored.\n"
      "\n"
      "  --help       show this help and exit\n";
  if (!conventions.help_switch.empty()) {
    text.append("  ").append(conventions.help_switch).append("           the same as --help\n");
  }
  text.append(
      "  --version    show the version and exit\n"
      "\n"
      "A record file whose name begins with - is named with its folder: ");
  text.append(conventions.current_folder).append("--help\n");
  text.append(
      "\n"
      "Exit status: 0 after a complete run, 1 after any failure.\n");
  return text;
}

/// Answers a request for the help or the version on standard output, touching no file. Returns
/// the exit status: 1 if the answer could not be written, which is then said on standard error.
int answer(Request request, const platform::CommandLineConventions& conventions, std::FILE* out,
           Messages& messages) {
  const std::string text =
      request == Request::help ? help_text(conventions) : std::string("tolvane " TOLVANE_VERSION "\n");
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) return 0;
  return messages.report({"Failed to write standard output", false});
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
  // Held for this run alone until it ends, from before anything can wait (opening a record file
  // that is a FIFO waits for a writer): a second run in the same directory meanwhile would mix
  // its table into this one's, so it cannot hold the log and stops before writing anything.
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
  if (!platform::empty_file(log.get())) return messages.report(log_open_failed());
  messages.mute_console_on(log_id);
  messages.set_log(&log);

  const Outcome outcome = run_logged(messages, log, arguments, input, output_name, text);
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
