// Writing a line in one system write, continued where the system takes fewer bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/write_fully.h"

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

}  // namespace
}  // namespace tolvane
