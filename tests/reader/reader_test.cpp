#include "reader/reader.h"
#include "reader/file_text.h"
#include "reader/pair_store.h"
#include "reader/read_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/failing_new.h"
#include "support/read_in_pieces.h"
#include "support/utf16.h"

namespace tolvane {
namespace {

using test_support::Pairs;
using test_support::pairs_of;

/// Reads the file `input` fed in pieces of `piece` bytes (all at once when 0) with either scanner, which
/// must agree, shrinking long lines from `first_shrink` bytes on.
Pairs parse(std::string_view input, std::size_t piece = 0, bool eof_byte_ends_input = false,
            std::size_t first_shrink = kFirstShrink) {
  if (piece == 0) piece = input.size() + 1;
  const auto pieces = [piece] { return piece; };
  const Pairs by_vector =
      test_support::read_in_pieces(input, Scanner::vector, eof_byte_ends_input, first_shrink, pieces);
  EXPECT_EQ(test_support::read_in_pieces(input, Scanner::plain, eof_byte_ends_input, first_shrink, pieces),
            by_vector)
      << "the two scanners differ";
  return by_vector;
}

struct Case {
  const char* name;
  std::string input;  // the first line is skipped
  Pairs expected;
};

// Inputs as the tool sees them; \\ in these literals is one backslash.
const std::vector<Case> kCases = {
    {"empty input", "", {}},
    {"first line is never classed", "U1\\\\\\\n", {}},
    {"only line is an old name", "U1\\\\", {}},
    {"old then new", "hdr\nU1\\\\\nU7\\\\\\\n", {{"U1", "U7"}}},
    {"spaces belong to tokens", "hdr\nR5 \\\\\n R9\\\\\\\n", {{"R5 ", " R9"}}},
    {"leading backslashes", "hdr\n\\U1\\U2\\\\\nN\\\\\\\n", {{"U1", "N"}}},
    {"a token with spaces after two backslashes", "hdr\n\\\\ a \\b\\\\\nN\\\\\\\n", {{" a ", "N"}}},
    {"a line without backslashes opens a group named by all of it",
     "hdr\nabc\nx\\\\\nN\\\\\\\n",
     {{"abc", "N"}}},
    {"old name comes from the group's opening line", "hdr\nC12\\foo\\\nx\\\\\nC40\\\\\\\n", {{"C12", "C40"}}},
    {"new name comes from the group's opening line", "hdr\nU1\\\\\nP1\\x\nN2\\\\\\\n", {{"U1", "P1"}}},
    {"new name before any old name", "hdr\nU7\\\\\\\n", {{"", "U7"}}},
    {"later new name replaces earlier", "hdr\nU1\\\\\nU7\\\\\\\nU8\\\\\\\n", {{"U1", "U8"}}},
    {"old name again replaces its pair", "hdr\nU1\\\\\nU7\\\\\\\nU1\\\\\nU9\\\\\\\n", {{"U1", "U9"}}},
    {"short lines neither close nor extend", "hdr\nA1\\x\n\\\\\nB\nN1\\\\\\\n", {{"", "A1"}}},
    {"short line before a group", "hdr\nU1\\\\\n\\\\\nab\nU2\\\\\\\n", {{"U1", "U2"}}},
    {"four trailing backslashes name a new designator", "hdr\nU1\\\\\nU3\\\\\\\\\n", {{"U1", "U3"}}},
    {"open group at the end adds nothing", "hdr\nU1\\\\\nU2\\\\\\\nU5\\x\nmore\n", {{"U1", "U2"}}},
    {"CR LF line ends", "hdr\r\nU1\\\\\r\nU7\\\\\\\r\n", {{"U1", "U7"}}},
    {"CR CR LF keeps one CR", "hdr\nU1\\\\\nU7\\\\\\\r\r\n", {}},
    {"CR CR LF keeps one CR in a token", "hdr\nU1\\\\\nU7\r\r\nx\\\\\\\n", {{"U1", "U7\r"}}},
    {"last line ending in a lone CR is plain", "hdr\nU1\\\\\nU7\\\\\\\r", {}},
    {"lines ending in CR alone are one line", "hdr\rU1\\\\\rU7\\\\\\\r", {}},
    {"last line without a line end", "hdr\nU1\\\\\nU7\\\\\\", {{"U1", "U7"}}},
    {"backslashes alone name nothing", "hdr\nU1\\\\\n\\\\\\\n", {}},
    {"backslashes alone keep the map", "hdr\nU1\\\\\nU2\\\\\\\n\\\\\\\\\n", {{"U1", "U2"}}},
    {"backslashes alone close a group", "hdr\nU1\\\\\nP\\x\n\\\\\\\n", {{"U1", "P"}}},
    {"NUL, tab and high bytes are data",
     std::string("hdr\nR\0"
                 "1\t\\\\\n\xe9\xff\\\\\\\n",
                 16),
     {{std::string("R\0"
                   "1\t",
                   4),
       "\xe9\xff"}}},
    {"sorted byte-wise",
     "hdr\nR2\\\\\nA\\\\\\\nR10\\\\\nB\\\\\\\nR1\\\\\nC\\\\\\\n\xc3\\\\\nD\\\\\\\n",
     {{"R1", "C"}, {"R10", "B"}, {"R2", "A"}, {"\xc3", "D"}}},
    {"old name taken from a group that began in earlier bytes",
     "hdr\nU1\\a\nb\\\\\nPQ\\c\nd\\\\\\\nXY\\e\nf\\\\\n",
     {{"U1", "PQ"}}},
    {"class decided by the last three bytes", "hdr\nU1\\\\x\nA\\\\\nB\\\\\\\n", {{"U1", "B"}}},
    // Lines of 63, 64 and 65 bytes: each takes its first token from the masks of two blocks
    // when it straddles a block edge, and a line of 64 bytes or more is taken without them.
    {"a 63-byte old name", "hdr\n" + std::string(61, 'A') + "\\\\\nR\\\\\\\n", {{std::string(61, 'A'), "R"}}},
    {"a 64-byte old name", "hdr\n" + std::string(62, 'A') + "\\\\\nR\\\\\\\n", {{std::string(62, 'A'), "R"}}},
    {"a 65-byte old name", "hdr\n" + std::string(63, 'A') + "\\\\\nR\\\\\\\n", {{std::string(63, 'A'), "R"}}},
    {"a 64-byte line whose token ends early",
     "hdr\nU1\\\\\nN\\" + std::string(59, 'x') + "\\\\\\\n",
     {{"U1", "N"}}},
    {"a 64-byte line of backslashes then a token",
     "hdr\nU1\\\\\n" + std::string(60, '\\') + "N\\\\\\\n",
     {{"U1", "N"}}},
};

TEST(RecordParser, PairsRecords) {
  for (const Case& c : kCases) {
    EXPECT_EQ(parse(c.input), c.expected) << c.name;
  }
}

TEST(RecordParser, ResultDoesNotDependOnHowInputIsCut) {
  for (const Case& c : kCases) {
    for (std::size_t piece = 1; piece <= c.input.size(); ++piece) {
      ASSERT_EQ(parse(c.input, piece), c.expected) << c.name << ", pieces of " << piece;
    }
  }
}

// The 64-byte blocks start right after the title: 0 to 63 empty lines (short lines, which change
// nothing) after it put every line of every case at every place in a block.
TEST(RecordParser, ResultDoesNotDependOnWhereBlocksBegin) {
  for (const Case& c : kCases) {
    const std::size_t title_end = c.input.find('\n');
    if (title_end == std::string::npos) continue;
    for (std::size_t shift = 1; shift < 64; ++shift) {
      std::string input = c.input;
      input.insert(title_end + 1, shift, '\n');
      ASSERT_EQ(parse(input), c.expected) << c.name << ", shifted by " << shift;
      ASSERT_EQ(parse(input, 64), c.expected) << c.name << ", shifted by " << shift << ", in blocks";
    }
  }
}

// Shrinking a line that is still arriving keeps its class and its name, however early it starts.
TEST(RecordParser, ResultDoesNotDependOnHowOftenLongLinesShrink) {
  for (const Case& c : kCases) {
    for (std::size_t first_shrink = 1; first_shrink <= 12; ++first_shrink) {
      for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        ASSERT_EQ(parse(c.input, piece, false, first_shrink), c.expected)
            << c.name << ", shrunk from " << first_shrink << " bytes, pieces of " << piece;
      }
    }
  }
}

/// An input and its tables under either 0x1A rule.
struct EofCase {
  const char* name;
  std::string input;
  Pairs ended;  // where a byte 0x1A ends the input
  Pairs data;   // where it is data
};

/// Each case gives its tables under either rule, however its input is cut.
void expect_tables_under_either_rule(const std::vector<EofCase>& cases) {
  for (const EofCase& c : cases) {
    for (std::size_t piece = 0; piece <= c.input.size(); ++piece) {
      EXPECT_EQ(parse(c.input, piece, true), c.ended) << c.name << ", 0x1A ends input, pieces of " << piece;
      EXPECT_EQ(parse(c.input, piece, false), c.data) << c.name << ", 0x1A is data, pieces of " << piece;
    }
  }
}

// Where a byte 0x1A ends the input (Windows' text files) and where it is data, wherever it falls.
TEST(FileText, ByteOneAEndsTheInputWhereThatIsTheRule) {
  expect_tables_under_either_rule({
      {"first byte of the file", "\x1ahdr\nU1\\\\\nU2\\\\\\\n", {}, {{"U1", "U2"}}},
      {"in the title", "hd\x1ar\nU1\\\\\nU2\\\\\\\n", {}, {{"U1", "U2"}}},
      {"mid-line, later lines ignored",
       "hdr\nU1\\\\\nU2\\\\\\\nR1\\\\\nR\x1a"
       "2\\\\\\\nR3\\\\\\\n",
       {{"U1", "U2"}},
       {{"R1", "R3"}, {"U1", "U2"}}},
      {"mid-token of a closing line", "hdr\nU1\\\\\nU2\x1a\\\\\\\n", {}, {{"U1", "U2\x1a"}}},
      {"after a CR, which stays (the line is plain)",
       "hdr\nU1\\\\\nU7\\\\\\\r\x1a\nU8\\\\\\\n",
       {},
       {{"U1", "U7"}}},
      {"right after a line end", "hdr\nU1\\\\\nU2\\\\\\\n\x1aU3\\\\\\\n", {{"U1", "U2"}}, {{"U1", "\x1aU3"}}},
      {"at the very end", "hdr\nU1\\\\\nU2\\\\\\\n\x1a", {{"U1", "U2"}}, {{"U1", "U2"}}},
      {"ends a last line without its LF", "hdr\nU1\\\\\nU2\\\\\\\x1a\n", {{"U1", "U2"}}, {}},
      {"only the first one counts",
       "hdr\nU1\\\\\nU2\\\\\\\n\x1a\nU1\\\\\n\x1a\nU3\\\\\\\n",
       {{"U1", "U2"}},
       {{"U1", "U3"}}},
  });
}

/// `utf8` saved as UTF-16 with its byte order mark.
std::string as_utf16(std::string_view utf8, bool big_endian) {
  return test_support::utf16_file(test_support::utf16_units(utf8), big_endian);
}

// A file with a UTF-16 byte order mark is read as the text it holds: every case whose input is
// UTF-8 gives its table from that text saved as UTF-16 in either byte order, cut anywhere (an odd
// byte, half a surrogate pair), under either 0x1A rule.
TEST(FileText, AUtf16FileIsReadAsTheTextItHolds) {
  std::vector<Case> cases = kCases;
  cases.push_back({"beyond the Basic Multilingual Plane",
                   "hdr\n\xf0\x9f\x98\x80\xce\xa9\\\\\n\xe9\x83\xa8\\\\\\\n",
                   {{"\xf0\x9f\x98\x80\xce\xa9", "\xe9\x83\xa8"}}});
  std::size_t checked = 0;
  for (const Case& c : cases) {
    if (!test_support::is_utf8(c.input)) continue;
    ++checked;
    for (const bool big_endian : {false, true}) {
      const std::string file = as_utf16(c.input, big_endian);
      for (std::size_t piece = 1; piece <= file.size(); ++piece) {
        for (const bool eof_byte_ends_input : {true, false}) {
          ASSERT_EQ(parse(file, piece, eof_byte_ends_input), c.expected)
              << c.name << ", big-endian " << big_endian << ", pieces of " << piece;
        }
      }
    }
  }
  EXPECT_GE(checked, cases.size() - 2) << "cases that are not UTF-8 are left out, and only those";
}

// Only the first two bytes decide how a file is read, and only a UTF-16 mark changes it.
TEST(FileText, TheFirstTwoBytesDecideTheEncoding) {
  const std::string records = "hdr\nU1\\\\\nU2\\\\\\\n";
  std::string utf32;  // the records as UTF-32 LE after its mark, FF FE 00 00
  for (const char c : records) utf32 += std::string{c, '\0', '\0', '\0'};
  expect_tables_under_either_rule({
      {"a mark alone", "\xff\xfe", {}, {}},
      {"one byte FF", "\xff", {}, {}},
      {"FF and then not FE: bytes", "\xff" + records, {{"U1", "U2"}}, {{"U1", "U2"}}},
      {"FE and then not FF: bytes", "\xfe\xfe" + records, {{"U1", "U2"}}, {{"U1", "U2"}}},
      {"a UTF-8 mark stands in the skipped first line",
       "\xef\xbb\xbf" + records,
       {{"U1", "U2"}},
       {{"U1", "U2"}}},
      {"UTF-32 is UTF-16 with a NUL after the mark: no line ends in backslashes",
       std::string("\xff\xfe\0\0", 4) + utf32,
       {},
       {}},
      {"U+001A ends the input where that is the rule",
       as_utf16("hdr\nU1\\\\\nU2\\\\\\\n\x1aR1\\\\\nR2\\\\\\\n", false),
       {{"U1", "U2"}},
       {{"\x1aR1", "R2"}, {"U1", "U2"}}},
      {"a byte 0x1A inside another character ends nothing",
       as_utf16("hdr\nU1\\\\\n\xe1\xa9\x81\\\\\\\n", false),
       {{"U1", "\xe1\xa9\x81"}},
       {{"U1", "\xe1\xa9\x81"}}},
      {"an odd last byte becomes U+FFFD, which leaves the last line plain",
       as_utf16("hdr\nU1\\\\\nU2\\\\\\", true) + "\x5c",
       {},
       {}},
  });
}

// The text ends at a 0x1A where that is the rule: it says so, and makes no more text of any bytes.
TEST(FileText, SaysWhenTheTextHasEnded) {
  FileText text(true);
  EXPECT_EQ(text.text_of("hdr\nU1\\\\\n"), "hdr\nU1\\\\\n");
  EXPECT_FALSE(text.ended());
  EXPECT_EQ(text.text_of("U2\\\\\\\n\x1aR1\\\\\n"), "U2\\\\\\\n");
  EXPECT_TRUE(text.ended());
  EXPECT_EQ(text.text_of("R2\\\\\\\n"), "");
  EXPECT_EQ(text.finish(), "");
}

// Long lines are shrunk while they arrive; their class and first token must survive it.
TEST(RecordParser, LongLinesKeepClassAndName) {
  const std::string filler(300000, 'x');
  const std::string slashes(300000, '\\');
  struct LongCase {
    const char* name;
    std::string input;
    Pairs expected;
  };
  const std::vector<LongCase> cases = {
      {"long middle", "hdr\nU1\\" + filler + "\\\\\nN\\\\\\\n", {{"U1", "N"}}},
      {"long token", "hdr\n" + filler + "\\\\\nN\\\\\\\n", {{filler, "N"}}},
      {"long run of backslashes", "hdr\nU1\\\\\n" + slashes + "\n", {}},
      {"backslashes before a token", "hdr\n" + slashes + "U\\\nN\\\\\\\n", {{"", "U"}}},
      {"backslashes before a token, short end", "hdr\n" + slashes + "U\\\n", {}},
      {"a few backslashes before a long token",
       "hdr\n" + std::string(100, '\\') + "U" + filler + "\\\\\\\n",
       {{"", "U" + filler}}},
      {"long line ending CR LF", "hdr\nU1\\\\\n" + filler + "\\" + filler + "\\\\\\\r\n", {{"U1", filler}}},
      {"long line ending in a lone CR", "hdr\nU1\\\\\nN\\" + filler + "\\\\\\\r", {}},
      {"long first line", filler + "\\\\\nU1\\\\\nU2\\\\\\\n", {{"U1", "U2"}}},
  };
  for (const LongCase& c : cases) {
    for (const std::size_t piece :
         {std::size_t{0}, std::size_t{1000}, std::size_t{65536}, std::size_t{99991}}) {
      EXPECT_EQ(parse(c.input, piece), c.expected) << c.name << ", pieces of " << piece;
    }
  }
}

// A line shrunk while its LF has not arrived keeps its last four bytes: a CR that turns out to
// stand before the LF, and the three bytes that class the line once the CR is dropped. Here the
// CR ends a piece, so the line is shrunk right after it.
TEST(RecordParser, AShrunkLineKeepsTheCrBeforeItsLineEnd) {
  const std::string head = "hdr\nU1\\\\\nN\\";  // the long line begins after these 11 bytes
  for (std::size_t piece = 7; piece <= 40; ++piece) {
    // The filler puts the CR at the end of a piece: 11 + filler + "x\\\r" fill whole pieces.
    const std::string filler(piece * 100 - head.size() - 4, 'y');
    const std::string input = head + filler + "x\\\\\r\nM\\\\\\\n";
    ASSERT_EQ(input.find('\r') + 1, piece * 100);
    EXPECT_EQ(parse(input, piece, false, 5), (Pairs{{"N", "M"}})) << "pieces of " << piece;
  }
}

TEST(ReadRecords, ReadsAStreamToItsEnd) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string input = "hdr\n";
  for (int i = 0; i < 50000; ++i)
    input += "R" + std::to_string(i) + "\\\\\nN" + std::to_string(i) + "\\\\\\\n";
  ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), file), input.size());
  std::rewind(file);
  DesignatorMap map;
  EXPECT_EQ(read_records(file, map, false), ReadResult::ok);
  std::fclose(file);
  EXPECT_EQ(map.size(), 50000U);
  EXPECT_EQ(map.find("R49999"), "N49999");
}

// The file is read in blocks of 64 KiB: a CR LF split by a block's end, and a 0x1A at the start
// of the second block, under either rule.
TEST(ReadRecords, LineEndsAndByteOneAAtABlockEdge) {
  // A title of 65 524 bytes puts byte 65 536 right after the third line's last byte.
  const std::string title(65524, 'T');
  const std::vector<EofCase> cases = {
      {"CR LF split across the edge",
       title + "\nU1\\\\\nU7\\\\\\\r\nR1\\\\\nR2\\\\\\\n",
       {{"R1", "R2"}, {"U1", "U7"}},
       {{"R1", "R2"}, {"U1", "U7"}}},
      {"0x1A first in the second block",
       title + "\nU1\\\\\nU2\\\\\\\n\x1aU3\\\\\\\n",
       {{"U1", "U2"}},
       {{"U1", "\x1aU3"}}},
  };
  for (const EofCase& c : cases) {
    ASSERT_EQ(c.input.find_first_of("\r\x1a"), std::size_t{65536} - (c.input[65535] == '\r' ? 1 : 0))
        << c.name;
    for (const bool eof_byte_ends_input : {true, false}) {
      std::FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(std::fwrite(c.input.data(), 1, c.input.size(), file), c.input.size());
      std::rewind(file);
      DesignatorMap map;
      EXPECT_EQ(read_records(file, map, eof_byte_ends_input), ReadResult::ok) << c.name;
      (void)std::fclose(file);
      EXPECT_EQ(pairs_of(map), eof_byte_ends_input ? c.ended : c.data)
          << c.name << ", 0x1A rule " << eof_byte_ends_input;
    }
  }
}

// A stream opened for writing fails as a read source, on every platform.
TEST(ReadRecords, ReportsAReadError) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "tolvane-reader-test-write-only";
  std::FILE* file = std::fopen(path.string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  DesignatorMap map;
  EXPECT_EQ(read_records(file, map, false), ReadResult::read_error);
  (void)std::fclose(file);
  std::filesystem::remove(path);
}

#ifdef __linux__
TEST(ReadRecords, ReportsAReadErrorOfTheSystem) {
  std::FILE* file = std::fopen("/proc/self/mem", "r");
  ASSERT_NE(file, nullptr);
  DesignatorMap map;
  EXPECT_EQ(read_records(file, map, false), ReadResult::read_error);
  std::fclose(file);
}
#endif

TEST(ReadRecords, ReportsRunningOutOfMemory) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_GE(std::fputs("hdr\nU1\\\\\nU2\\\\\\\n", file), 0);
  std::rewind(file);
  for (std::size_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    std::rewind(file);
    DesignatorMap map;
    ReadResult result = ReadResult::ok;
    std::size_t allocations = 0;
    {
      const test_support::FailingAllocations failing(nth);
      result = read_records(file, map, false);
      allocations = test_support::allocations_counted();
    }
    if (nth > allocations) {  // every allocation has failed once
      EXPECT_EQ(result, ReadResult::ok);
      EXPECT_EQ(map.find("U1"), "U2");
      break;
    }
    EXPECT_EQ(result, ReadResult::out_of_memory);
  }
  (void)std::fclose(file);
}

// A table that cannot hold a designator (one of 4 GiB or more) throws std::length_error: reading
// ends there as running out of memory does, whether the text is taken or finished.
TEST(ReadRecords, ALengthErrorEndsReadingAsRunningOutOfMemory) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_GE(std::fputs("hdr\nU1\\\\\n", file), 0);
  const auto too_long = [](std::string_view) { throw std::length_error("designator too long"); };
  const auto nothing = [](std::string_view) {};
  std::rewind(file);
  EXPECT_EQ(read_text(file, false, nothing, too_long, nothing), ReadResult::out_of_memory);
  std::rewind(file);
  EXPECT_EQ(read_text(file, false, nothing, nothing, too_long), ReadResult::out_of_memory);
  (void)std::fclose(file);
}

}  // namespace
}  // namespace tolvane
