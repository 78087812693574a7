#include "table/table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tolvane {
namespace {

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  return text;
}

const std::string kHeading = "\nRef Des Database\nOld RefRes    New RefDes\n------------------------\n";

struct Files {
  Files() : log(std::tmpfile()), out(std::tmpfile()) {}
  ~Files() {
    std::fclose(log);
    std::fclose(out);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  std::FILE* log;
  std::FILE* out;
};

TEST(WriteTable, EmptyMapWritesTheHeadingAlone) {
  Files files;
  EXPECT_EQ(write_table(DesignatorMap{}, files.log, files.out), WriteResult::ok);
  EXPECT_EQ(contents(files.log), kHeading);
  EXPECT_EQ(contents(files.out), "");
}

TEST(WriteTable, WritesRowsInKeyOrderByteForByte) {
  DesignatorMap map;
  map.store("R2", "R20");
  map.store("R10", "R11");
  map.store("R1", "C1");
  map.store("", "U7");
  map.store("R5 ", " R9");
  map.store(std::string_view("Z\0L", 3), "\xff\t");
  Files files;
  ASSERT_EQ(write_table(map, files.log, files.out), WriteResult::ok);
  const std::string rows = std::string("    U7\n") + "R1    C1\n" + "R10    R11\n" + "R2    R20\n" +
                           "R5      R9\n" + std::string("Z\0L    \xff\t\n", 10);
  EXPECT_EQ(contents(files.out), rows);
  EXPECT_EQ(contents(files.log), kHeading + rows);
}

#ifdef __linux__
TEST(WriteTable, ReportsWhichStreamFailed) {
  DesignatorMap map;
  map.store("R1", "R2");
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  Files files;
  EXPECT_EQ(write_table(map, full, files.out), WriteResult::log_failed);
  EXPECT_EQ(contents(files.out), "");
  EXPECT_EQ(write_table(map, files.log, full), WriteResult::output_failed);
  EXPECT_EQ(contents(files.log), kHeading + "R1    R2\n");
  EXPECT_EQ(write_table(DesignatorMap{}, files.log, full), WriteResult::ok);
  std::fclose(full);
}
#endif

}  // namespace
}  // namespace tolvane
