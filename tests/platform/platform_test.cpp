// The platform layer on the system it runs on, without the driver: the names it hands the system,
// holding a file for one process, cutting back a write that fails part way, and telling files
// apart. (The driver's own tests run on a stand-in platform.)
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/test_directory.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/long_path.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using platform::HeldFile;

platform::Platform& os() { return platform::system(); }
platform::FileName fixed_name(const char* name) { return os().fixed_name(name); }
std::unique_ptr<HeldFile> held(const char* name) { return os().hold_for_writing(fixed_name(name)); }

std::string contents(const fs::path& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

/// Each test in a fresh directory of its own, its current directory.
class Platform : public ::testing::Test {
 private:
  test_support::TestDirectory directory_{"tolvane-platform-"};
};

// While one open holds a file, a second is refused and the file keeps its bytes; another file
// beside it opens as usual; the holder empties it when it chooses, and once it is closed the file
// can be held again.
// A write whose reader went away is told from any other failed write by what the system leaves:
// EPIPE; on Windows also the C runtime's EINVAL, for the system's ERROR_NO_DATA, which Windows
// gives and Wine does not (Wine gives ERROR_PIPE_NOT_CONNECTED): it is set here as Windows leaves
// it.
TEST_F(Platform, TellsAWriteToAPipeWhoseReaderWentAway) {
  const platform::Platform& system = platform::system();
  errno = EPIPE;
  EXPECT_TRUE(system.write_failed_on_closed_pipe());
  errno = ENOSPC;
  EXPECT_FALSE(system.write_failed_on_closed_pipe());
#ifdef _WIN32
  errno = EINVAL;
  SetLastError(ERROR_NO_DATA);
  EXPECT_TRUE(system.write_failed_on_closed_pipe());
  SetLastError(ERROR_PIPE_NOT_CONNECTED);
  EXPECT_TRUE(system.write_failed_on_closed_pipe());
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(system.write_failed_on_closed_pipe());
  errno = ENOSPC;
  SetLastError(ERROR_NO_DATA);
  EXPECT_FALSE(system.write_failed_on_closed_pipe());
#endif
}

TEST_F(Platform, AHeldFileIsRefusedToASecondHolderAndKeepsItsBytes) {
  write_file("held.log", "old bytes");
  const std::unique_ptr<HeldFile> first = held("held.log");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(held("held.log"), nullptr) << "held twice";
  EXPECT_EQ(contents("held.log"), "old bytes");

  const std::unique_ptr<HeldFile> beside = held("beside.txt");
  ASSERT_NE(beside, nullptr);
  EXPECT_TRUE(beside->write_line("row\n"));
  EXPECT_TRUE(beside->close());
  EXPECT_EQ(contents("beside.txt"), "row\n");

  EXPECT_TRUE(first->empty());
  EXPECT_TRUE(first->write_line("new"));
  EXPECT_TRUE(first->close());
  EXPECT_EQ(contents("held.log"), "new");

  EXPECT_NE(held("held.log"), nullptr) << "still held after it was closed";
}

// The current folder is held for one process, whatever becomes of the names in it: a second
// holder is refused while the first holds it, and not once it lets go. Windows holds no folder
// (it lets no one remove or rename a held file): there nothing is held and nothing refused.
TEST_F(Platform, AHeldFolderIsRefusedToASecondHolder) {
  platform::FolderHold first = os().hold_current_folder();
  EXPECT_FALSE(first.refused);
  const platform::FolderHold second = os().hold_current_folder();
#ifdef _WIN32
  EXPECT_EQ(first.hold, nullptr);
  EXPECT_FALSE(second.refused);
#else
  ASSERT_NE(first.hold, nullptr);
  EXPECT_TRUE(second.refused) << "held twice";
  EXPECT_EQ(second.hold, nullptr);
  first.hold.reset();
  const platform::FolderHold again = os().hold_current_folder();
  EXPECT_FALSE(again.refused) << "still held after it was let go";
#endif
}

// One file by two names has one identity, whichever way it is reached; two files have two.
TEST_F(Platform, OneFileByTwoNamesIsOneFile) {
  write_file("a.txt", "a");
  write_file("b.txt", "b");
  std::vector<std::string> same_names = {"./a.txt", fs::absolute("a.txt").string()};
#ifdef _WIN32
  same_names.push_back("A.TXT");
#else
  fs::create_symlink("a.txt", "symbolic");
  fs::create_hard_link("a.txt", "hard");
  same_names.insert(same_names.end(), {"symbolic", "hard"});
#endif
  const std::optional<platform::FileId> a = os().identify(fixed_name("a.txt"));
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->on_disk);
  for (const std::string& name : same_names) {
    EXPECT_EQ(os().identify(fixed_name(name.c_str())), a) << name;
  }
  EXPECT_NE(os().identify(fixed_name("b.txt")), a);
  EXPECT_EQ(os().identify(fixed_name("none.txt")), std::nullopt);
#ifndef _WIN32
  // The same index on two volumes is two files: the roots of the system's own file systems (proc,
  // sysfs, devpts, …) share theirs, and at least two of them are mounted anywhere the tests run.
  const std::vector<std::string> roots = {"/proc",       "/sys",           "/dev/pts",
                                          "/dev/mqueue", "/sys/fs/cgroup", "/dev"};
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    for (std::size_t j = i + 1; j < roots.size(); ++j) {
      struct stat first {};
      struct stat second {};
      if (stat(roots[i].c_str(), &first) == 0 && stat(roots[j].c_str(), &second) == 0 &&
          first.st_ino == second.st_ino && first.st_dev != second.st_dev) {
        pairs.emplace_back(roots[i], roots[j]);
      }
    }
  }
  ASSERT_FALSE(pairs.empty()) << "no two volumes with one index to compare";
  for (const auto& [first, second] : pairs) {
    EXPECT_NE(os().identify(fixed_name(first.c_str())), os().identify(fixed_name(second.c_str())))
        << first << " and " << second;
  }
#endif

  // An open file is the file its name reaches.
  std::FILE* read = os().open_for_reading(fixed_name("a.txt"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(os().identify(read), a);
  EXPECT_TRUE(os().close(read));
  const std::unique_ptr<HeldFile> written = held(same_names.back().c_str());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->identify(), a);
}

constexpr char kRow[] = "R1000    N1000\n";  // 15 bytes: no file size limit in KiB is a whole number of them
// Written after the cut: one byte, which fits in what a limit of whole KiB leaves after the rows.
constexpr char kAfterCut[] = "x";

/// Writes rows to cut.txt until a write fails, or a few past `limit` bytes, and then kAfterCut;
/// whether a row was refused and kAfterCut then written.
bool write_rows_until_refused(std::size_t limit) {
  const std::unique_ptr<HeldFile> file = held("cut.txt");
  if (file == nullptr) return false;
  bool refused = false;
  for (std::size_t row = 0; row < limit / (sizeof kRow - 1) + 3 && !refused; ++row) {
    refused = !file->write_line(kRow);
  }
  return refused && file->write_line(kAfterCut);
}

/// What a file size limit of `limit` bytes leaves of the rows: as many as fit whole, and then
/// what was written after the cut, from the cut on.
void expect_whole_rows(std::size_t limit) {
  const std::string table = contents("cut.txt");
  const std::size_t row_size = sizeof kRow - 1;
  EXPECT_EQ(table.size(), limit / row_size * row_size + 1) << "not cut back to the last whole row";
  std::size_t at = 0;
  for (; at + row_size <= table.size(); at += row_size) {
    ASSERT_EQ(table.compare(at, row_size, kRow), 0) << "at byte " << at;
  }
  EXPECT_EQ(table.substr(at), kAfterCut) << "not written on from the cut";
}

#ifdef _WIN32
// Windows sets no file size limit of its own: this case is run under one set from outside (under
// Wine, by the shell that starts it), of the size TOLVANE_FILE_SIZE_LIMIT says.
TEST_F(Platform, AWriteThatFailsPartWayIsCutBack) {
  const char* set = std::getenv("TOLVANE_FILE_SIZE_LIMIT");
  ASSERT_NE(set, nullptr) << "run this case under a file size limit, its size in TOLVANE_FILE_SIZE_LIMIT";
  const std::size_t limit = std::stoul(set);
  EXPECT_TRUE(write_rows_until_refused(limit)) << "no write failed, or none after the cut";
  expect_whole_rows(limit);
}
#else
// The limit is set in a child alone, and lifted again before it exits, so that the counters a
// coverage build writes at exit are not cut by it.
TEST_F(Platform, AWriteThatFailsPartWayIsCutBack) {
  constexpr std::size_t kLimit = 4096;
  (void)std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    os().ignore_write_signals();
    rlimit limit{};
    (void)getrlimit(RLIMIT_FSIZE, &limit);
    rlimit lowered = limit;
    lowered.rlim_cur = kLimit;
    if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) std::_Exit(2);
    const bool refused = write_rows_until_refused(kLimit);
    (void)setrlimit(RLIMIT_FSIZE, &limit);
    std::exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "the limit could not be set";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no write failed, or none after the cut";
  expect_whole_rows(kLimit);
}

// A write that a signal interrupts is tried again, as often as it is interrupted: a FIFO that is
// full makes each write wait, a timer interrupts it every few milliseconds (its handler installed
// without SA_RESTART, so that the system does not retry by itself), and a child empties the FIFO
// only after several interruptions.
TEST_F(Platform, AnInterruptedWriteIsTriedAgain) {
  ASSERT_EQ(mkfifo("full", 0600), 0);
  const int reader = open("full", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::unique_ptr<HeldFile> file = held("full");
  ASSERT_NE(file, nullptr);
  const int filler = open("full", O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  std::size_t filled = 0;
  for (ssize_t taken = 0; (taken = write(filler, block.data(), block.size())) > 0;) {
    filled += static_cast<std::size_t>(taken);
  }
  (void)close(filler);
  (void)std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Reads what was filled and the row, polling for at most a few seconds.
    usleep(200 * 1000);
    char sink[4096];
    std::size_t left = filled + 4;
    for (int polls = 0; left > 0 && polls < 300; ++polls) {
      const ssize_t got = read(reader, sink, sizeof sink);
      if (got > 0) {
        left -= std::min(left, static_cast<std::size_t>(got));
      } else {
        usleep(10 * 1000);
      }
    }
    std::_Exit(0);
  }
  (void)close(reader);
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGALRM, &interrupt, &before), 0);
  const itimerval every_10ms{{0, 10000}, {0, 10000}};
  const itimerval stopped{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_10ms, nullptr), 0);
  const bool written = file->write_line("row\n");
  (void)setitimer(ITIMER_REAL, &stopped, nullptr);
  (void)sigaction(SIGALRM, &before, nullptr);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_GT(filled, 0U);
  EXPECT_TRUE(written) << "an interrupted write failed";
}
#endif

#ifdef _WIN32
// The threshold for extended-length names, spelt out rather than taken from the header, so that a
// changed threshold shows.
constexpr std::size_t kThreshold = 248;

/// `wide`, which is ASCII, as bytes.
std::string narrow(const std::wstring& wide) { return {wide.begin(), wide.end()}; }

// The name handed to the system is the extended-length form of the full path where that is long,
// whatever form the name was typed in, and the name as typed where it is short; messages show it
// as typed either way.
TEST_F(Platform, LongNamesReachTheSystemInTheirExtendedLengthForm) {
  const std::wstring tail(300, L'n');
  struct Case {
    const char* what;
    std::wstring typed;
    bool extended;
  };
  const std::vector<Case> cases = {
      {"a short relative name", L"in.inp", false},        {"a short name with a drive", L"C:\\in.inp", false},
      {"a long relative name", L"sub\\" + tail, true},    {"a long rooted name", L"\\" + tail, true},
      {"a long name with a drive", L"C:\\" + tail, true},
  };
  std::vector<std::wstring> command_line = {L"tolvane"};
  for (const Case& c : cases) command_line.push_back(c.typed);
  std::vector<wchar_t*> argv;
  for (std::wstring& argument : command_line) argv.push_back(argument.data());
  const std::vector<platform::FileName> arguments =
      os().take_arguments(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(arguments.size(), cases.size());

  for (std::size_t at = 0; at < cases.size(); ++at) {
    const Case& c = cases[at];
    const std::wstring& native = arguments[at].native.native();
    if (c.extended) {
      EXPECT_EQ(native.rfind(L"\\\\?\\", 0), 0U) << c.what << ": not extended-length";
      EXPECT_EQ(native.size() - native.rfind(L'\\') - 1, tail.size()) << c.what << ": the name changed";
    } else {
      EXPECT_EQ(native, c.typed) << c.what;
    }
    EXPECT_EQ(arguments[at].shown, narrow(c.typed)) << c.what;

    const platform::FileName fixed = fixed_name(narrow(c.typed).c_str());
    EXPECT_EQ(fixed.native.native(), native) << c.what << ", as a fixed name";
    EXPECT_EQ(fixed.shown, narrow(c.typed)) << c.what << ", as a fixed name";
  }
}

// The full path is measured, not the name as typed: a relative name is long once the current
// directory is put before it.
TEST(SystemName, ResolvesTheFullPathAndMeasuresIt) {
  const std::wstring short_name = L"in.inp";
  EXPECT_EQ(platform::system_name(short_name), short_name);

  const std::wstring deep = L"a\\..\\" + std::wstring(kThreshold - 6, L'b');  // under it as typed
  const std::wstring made = platform::system_name(deep);
  EXPECT_EQ(made.rfind(L"\\\\?\\", 0), 0U) << "not made extended-length";
  EXPECT_EQ(made.find(L".."), std::wstring::npos) << "not resolved";
  EXPECT_EQ(made.size() - made.rfind(L'\\') - 1, kThreshold - 6) << "the last part changed";

  const std::wstring slashes = L"a/" + std::wstring(300, L'c');
  EXPECT_EQ(platform::system_name(slashes).find(L'/'), std::wstring::npos) << "slashes kept";

  const std::wstring extended = L"\\\\?\\C:\\" + std::wstring(300, L'd');
  EXPECT_EQ(platform::system_name(extended), extended);
}
#endif

}  // namespace
}  // namespace tolvane
