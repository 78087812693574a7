// Writing a line in one system write, continued where the system takes fewer bytes, and taken
// back where a write fails part way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/write_fully.h"

namespace tolvane {
namespace {

TEST(WriteFully, ContinuesShortWritesAndStopsAtAFailure) {
  struct Case {
    const char* name;
    std::vector<long> takes;  // what each call says it wrote; the rest stand for what it takes
    bool written;
    std::string reached;
  };
  const std::string line = "R10    R108\r\n";
  const std::vector<Case> cases = {
      {"all at once", {13}, true, line},
      {"a byte at a time", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true, line},
      {"short, then the rest", {4, 9}, true, line},
      {"a failure after a short write", {4, -1}, false, "R10 "},
      {"nothing written counts as a failure", {5, 0}, false, "R10  "},
  };
  for (const Case& c : cases) {
    std::string reached;
    std::size_t call = 0;
    const bool written = platform::write_fully(line, [&](std::string_view rest) {
      // Every call is counted, those past the list too: a loop that went on would show.
      const long took = call < c.takes.size() ? c.takes[call] : -1;
      ++call;
      if (took > 0) reached.append(rest.substr(0, static_cast<std::size_t>(took)));
      return took;
    });
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(reached, c.reached) << c.name;
    EXPECT_EQ(call, c.takes.size()) << c.name << ": calls made";
  }
}

// What a write whose first call fell short writes of the rest, and what it takes back where a
// later call fails, so that the file ends where it did before the write.
TEST(FinishWrite, WritesTheRestOrCutsBackWhatWasWritten) {
  struct Case {
    const char* name;
    long long first;          // what the first call wrote
    std::vector<long> takes;  // what each later call says it wrote
    bool written;
    std::size_t cut;  // bytes taken back; 0: none
  };
  const std::string line = "R10    R108\r\n";
  const std::vector<Case> cases = {
      {"short, then the rest", 4, {9}, true, 0},
      {"nothing yet, then all", 0, {13}, true, 0},
      {"short, short, then a failure", 4, {3, -1}, false, 7},
      {"short, then nothing", 5, {0}, false, 5},
      {"nothing, then a failure: nothing to take back", 0, {-1}, false, 0},
      {"a first call that failed: nothing written, nothing more tried", -1, {}, false, 0},
  };
  for (const Case& c : cases) {
    std::size_t call = 0;
    std::vector<std::size_t> cuts;
    const bool written = platform::finish_write(
        line, c.first,
        [&](std::string_view) {
          const long took = call < c.takes.size() ? c.takes[call] : -1;
          ++call;
          return took;
        },
        [&cuts](std::size_t bytes) { cuts.push_back(bytes); });
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(call, c.takes.size()) << c.name << ": calls made";
    EXPECT_EQ(cuts, c.cut == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{c.cut}) << c.name;
  }
}

}  // namespace
}  // namespace tolvane
