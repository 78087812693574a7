#include "main/driver.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

Failure log_write_failed() { return {text_with("Failed to write file: ", kLogName), false}; }
Failure output_write_failed() { return {text_with("Failed to write file: ", kOutputName)}; }
Failure same_file(std::string_view name) { return {text_with("Input and output are the same file: ", name)}; }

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

/// Writes `text` framed to `stream`, line by line: each newline ends a write of its own and is
/// followed by a flush. Returns whether every byte reached the stream.
bool write_message(std::FILE* stream, std::string_view text, Framing framing) {
  bool written = true;
  const auto line = [&](std::string_view bytes) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && written;
    written = std::fflush(stream) == 0 && written;
  };
  if (framing != Framing::bare) line("\n");
  // A path may itself hold newlines.
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    line(text.substr(0, end + 1));
    text.remove_prefix(end + 1);
  }
  line(std::string(text) + '\n');
  if (framing == Framing::spaced) line("\n");
  return written;
}

/// The run's messages: each goes to its console stream, then to the log once it is open. A
/// failed console write is ignored; a failed log write ends the run.
class Messages {
 public:
  Messages(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  void set_log(std::FILE* log) { log_ = log; }

  /// Reports progress.
  Outcome progress(std::string_view text) {
    write_message(out_, text, Framing::standard);
    return to_log(text, Framing::standard);
  }

  /// Reports the failure that ends the run; returns the exit status for it.
  int report(const Failure& failure) {
    write_message(err_, failure.text, failure.framing);
    if (failure.logged) {
      if (const Outcome logging = to_log(failure.text, failure.framing)) report(*logging);
    }
    return 1;
  }

 private:
  Outcome to_log(std::string_view text, Framing framing) {
    if (log_ == nullptr || write_message(log_, text, framing)) return std::nullopt;
    return log_write_failed();
  }

  std::FILE* out_;
  std::FILE* err_;
  std::FILE* log_ = nullptr;
};

/// A file the run opened. It is closed when the run ends, however the run ends; a run that fails
/// has reported its failure already, so a failure to close is not reported on top.
class OpenFile {
 public:
  explicit OpenFile(std::FILE* file) : file_(file) {}
  ~OpenFile() {
    if (file_ != nullptr) (void)platform::close_file(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  [[nodiscard]] std::FILE* get() const { return file_; }
  /// Closes the file now; false if its last bytes could not be written or closing failed.
  bool close() { return platform::close_file(std::exchange(file_, nullptr)); }

 private:
  std::FILE* file_;
};

/// The run once the log is open, up to the table written and the output closed.
Outcome run_logged(Messages& messages, std::FILE* log, const std::vector<platform::FileName>& arguments,
                   OpenFile& input) {
  if (arguments.empty()) return Failure{"Usage: tolvane tolvane.inp", true, Framing::spaced};
  const std::string& path = arguments.front().shown;
  if (input.get() == nullptr) return Failure{text_with("Unable to open file: ", path)};
  if (Outcome failed = messages.progress(text_with("Opening Input file: ", path))) return failed;

  // Creating the output would truncate the very file about to be read.
  const platform::FileName output_name = platform::fixed_name(kOutputName);
  if (platform::is_same_file(input.get(), output_name)) return same_file(kOutputName);
  OpenFile output(platform::create_for_writing(output_name));
  if (output.get() == nullptr) return Failure{text_with("Failed to open file: ", kOutputName)};
  (void)std::setvbuf(output.get(), nullptr, _IONBF, 0);  // as the log's; buffered would do as well
  if (Outcome failed = messages.progress(text_with("Opening Output file: ", kOutputName))) return failed;
  if (Outcome failed = messages.progress(text_with("Reading Input file: ", path))) return failed;

  DesignatorMap map;
  if (Outcome failed = outcome_of(read_records(input.get(), map), path)) return failed;
  if (Outcome failed = messages.progress(text_with("Closing Input file: ", path))) return failed;
  (void)input.close();  // a failure to close an input that was read to its end loses nothing

  if (Outcome failed = outcome_of(write_table(map, log, output.get()))) return failed;
  if (Outcome failed = messages.progress(text_with("Closing Output file: ", kOutputName))) return failed;
  if (!output.close()) return output_write_failed();
  return std::nullopt;
}

}  // namespace

int run(const std::vector<platform::FileName>& arguments, std::FILE* out, std::FILE* err) {
  Messages messages(out, err);
  const platform::FileName log_name = platform::fixed_name(kLogName);
  // The input is opened before the log is created: were it the log itself, creating the log
  // would empty it before a byte was read.
  OpenFile input(arguments.empty() ? nullptr : platform::open_for_reading(arguments.front()));
  if (input.get() != nullptr && platform::is_same_file(input.get(), log_name)) {
    return messages.report({same_file(kLogName).text, false});
  }
  OpenFile log(platform::create_for_writing(log_name));
  if (log.get() == nullptr) {
    return messages.report({text_with("Failed to open log file: ", kLogName), false, Framing::bare});
  }
  // Every line goes out whole and at once, so the stream needs no buffer of its own: unbuffered,
  // each line is one write call with no copy on the way.
  (void)std::setvbuf(log.get(), nullptr, _IONBF, 0);
  messages.set_log(log.get());

  const Outcome outcome = run_logged(messages, log.get(), arguments, input);
  const int status = outcome ? messages.report(*outcome) : 0;
  // Every line was flushed as it was written; closing can still fail, and then the log is not
  // what the messages said it is.
  messages.set_log(nullptr);
  if (!log.close() && status == 0) return messages.report(log_write_failed());
  return status;
}

int main_entry(int argc, platform::NativeChar** argv, std::FILE* out, std::FILE* err) {
  platform::guard_standard_streams();
  try {
    return run(platform::take_arguments(argc, argv), out, err);
  } catch (const std::bad_alloc&) {
    // The reader and the table writer report their own; this is anything else that runs out.
    (void)std::fputs("\nOut of memory\n", err);  // nothing is left to report a failure to
    return 1;
  }
}

}  // namespace tolvane
