#include "table/table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/failing_new.h"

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

/// A stream that every write fails on, on every platform: a file opened for reading only.
class ReadOnlyStream {
 public:
  ReadOnlyStream() {
    std::FILE* file = std::fopen(path_.string().c_str(), "w");
    if (file != nullptr) (void)std::fclose(file);
    stream = std::fopen(path_.string().c_str(), "r");
  }
  ~ReadOnlyStream() {
    if (stream != nullptr) (void)std::fclose(stream);
    std::filesystem::remove(path_);
  }
  ReadOnlyStream(const ReadOnlyStream&) = delete;
  ReadOnlyStream& operator=(const ReadOnlyStream&) = delete;
  std::FILE* stream = nullptr;

 private:
  std::filesystem::path path_ = std::filesystem::temp_directory_path() / "tolvane-table-test-read-only";
};

TEST(WriteTable, ReportsWhichStreamFailed) {
  DesignatorMap map;
  map.store("R1", "R2");
  ReadOnlyStream failing;
  ASSERT_NE(failing.stream, nullptr);
  {
    Files files;
    EXPECT_EQ(write_table(map, failing.stream, files.out), WriteResult::log_failed);
    EXPECT_EQ(contents(files.out), "");
  }
  {
    Files files;
    EXPECT_EQ(write_table(map, files.log, failing.stream), WriteResult::output_failed);
    EXPECT_EQ(contents(files.log), kHeading + "R1    R2\n");
  }
  {
    Files files;  // an empty table writes nothing to the output, so nothing fails
    EXPECT_EQ(write_table(DesignatorMap{}, files.log, failing.stream), WriteResult::ok);
  }
}

#ifdef __linux__
TEST(WriteTable, ReportsAFullDevice) {
  DesignatorMap map;
  map.store("R1", "R2");
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  Files files;
  EXPECT_EQ(write_table(map, full, files.out), WriteResult::log_failed);
  EXPECT_EQ(write_table(map, files.log, full), WriteResult::output_failed);
  std::fclose(full);
}
#endif

// Ordering the table is the one allocation of any size; the rows already written stay.
TEST(WriteTable, ReportsRunningOutOfMemory) {
  DesignatorMap map;
  map.store("R1", "R2");
  Files files;
  {
    const testing::FailingAllocations failing(1);
    EXPECT_EQ(write_table(map, files.log, files.out), WriteResult::out_of_memory);
  }
  EXPECT_EQ(contents(files.log), kHeading);
  EXPECT_EQ(contents(files.out), "");
}

}  // namespace
}  // namespace tolvane
