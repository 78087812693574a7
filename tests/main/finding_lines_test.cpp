// The findings' lines: what each finding writes, notes included, for the facts the check gives,
// the designators quoted with every byte that is not well-formed UTF-8 escaped; and the summary.
#include "main/finding_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tolvane {
namespace {

/// The lines `finding` writes for a file named in.inp.
std::string lines_of(const Finding& finding) {
  // The string is sized by finding_room for this finding, write_finding writes into it from its
  // start and returns the end of what it wrote, and the substring keeps just those bytes, so any
  // room left over at the end is not compared.
  std::string room(finding_room("in.inp", finding), '\0');
  char* end = write_finding(room.data(), "in.inp", finding);
  return room.substr(0, static_cast<std::size_t>(end - room.data()));
}

// One row of the table: a name that is printed when the row fails, the finding to write, and every
// line it should write, its notes included, each ending in a newline.
struct WriterCase {
  const char* name;
  Finding finding;
  std::string lines;
};

TEST(FindingLines, WritesEachFindingWithItsNotes) {
  // Three old designators that hold one new designator, each with the line it was given on; the
  // expected lines show the last holder named in the warning (R3) and each earlier one in a note
  // at its own line (R1 at 3, R2 at 5).
  const Holder holders[] = {{"R1", 3}, {"R2", 5}, {"R3", 7}};
  const auto ends = [](bool rest, std::size_t more, bool utf16 = false) {
    return Finding{.kind = FindingKind::eof_byte,
                   .line = 4,
                   .eof = {.ends_input = true, .utf16 = utf16, .rest_of_line = rest, .more_lines = more}};
  };
  // The warning's start, the same for every finding built by `ends`; each case adds only its own
  // tail.
  const std::string byte_ends =
      "in.inp:4: warning: this byte 0x1A ends the file, as in any Windows text file: ";
  const std::vector<WriterCase> cases = {
      {"the rest of its line", ends(true, 0), byte_ends + "the rest of this line is not read\n"},
      {"the rest and a line", ends(true, 1),
       byte_ends + "the rest of this line and 1 more line are not read\n"},
      {"the rest and lines", ends(true, 12),
       byte_ends + "the rest of this line and 12 more lines are not read\n"},
      {"a line after it", ends(false, 1), byte_ends + "the line after it is not read\n"},
      {"lines after it", ends(false, 3), byte_ends + "the 3 lines after it are not read\n"},
      {"U+001A", ends(true, 0, true),
       "in.inp:4: warning: this character U+001A ends the file, as in any Windows text file: the rest of "
       "this "
       "line is not read\n"},
      {"a 0x1A elsewhere",
       {.kind = FindingKind::eof_byte, .line = 9},
       "in.inp:9: warning: this byte 0x1A would end the file on Windows, which would not read what follows "
       "it\n"},
      {"no record before a 0x1A",
       {.kind = FindingKind::no_record, .reason = NoRecordReason::eof_byte},
       "in.inp:1: warning: no record before the byte 0x1A that ends the file\n"},
      {"no record before U+001A",
       {.kind = FindingKind::no_record, .reason = NoRecordReason::eof_byte, .eof = {.utf16 = true}},
       "in.inp:1: warning: no record before the character U+001A that ends the file\n"},
      {"a replacement and its note",
       {.kind = FindingKind::replaced,
        .line = 8,
        .name = "N2",
        .old_name = "R1",
        .earlier = "N1",
        .earlier_line = 3},
       "in.inp:8: warning: new designator \"N2\" for old designator \"R1\" replaces \"N1\"\n"
       "in.inp:3: note: \"N1\" was given to old designator \"R1\" here\n"},
      {"a repeat and its note",
       {.kind = FindingKind::repeated_old,
        .line = 6,
        .name = "R1",
        .new_name = "N2",
        .earlier = "N1",
        .earlier_line = 2},
       "in.inp:6: warning: old designator \"R1\" is given again, and its new designator \"N2\" replaces "
       "\"N1\"\n"
       "in.inp:2: note: old designator \"R1\" was given here before, with new designator \"N1\"\n"},
      {"a shared designator and a note a holder",
       {.kind = FindingKind::shared_new, .line = 7, .name = "N", .holders = holders},
       "in.inp:7: warning: new designator \"N\" is given to old designator \"R3\" and to 2 other old "
       "designators\n"
       "in.inp:3: note: new designator \"N\" is also given to old designator \"R1\" here\n"
       "in.inp:5: note: new designator \"N\" is also given to old designator \"R2\" here\n"},
      {"one other holder",
       {.kind = FindingKind::shared_new, .line = 5, .name = "N", .holders = {holders, 2}},
       "in.inp:5: warning: new designator \"N\" is given to old designator \"R2\" and to 1 other old "
       "designator\n"
       "in.inp:3: note: new designator \"N\" is also given to old designator \"R1\" here\n"},
  };
  // The case name goes to the failure message, so a failing row can be found among the others.
  for (const WriterCase& c : cases) EXPECT_EQ(lines_of(c.finding), c.lines) << c.name;
}

// Bytes stand for themselves where they are printable ASCII or well-formed UTF-8; every other byte
// is escaped, one by one: control bytes, DEL, a lead byte without its continuation, a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF.
TEST(FindingLines, QuotesDesignatorsInAnyEncoding) {
  struct QuoteCase {
    std::string name;
    std::string quoted;
  };
  // A quote and a tab are escaped by a backslash and a letter, and every other escaped byte as \x
  // with two lower-case hex digits: "\x00", "\xe9"; bytes that stand for themselves are copied
  // unchanged inside the quotes.
  const std::vector<QuoteCase> cases = {
      {"R1", "\"R1\""},
      {"a \"b\"\tc", "\"a \\\"b\\\"\\tc\""},
      {std::string("N\0\x01\x1b\x7f", 5), "\"N\\x00\\x01\\x1b\\x7f\""},
      {"N\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"N\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"N\xe9", "\"N\\xe9\""},
      {"N\xc3", "\"N\\xc3\""},
      {"\x80N", "\"\\x80N\""},
      {"\xc0\xaf", "\"\\xc0\\xaf\""},
      {"\xe0\x80\xaf", "\"\\xe0\\x80\\xaf\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
      {"\xf0\x9f\x98", "\"\\xf0\\x9f\\x98\""},
      {"\xef\xbf\xbd\xf4\x8f\xbf\xbf", "\"\xef\xbf\xbd\xf4\x8f\xbf\xbf\""},
      {"0123456789ABCDEF\xff", "\"0123456789ABCDEF\\xff\""},
  };
  for (const QuoteCase& c : cases) {
    const std::string line = lines_of({.kind = FindingKind::no_new, .line = 2, .name = c.name});
    EXPECT_EQ(line, "in.inp:2: warning: old designator " + c.quoted +
                        " has no new designator, so it is not in the table\n")
        << c.name;
  }
}

// The summary counts pairs and findings, each word in the singular for one.
TEST(FindingLines, SummaryInTheSingularForOne) {
  struct SummaryCase {
    std::size_t pairs;
    std::size_t findings;
    const char* line;
  };
  // Zero takes the plural like any count but one: "0 pairs, 0 findings".
  const SummaryCase cases[] = {
      {0, 0, "in.inp: 0 pairs, 0 findings\n"},
      {1, 1, "in.inp: 1 pair, 1 finding\n"},
      {2, 1, "in.inp: 2 pairs, 1 finding\n"},
      {1, 120, "in.inp: 1 pair, 120 findings\n"},
  };
  for (const SummaryCase& c : cases) {
    // A real stream, since FindingLines writes to a FILE*; it is read back from the same stream
    // after the summary is written.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    FindingLines lines(out, "in.inp", platform::system());
    ASSERT_TRUE(lines.finish({.pairs = c.pairs, .findings = c.findings}));
    // After writing, the position is at the end of what was written; without rewinding, fread
    // would read nothing.
    std::rewind(out);
    // 64 bytes are more than the longest expected summary, 29 bytes; the read stops one byte short
    // of the buffer, and only the `got` bytes it reads are compared.
    char written[64] = {};
    const std::size_t got = std::fread(written, 1, sizeof written - 1, out);
    (void)std::fclose(out);
    EXPECT_EQ(std::string(written, got), c.line);
  }
}

}  // namespace
}  // namespace tolvane
