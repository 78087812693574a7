// The run driver on the real platform, but for the conventions a test chooses and the failures
// that no real file system gives on every platform: closing a file that fails, and running out of
// memory at every allocation in turn.
#include "main/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/failing_new.h"
#include "support/test_directory.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using platform::FileName;
using platform::HeldFile;

/// The system's platform, with the text and command-line conventions a test sets (at first POSIX's,
/// on every platform) and a close that fails, after really closing, for the file a test names.
class TestPlatform final : public platform::Platform {
 public:
  platform::TextConventions text{"\n", false};
  platform::CommandLineConventions command_line{"", "./"};
  std::string failing_close;  // the name, as messages show it, whose close fails; "" for none
  bool failing_read = false;  // every file opened for reading fails to read once its bytes are read

  [[nodiscard]] FileName fixed_name(const char* name) const override { return real().fixed_name(name); }
  [[nodiscard]] std::vector<FileName> take_arguments(int argc, platform::NativeChar** argv) const override {
    return real().take_arguments(argc, argv);
  }
  [[nodiscard]] platform::CommandLineConventions command_line_conventions() const override {
    return command_line;
  }
  [[nodiscard]] platform::TextConventions text_conventions() const override { return text; }
  void ignore_write_signals() override { real().ignore_write_signals(); }
  [[nodiscard]] bool write_failed_on_closed_pipe() const override {
    return real().write_failed_on_closed_pipe();
  }

  std::FILE* open_for_reading(const FileName& name) override {
    std::FILE* file = real().open_for_reading(name);
    if (file != nullptr && failing_read) file = failing_after_its_bytes(file);
    if (name.shown == failing_close) failing_input_ = file;
    return file;
  }
  bool close(std::FILE* file) override {
    const bool fails = file == failing_input_;
    if (fails) failing_input_ = nullptr;
    return real().close(file) && !fails;
  }

  std::unique_ptr<HeldFile> hold_for_writing(const FileName& name) override {
    std::unique_ptr<HeldFile> file = real().hold_for_writing(name);
    if (file == nullptr || name.shown != failing_close) return file;
    return std::make_unique<FailingClose>(std::move(file));
  }
  platform::FolderHold hold_current_folder() override { return real().hold_current_folder(); }

  [[nodiscard]] std::optional<platform::FileId> identify(const FileName& name) const override {
    return real().identify(name);
  }
  [[nodiscard]] std::optional<platform::FileId> identify(std::FILE* file) const override {
    return real().identify(file);
  }

 private:
  /// A held file whose close fails, once it has really closed it.
  class FailingClose final : public HeldFile {
   public:
    explicit FailingClose(std::unique_ptr<HeldFile> file) : file_(std::move(file)) {}
    bool write_line(std::string_view line) override { return file_->write_line(line); }
    bool empty() override { return file_->empty(); }
    [[nodiscard]] std::optional<platform::FileId> identify() const override { return file_->identify(); }
    bool close() override { return file_->close() && false; }

   private:
    std::unique_ptr<HeldFile> file_;
  };

  static platform::Platform& real() { return platform::system(); }

#if defined(__GLIBC__)
  /// A stream of `file`'s bytes (closing it) whose next read after them fails, as a disk's may.
  static std::FILE* failing_after_its_bytes(std::FILE* file) {
    auto* bytes = new std::string;  // freed by the stream's close
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
    (void)std::fclose(file);
    cookie_io_functions_t calls{};
    calls.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
      auto* left = static_cast<std::string*>(cookie);
      if (left->empty()) {
        errno = EIO;
        return -1;
      }
      const std::size_t taken = std::min(size, left->size());
      std::memcpy(buffer, left->data(), taken);
      left->erase(0, taken);
      return static_cast<ssize_t>(taken);
    };
    calls.close = [](void* cookie) {
      delete static_cast<std::string*>(cookie);
      return 0;
    };
    return fopencookie(bytes, "r", calls);
  }
#else
  static std::FILE* failing_after_its_bytes(std::FILE* file) { return file; }
#endif

  std::FILE* failing_input_ = nullptr;
};

/// The bytes of a file.
std::optional<std::string> contents(const char* name, const char* mode = "rb") {
  std::FILE* file = std::fopen(name, mode);
  if (file == nullptr) return std::nullopt;
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  (void)std::fclose(file);
  return text;
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::optional<std::string> log;
  std::optional<std::string> table;
  std::size_t allocations = 0;  // made by the run
};

std::string framed(const std::string& text) { return "\n" + text + "\n"; }

const std::string kRecords = "hdr\nU1\\\\\nU2\\\\\\\nR1\\\\\nC9\\\\\\\n";
const std::string kRows = "R1    C9\nU1    U2\n";
const std::string kCompleteOut = framed("Opening Input file: in.inp") +
                                 framed("Opening Output file: tolvane.txt") +
                                 framed("Reading Input file: in.inp") + framed("Closing Input file: in.inp") +
                                 framed("Closing Output file: tolvane.txt");
const std::string kCompleteLog = framed("Opening Input file: in.inp") +
                                 framed("Opening Output file: tolvane.txt") +
                                 framed("Reading Input file: in.inp") + framed("Closing Input file: in.inp") +
                                 "\nRef Des Database\nOld RefRes    New RefDes\n------------------------\n" +
                                 kRows + framed("Closing Output file: tolvane.txt");

/// Each test in a fresh directory of its own, with in.inp holding kRecords.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* input = std::fopen("in.inp", "w");
    ASSERT_NE(input, nullptr);
    ASSERT_GE(std::fputs(kRecords.c_str(), input), 0);
    (void)std::fclose(input);
  }

  /// Runs the tool as `tolvane in.inp`, failing the `nth` allocation (0: none).
  Outcome run_tool(std::size_t failing_allocation = 0) { return run_tool("in.inp", failing_allocation); }

  /// Runs the tool as `tolvane ARGUMENT`, failing the `nth` allocation (0: none).
  Outcome run_tool(const char* argument, std::size_t failing_allocation = 0) {
    return run_with({argument}, failing_allocation);
  }

  /// Runs the tool with `arguments`, failing the `nth` allocation (0: none), its standard output
  /// going to `out_name` (read back only where it is console.out).
  Outcome run_with(const std::vector<const char*>& arguments, std::size_t failing_allocation = 0,
                   const char* out_name = "console.out") {
    fs::remove("tolvane.log");
    fs::remove("tolvane.txt");
    std::FILE* out = std::fopen(out_name, "w+");
    std::FILE* err = std::fopen("console.err", "w+");
    std::vector<fs::path::string_type> native = {fs::path("tolvane").native()};
    for (const char* argument : arguments) native.push_back(fs::path(argument).native());
    std::vector<platform::NativeChar*> argv;
    for (fs::path::string_type& argument : native) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Outcome run;
    {
      const test_support::FailingAllocations failing(failing_allocation);
      run.status = main_entry(static_cast<int>(native.size()), argv.data(), out, err, system_);
      run.allocations = test_support::allocations_counted();
    }
    (void)std::fclose(out);
    (void)std::fclose(err);
    // The console is a text stream: read back as one, it reads the same on every platform.
    run.out = contents("console.out", "r").value_or("");
    run.err = contents("console.err", "r").value_or("");
    run.log = contents("tolvane.log");
    run.table = contents("tolvane.txt");
    return run;
  }

  TestPlatform system_;

 private:
  test_support::TestDirectory directory_{"tolvane-driver-"};
};

TEST_F(Driver, CompleteRunIsTheBaseline) {
  const Outcome result = run_tool();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kCompleteOut);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.log, kCompleteLog);
  EXPECT_EQ(result.table, kRows);
}

/// `text` with each LF made CR LF.
std::string crlf(const std::string& text) {
  std::string made;
  for (const char c : text) made += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return made;
}

// The platform's text conventions reach the log, the table and the reader: Windows' CR LF line
// ends in both files (the console makes its own), and a 0x1A that ends the record file.
TEST_F(Driver, FollowsThePlatformsTextConventions) {
  system_.text = {"\r\n", true};
  Outcome result = run_tool();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kCompleteOut);
  EXPECT_EQ(result.log, crlf(kCompleteLog));
  EXPECT_EQ(result.table, crlf(kRows));

  std::FILE* input = std::fopen("in.inp", "ab");
  ASSERT_NE(input, nullptr);
  ASSERT_GE(std::fputs("\x1aR1\\\\\nC1\\\\\\\n", input), 0);
  (void)std::fclose(input);
  result = run_tool();
  EXPECT_EQ(result.table, crlf(kRows));
  system_.text = {"\n", false};
  result = run_tool();
  EXPECT_EQ(result.table, "\x1aR1    C1\nR1    C9\nU1    U2\n");
}

// A platform's own help switch asks for help as --help does, without creating the log, and the help
// names the switch and spells a record file named --help with that platform's folder.
TEST_F(Driver, APlatformsHelpSwitchAsksForHelp) {
  system_.command_line = {"/?", ".\\"};
  const Outcome result = run_tool("/?");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("\n  /?           the same as --help\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" .\\--help\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out, run_tool("--help").out);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(result.log.has_value());
  // Without the switch, /? is a record file name.
  system_.command_line = {"", "./"};
  EXPECT_EQ(run_tool("/?").err, framed("Unable to open file: /?"));
}

TEST_F(Driver, ClosingAFileThatFails) {
  struct Case {
    const char* file;
    int status;
    std::string err;
    std::string log;
  };
  const Case cases[] = {
      // The table may not be on disk as written: a failure, told in the log too.
      {"tolvane.txt", 1, framed("Failed to write file: tolvane.txt"),
       kCompleteLog + framed("Failed to write file: tolvane.txt")},
      // The log may not be on disk as written: said on standard error alone.
      {"tolvane.log", 1, framed("Failed to write file: tolvane.log"), kCompleteLog},
      // The input was read to its end: nothing is lost.
      {"in.inp", 0, "", kCompleteLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    system_.failing_close = c.file;
    const Outcome result = run_tool();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, kCompleteOut);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.log, c.log);
    EXPECT_EQ(result.table, kRows);
  }
}

// Whichever allocation fails, the run ends with one of its out-of-memory messages and status 1,
// or, where nothing needed the memory, completes as usual; and every such message is reached.
TEST_F(Driver, RunningOutOfMemoryAtEveryAllocation) {
  const Outcome baseline = run_tool();
  const std::size_t allocations = baseline.allocations;
  ASSERT_GT(allocations, 0U);
  const std::string last_resort = "\nOut of memory\n";  // written to standard error alone
  const std::set<std::string> messages = {
      framed("Out of memory reading file: in.inp"),
      framed("Out of memory writing file: tolvane.txt"),
      last_resort,
  };
  std::set<std::string> seen;
  for (std::size_t nth = 1; nth <= allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    const Outcome result = run_tool(nth);
    if (result.status == 0) {
      EXPECT_EQ(result.out, baseline.out);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.log, baseline.log);
      EXPECT_EQ(result.table, baseline.table);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(messages.count(result.err), 1U) << result.err;
    seen.insert(result.err);
    // What was written before the failure is what a complete run writes up to there.
    EXPECT_EQ(kCompleteOut.compare(0, result.out.size(), result.out), 0) << result.out;
    if (result.err != last_resort) {
      ASSERT_TRUE(result.log.has_value());
      EXPECT_TRUE(
          result.log->size() >= result.err.size() &&
          result.log->compare(result.log->size() - result.err.size(), result.err.size(), result.err) == 0)
          << *result.log;
    }
  }
  EXPECT_EQ(seen, messages);
}

// Standard error appended to an existing table: once the run has looked at which files the
// console streams are, no message reaches the table whichever allocation fails, the last-resort
// one included. The table then holds the old rows, untouched by a run that ended before creating
// it, or the rows the run itself wrote. (Running out of memory while finding out which files they
// are, the run's first step, leaves nothing to tell them by: then the message is written.)
TEST_F(Driver, NoMessageReachesATableThatIsStandardError) {
  const std::size_t allocations = run_tool().allocations;
  // The first allocation whose failure ends the run with the last-resort message, kept out of the
  // table: from there on the run knows which file standard error is.
  std::size_t known_from = 0;
  for (std::size_t nth = 1; nth <= allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    fs::remove("tolvane.log");
    std::FILE* old_table = std::fopen("tolvane.txt", "wb");
    ASSERT_NE(old_table, nullptr);
    ASSERT_GE(std::fputs("OLD\n", old_table), 0);
    (void)std::fclose(old_table);
    std::FILE* out = std::fopen("console.out", "w");
    std::FILE* err = std::fopen("tolvane.txt", "a");
    ASSERT_NE(err, nullptr);
    fs::path::string_type program = fs::path("tolvane").native();
    fs::path::string_type input = fs::path("in.inp").native();
    platform::NativeChar* argv[] = {program.data(), input.data(), nullptr};
    int status = 0;
    {
      const test_support::FailingAllocations failing(nth);
      status = main_entry(2, argv, out, err, system_);
    }
    (void)std::fclose(out);
    (void)std::fclose(err);
    const std::string table = contents("tolvane.txt").value_or("");
    const bool clean = table == "OLD\n" || kRows.compare(0, table.size(), table) == 0;
    // A run that ends before the log is created ends with the last-resort message.
    if (known_from == 0 && clean && status == 1 && !fs::exists("tolvane.log")) known_from = nth;
    if (known_from != 0) {
      EXPECT_TRUE(clean) << table;
    }
  }
  EXPECT_NE(known_from, 0U) << "every last-resort message reached the table";
}

// The help, wherever making it runs out of memory, says so on standard error, status 1, and
// writes nothing else.
TEST_F(Driver, TheHelpRunningOutOfMemoryAtEveryAllocation) {
  const Outcome baseline = run_with({"--help"});
  ASSERT_EQ(baseline.status, 0);
  for (std::size_t nth = 1; nth <= baseline.allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(baseline.allocations));
    const Outcome result = run_with({"--help"}, nth);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "\nOut of memory\n");
    EXPECT_FALSE(result.log.has_value());
  }
}

// A check that runs out of memory, wherever it does, says so and ends with status 2, the status
// of a file that could not be checked: never 1, which says the file was checked. It writes no log.
TEST_F(Driver, ACheckRunningOutOfMemoryAtEveryAllocation) {
  // Findings of every kind told at the end, each of which allocates.
  std::FILE* input = std::fopen("in.inp", "wb");
  ASSERT_NE(input, nullptr);
  ASSERT_GE(
      std::fputs("t\nR1\\\\\nN\\\\\\\nR2\\\\\nN\\\\\\\nR3\\\\\nM\\\\\\\nR4\\\\\nM\\\\\\\nR5\\\\\nopen\n",
                 input),
      0);
  (void)std::fclose(input);
  const Outcome baseline = run_with({"--check", "in.inp"});
  ASSERT_EQ(baseline.status, 1);
  ASSERT_TRUE(baseline.out.ends_with("in.inp: 4 pairs, 4 findings\n")) << baseline.out;
  const std::set<std::string> messages = {framed("Out of memory reading file: in.inp"), "\nOut of memory\n"};
  std::set<std::string> seen;
  for (std::size_t nth = 1; nth <= baseline.allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(baseline.allocations));
    const Outcome result = run_with({"--check", "in.inp"}, nth);
    EXPECT_FALSE(result.log.has_value());
    if (result.status == 1) {
      EXPECT_EQ(result.out, baseline.out);
      continue;
    }
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(baseline.out.compare(0, result.out.size(), result.out), 0) << result.out;
    ASSERT_EQ(messages.count(result.err), 1U) << result.err;
    seen.insert(result.err);
  }
  EXPECT_EQ(seen, messages);
}

// A record file whose reading fails after it has given findings: the findings come first, then
// the failure, status 2; where standard output fails too, that is what is said.
TEST_F(Driver, ACheckThatCannotReadItsFileAfterFindings) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "a stream whose reading fails is made with glibc's fopencookie";
#else
  std::FILE* input = std::fopen("in.inp", "wb");
  ASSERT_NE(input, nullptr);
  ASSERT_GE(std::fputs("t\nR1\\\\\nN1\\\\\\\nN2\\\\\\\n", input), 0);
  (void)std::fclose(input);
  system_.failing_read = true;
  const Outcome read_failed = run_with({"--check", "in.inp"});
  EXPECT_EQ(read_failed.status, 2);
  EXPECT_EQ(read_failed.out,
            "in.inp:4: warning: new designator \"N2\" for old designator \"R1\" replaces \"N1\"\n"
            "in.inp:3: note: \"N1\" was given to old designator \"R1\" here\n");
  EXPECT_EQ(read_failed.err, framed("Failed to read file: in.inp"));
  const Outcome both_failed = run_with({"--check", "in.inp"}, 0, "/dev/full");
  EXPECT_EQ(both_failed.status, 2);
  EXPECT_EQ(both_failed.err, framed("Failed to write standard output"));
#endif
}

}  // namespace
}  // namespace tolvane
