// The platform layer on the system it runs on, without the driver: the names it hands the system,
// holding a file for one process, cutting back a write that fails part way, and telling files
// apart. (The driver's own tests run on a stand-in platform.)
#include "main/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/test_directory.h"

#ifdef _WIN32
#include "main/long_path.h"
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
using platform::fixed_name;
using platform::kNoFile;
using platform::OwnFile;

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
TEST_F(Platform, AHeldFileIsRefusedToASecondHolderAndKeepsItsBytes) {
  write_file("held.log", "old bytes");
  const OwnFile first = platform::hold_for_writing(fixed_name("held.log"));
  ASSERT_NE(first, kNoFile);
  const OwnFile second = platform::hold_for_writing(fixed_name("held.log"));
  EXPECT_EQ(second, kNoFile) << "held twice";
  if (second != kNoFile) (void)platform::close_file(second);
  EXPECT_EQ(contents("held.log"), "old bytes");

  const OwnFile beside = platform::hold_for_writing(fixed_name("beside.txt"));
  ASSERT_NE(beside, kNoFile);
  EXPECT_TRUE(platform::write_all(beside, "row\n"));
  EXPECT_TRUE(platform::close_file(beside));
  EXPECT_EQ(contents("beside.txt"), "row\n");

  EXPECT_TRUE(platform::empty_file(first));
  EXPECT_TRUE(platform::write_all(first, "new"));
  EXPECT_TRUE(platform::close_file(first));
  EXPECT_EQ(contents("held.log"), "new");

  const OwnFile again = platform::hold_for_writing(fixed_name("held.log"));
  EXPECT_NE(again, kNoFile) << "still held after it was closed";
  if (again != kNoFile) (void)platform::close_file(again);
}

// The current folder is held for one process, whatever becomes of the names in it: a second
// holder is refused while the first holds it, and not once it lets go. Windows holds no folder
// (it lets no one remove or rename a held file): there nothing is held and nothing refused.
TEST_F(Platform, AHeldFolderIsRefusedToASecondHolder) {
  const platform::FolderHold first = platform::hold_current_folder();
  EXPECT_FALSE(first.refused);
  const platform::FolderHold second = platform::hold_current_folder();
  if (second.file != kNoFile) (void)platform::close_file(second.file);
#ifdef _WIN32
  EXPECT_EQ(first.file, kNoFile);
  EXPECT_FALSE(second.refused);
#else
  ASSERT_NE(first.file, kNoFile);
  EXPECT_TRUE(second.refused) << "held twice";
  EXPECT_EQ(second.file, kNoFile);
  EXPECT_TRUE(platform::close_file(first.file));
  const platform::FolderHold again = platform::hold_current_folder();
  EXPECT_FALSE(again.refused) << "still held after it was let go";
  if (again.file != kNoFile) (void)platform::close_file(again.file);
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
  const std::optional<platform::FileId> a = platform::identify(fixed_name("a.txt"));
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->on_disk);
  for (const std::string& name : same_names) {
    EXPECT_EQ(platform::identify(fixed_name(name.c_str())), a) << name;
  }
  EXPECT_NE(platform::identify(fixed_name("b.txt")), a);
  EXPECT_EQ(platform::identify(fixed_name("none.txt")), std::nullopt);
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
    EXPECT_NE(platform::identify(fixed_name(first.c_str())), platform::identify(fixed_name(second.c_str())))
        << first << " and " << second;
  }
#endif

  // An open file is the file its name reaches.
  std::FILE* read = platform::open_for_reading(fixed_name("a.txt"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(platform::identify(read), a);
  EXPECT_TRUE(platform::close_file(read));
  const OwnFile written = platform::hold_for_writing(fixed_name(same_names.back().c_str()));
  ASSERT_NE(written, kNoFile);
  EXPECT_EQ(platform::identify(written), a);
  EXPECT_TRUE(platform::close_file(written));
}

constexpr char kRow[] = "R1000    N1000\n";  // 15 bytes: no file size limit in KiB is a whole number of them
// Written after the cut: one byte, which fits in what a limit of whole KiB leaves after the rows.
constexpr char kAfterCut[] = "x";

/// Writes rows to cut.txt until a write fails, or a few past `limit` bytes, and then kAfterCut;
/// whether a row was refused and kAfterCut then written.
bool write_rows_until_refused(std::size_t limit) {
  const OwnFile file = platform::hold_for_writing(fixed_name("cut.txt"));
  if (file == kNoFile) return false;
  bool refused = false;
  for (std::size_t row = 0; row < limit / (sizeof kRow - 1) + 3 && !refused; ++row) {
    refused = !platform::write_all(file, kRow);
  }
  const bool written_on = refused && platform::write_all(file, kAfterCut);
  (void)platform::close_file(file);
  return written_on;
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
    platform::ignore_write_signals();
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

// A write that a signal interrupts is tried again, as often as it is interrupted: a pipe that is
// full makes each write wait, a timer interrupts it every few milliseconds (its handler installed
// without SA_RESTART, so that the system does not retry by itself), and a child empties the pipe
// only after several interruptions.
TEST_F(Platform, AnInterruptedWriteIsTriedAgain) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  const int flags = fcntl(ends[1], F_GETFL);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  std::size_t filled = 0;
  for (ssize_t taken = 0; (taken = write(ends[1], block.data(), block.size())) > 0;) {
    filled += static_cast<std::size_t>(taken);
  }
  ASSERT_EQ(fcntl(ends[1], F_SETFL, flags), 0);
  (void)std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)close(ends[1]);
    usleep(200 * 1000);
    char sink[4096];
    while (read(ends[0], sink, sizeof sink) > 0) {
    }
    std::_Exit(0);
  }
  (void)close(ends[0]);
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGALRM, &interrupt, &before), 0);
  const itimerval every_10ms{{0, 10000}, {0, 10000}};
  const itimerval stopped{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_10ms, nullptr), 0);
  const bool written = platform::write_all(ends[1], "row\n");
  (void)setitimer(ITIMER_REAL, &stopped, nullptr);
  (void)sigaction(SIGALRM, &before, nullptr);
  (void)close(ends[1]);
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
      platform::take_arguments(static_cast<int>(argv.size()), argv.data());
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
