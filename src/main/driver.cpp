#include "main/driver.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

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

/// Writes `text` framed to `stream`, each line in one piece and flushed; returns whether every
/// byte of it reached the stream.
bool write_message(std::FILE* stream, std::string_view text, Framing framing) {
  bool written = true;
  const auto line = [&](std::string_view bytes) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && written;
    written = std::fflush(stream) == 0 && written;
  };
  if (framing != Framing::bare) line("\n");
  line(std::string(text) + '\n');
  if (framing == Framing::spaced) line("\n");
  return written;
}

/// Writes the run's messages: each one to its console stream, then to the log. A failed console
/// write is ignored; a failed log write ends the run.
class Messages {
 public:
  explicit Messages(std::FILE* log) : log_(log) {}

  /// Reports progress; false if the log could not take it (already reported).
  bool progress(std::string_view text) {
    write_message(stdout, text, Framing::standard);
    return to_log(text, Framing::standard);
  }

  /// Reports a failure; returns the exit status for it.
  int failure(std::string_view text, Framing framing = Framing::standard) {
    write_message(stderr, text, framing);
    to_log(text, framing);
    return 1;
  }

  /// Reports a failure that the log cannot be told about, because it is the log's own.
  static int log_failure() { return console_failure(std::string("Failed to write file: ") + kLogName); }

  /// Reports a failure on standard error alone.
  static int console_failure(std::string_view text, Framing framing = Framing::standard) {
    write_message(stderr, text, framing);
    return 1;
  }

 private:
  bool to_log(std::string_view text, Framing framing) {
    if (write_message(log_, text, framing)) return true;
    log_failure();
    return false;
  }

  std::FILE* log_;
};

/// Opens the input for reading; a directory counts as a file that cannot be opened.
std::FILE* open_input(const char* path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return nullptr;
  return std::fopen(path, "r");
}

/// Whether `path` names the existing output file itself, by its name or through a link.
bool is_output_file(const char* path) {
  std::error_code error;
  return std::filesystem::equivalent(path, kOutputName, error) && !error;
}

std::string with_path(std::string_view text, const char* path) { return std::string(text) + path; }

std::string write_failed_output() { return std::string("Failed to write file: ") + kOutputName; }

int run_with_log(int argc, char** argv, std::FILE* log) {
  Messages messages(log);
  if (argc < 2) return messages.failure("Usage: tolvane tolvane.inp", Framing::spaced);

  const char* path = argv[1];
  std::FILE* input = open_input(path);
  if (input == nullptr) return messages.failure(with_path("Unable to open file: ", path));
  if (!messages.progress(with_path("Opening Input file: ", path))) return 1;

  // Creating the output would truncate the very file about to be read.
  if (is_output_file(path)) {
    return messages.failure(std::string("Input and output are the same file: ") + kOutputName);
  }
  std::FILE* output = std::fopen(kOutputName, "w");
  if (output == nullptr) return messages.failure(std::string("Failed to open file: ") + kOutputName);
  (void)std::setvbuf(output, nullptr, _IONBF, 0);  // see the log's; buffered would do as well
  if (!messages.progress(std::string("Opening Output file: ") + kOutputName)) return 1;
  if (!messages.progress(with_path("Reading Input file: ", path))) return 1;

  DesignatorMap map;
  switch (read_records(input, map)) {
    case ReadResult::ok:
      break;
    case ReadResult::read_error:
      return messages.failure(with_path("Failed to read file: ", path));
    case ReadResult::out_of_memory:
      return messages.failure(with_path("Out of memory reading file: ", path));
  }
  if (!messages.progress(with_path("Closing Input file: ", path))) return 1;
  (void)std::fclose(input);  // a failure to close an input that was read to its end loses nothing

  switch (write_table(map, log, output)) {
    case WriteResult::ok:
      break;
    case WriteResult::log_failed:
      return Messages::log_failure();
    case WriteResult::output_failed:
      return messages.failure(write_failed_output());
    case WriteResult::out_of_memory:
      return messages.failure(std::string("Out of memory writing file: ") + kOutputName);
  }
  if (!messages.progress(std::string("Closing Output file: ") + kOutputName)) return 1;
  if (std::fclose(output) != 0) return messages.failure(write_failed_output());
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  std::FILE* log = std::fopen(kLogName, "w");
  if (log == nullptr) {
    return Messages::console_failure(std::string("Failed to open log file: ") + kLogName, Framing::bare);
  }
  // Every line goes out whole and at once, so the stream needs no buffer of its own: unbuffered,
  // each line is one write call with no copy on the way.
  (void)std::setvbuf(log, nullptr, _IONBF, 0);
  const int status = run_with_log(argc, argv, log);
  // Every line was flushed as it was written; closing can still fail, and then the log is not
  // what the messages said it is.
  if (std::fclose(log) != 0 && status == 0) return Messages::log_failure();
  return status;
}

}  // namespace tolvane
