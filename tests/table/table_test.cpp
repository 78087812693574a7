#include "table/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failing_new.h"

namespace tolvane {
namespace {

/// A file that keeps each line written to it, and whose `fail_at`-th write fails (0: none). Room
/// for a few lines is made ahead, so that writing them allocates nothing.
class Lines final : public LineSink {
 public:
  explicit Lines(std::size_t fail_at = 0) : fail_at_(fail_at) {
    text_.reserve(4096);
    ends_.reserve(64);
  }

  bool write_line(std::string_view line) override {
    if (++writes_ == fail_at_) return false;
    text_.append(line);
    ends_.push_back(text_.size());
    return true;
  }
  /// Everything written.
  [[nodiscard]] const std::string& text() const { return text_; }
  /// Each write.
  [[nodiscard]] std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (const std::size_t end : ends_) {
      lines.push_back(text_.substr(begin, end - begin));
      begin = end;
    }
    return lines;
  }

 private:
  std::size_t fail_at_;
  std::size_t writes_ = 0;
  std::string text_;
  std::vector<std::size_t> ends_;
};

const std::string kHeading = "\nRef Des Database\nOld RefRes    New RefDes\n------------------------\n";

/// `text` with each LF made `line_end`.
std::string with_line_ends(const std::string& text, std::string_view line_end) {
  std::string made;
  for (const char c : text) {
    if (c == '\n') {
      made.append(line_end);
    } else {
      made.push_back(c);
    }
  }
  return made;
}

TEST(WriteTable, EmptyMapWritesTheHeadingAlone) {
  Lines log;
  Lines out;
  EXPECT_EQ(write_table(DesignatorMap{}, log, out, "\n"), WriteResult::ok);
  EXPECT_EQ(log.text(), kHeading);
  EXPECT_EQ(out.text(), "");
}

// Each line, heading and rows alike, is one write of its own, with the line end asked for.
TEST(WriteTable, WritesRowsInKeyOrderByteForByteALineAWrite) {
  DesignatorMap map;
  map.store("R2", "R20");
  map.store("R10", "R11");
  map.store("R1", "C1");
  map.store("", "U7");
  map.store("R5 ", " R9");
  map.store(std::string_view("Z\0L", 3), "\xff\t\r");
  const std::vector<std::string> rows = {"    U7\n",     "R1    C1\n",
                                         "R10    R11\n", "R2    R20\n",
                                         "R5      R9\n", std::string("Z\0L    \xff\t\r\n", 11)};
  for (const std::string_view line_end : {"\n", "\r\n"}) {
    Lines log;
    Lines out;
    ASSERT_EQ(write_table(map, log, out, line_end), WriteResult::ok);
    std::vector<std::string> expected_rows;
    for (const std::string& row : rows) expected_rows.push_back(with_line_ends(row, line_end));
    EXPECT_EQ(out.lines(), expected_rows);
    std::vector<std::string> expected_log = {with_line_ends("\n", line_end),
                                             with_line_ends("Ref Des Database\n", line_end),
                                             with_line_ends("Old RefRes    New RefDes\n", line_end),
                                             with_line_ends("------------------------\n", line_end)};
    expected_log.insert(expected_log.end(), expected_rows.begin(), expected_rows.end());
    EXPECT_EQ(log.lines(), expected_log);
  }
}

// Rows go out in batches; a table of many batches keeps its order and loses no row.
TEST(WriteTable, WritesEveryRowOfALargeTable) {
  DesignatorMap map;
  std::string expected;
  for (int i = 10000; i < 13000; ++i) {
    map.store("R" + std::to_string(i), "N" + std::to_string(i));
    expected += "R" + std::to_string(i) + "    N" + std::to_string(i) + "\n";
  }
  Lines log;
  Lines out;
  ASSERT_EQ(write_table(map, log, out, "\n"), WriteResult::ok);
  EXPECT_EQ(out.text(), expected);
  EXPECT_EQ(log.text(), kHeading + expected);
}

// A failed log takes nothing more, but the rows go on to the table: the table is what the run is
// for. A failed table stops the writing at once. Either way what went before stays.
TEST(WriteTable, ReportsWhichFileFailedAndGoesOnWithTheTableAlone) {
  DesignatorMap map;
  map.store("R1", "R2");
  map.store("R3", "R4");
  const std::string rows = "R1    R2\nR3    R4\n";
  struct Case {
    const char* name;
    std::size_t log_fails_at;
    std::size_t out_fails_at;
    WriteResult result;
    std::string log;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"the heading's first line", 1, 0, WriteResult::log_failed, "", rows},
      {"the heading's last line", 4, 0, WriteResult::log_failed, kHeading.substr(0, kHeading.size() - 25),
       rows},
      {"the first row in the log", 5, 0, WriteResult::log_failed, kHeading, rows},
      {"the second row in the log", 6, 0, WriteResult::log_failed, kHeading + "R1    R2\n", rows},
      {"the first row in the table", 0, 1, WriteResult::output_failed, kHeading + "R1    R2\n", ""},
      {"the second row in the table", 0, 2, WriteResult::output_failed, kHeading + rows, "R1    R2\n"},
      {"the log, then the table", 5, 2, WriteResult::log_and_output_failed, kHeading, "R1    R2\n"},
  };
  for (const Case& c : cases) {
    Lines log(c.log_fails_at);
    Lines out(c.out_fails_at);
    EXPECT_EQ(write_table(map, log, out, "\n"), c.result) << c.name;
    EXPECT_EQ(log.text(), c.log) << c.name;
    EXPECT_EQ(out.text(), c.out) << c.name;
  }
  Lines log;
  Lines out(1);  // an empty table writes nothing to the output, so nothing fails
  EXPECT_EQ(write_table(DesignatorMap{}, log, out, "\n"), WriteResult::ok);
}

// Rows are gathered in batches: a table that fails in a batch before the last writes no row twice
// and none after the failure.
TEST(WriteTable, AFailureInAnEarlyBatchEndsTheWriting) {
  DesignatorMap map;
  std::string first_rows;
  for (int i = 1000; i < 2000; ++i) {
    map.store("R" + std::to_string(i), "N" + std::to_string(i));
    if (i < 1003) first_rows += "R" + std::to_string(i) + "    N" + std::to_string(i) + "\n";
  }
  Lines log;
  Lines out(3);
  EXPECT_EQ(write_table(map, log, out, "\n"), WriteResult::output_failed);
  EXPECT_EQ(log.text(), kHeading + first_rows);
  EXPECT_EQ(out.text(), first_rows.substr(0, 2 * 15));
}

// Ordering the table is the one allocation of any size; the rows already written stay.
TEST(WriteTable, ReportsRunningOutOfMemory) {
  DesignatorMap map;
  map.store("R1", "R2");
  Lines log;
  Lines out;
  {
    const test_support::FailingAllocations failing(1);
    EXPECT_EQ(write_table(map, log, out, "\n"), WriteResult::out_of_memory);
  }
  EXPECT_EQ(log.text(), kHeading);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace tolvane
