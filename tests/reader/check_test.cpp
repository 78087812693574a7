// The check: what it finds in small files, rule by rule, with every fact each finding gives, and
// in what order; and the parser, which tells its observer the same things on the same lines however
// its text is cut (a check reads files in blocks, and a line, or the title, may end in any of them).
#include "reader/check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reader/record_parser.h"
#include "support/check_in_pieces.h"
#include "support/failing_new.h"
#include "support/utf16.h"

namespace tolvane {
namespace {

/// Keeps everything the parser tells, a line of text each, with the number of the line it came on.
class Recorder {
 public:
  std::vector<std::string> told;

  void title_part(std::string_view part) { title_ += part; }
  void title_ended(bool by_line_end) {
    told.push_back("title " + title_ + (by_line_end ? " (LF)" : " (end)"));
    if (by_line_end) ++line_;
  }
  void line_ended() { ++line_; }
  void record_begins() { say("record begins", ""); }
  void plain_line(std::string_view line, std::string_view record) {
    say("plain", std::string(line) + " of " + std::string(record));
  }
  void old_record(std::string_view name) { say("old", name); }
  void new_record(std::string_view name) { say("new", name); }
  void text_leaving() {}
  void ended(std::optional<std::string_view> open_group) {
    say("ended", open_group ? "open " + std::string(*open_group) : "none");
  }

 private:
  void say(const std::string& what, std::string_view text) {
    told.push_back(std::to_string(line_) + ": " + what + " " + std::string(text));
  }
  std::string title_;
  std::size_t line_ = 1;
};

/// What the parser tells of `text` fed in pieces of `piece` bytes, each a copy of its own that is
/// gone once parsed.
std::vector<std::string> told_in_pieces(const std::string& text, std::size_t piece) {
  BasicRecordParser<Recorder> parser({});
  for (std::size_t at = 0; at < text.size(); at += piece) parser.parse(std::string(text, at, piece));
  parser.finish();
  return parser.observer().told;
}

TEST(RecordParser, TellsTheSameLinesHoweverTheTextIsCut) {
  const std::vector<std::string> inputs = {
      "title\\\r\nR1\\\\\r\nN1\\\\\\\r\n\r\nR2\\x \nx\\\\\nP\\q\nmore\n",
      "t\nR1\\\\ \t\n" + std::string(300, 'L') + "\\\\\nN\\" + std::string(200, 'y') +
          "\\\\\\\n\\\\\\\nopen\\",
      "title without a line end\\",
      "",
  };
  for (const std::string& input : inputs) {
    const std::vector<std::string> whole = told_in_pieces(input, input.size() + 1);
    for (std::size_t piece = 1; piece <= input.size(); ++piece) {
      ASSERT_EQ(told_in_pieces(input, piece), whole) << input << ", pieces of " << piece;
    }
  }
  // What the first input tells, in full: a record's name comes at its closing line, the line it
  // began on before it.
  const std::vector<std::string> expected = {
      "title title\\\r (LF)", "2: record begins ",     "2: old R1", "3: record begins ", "3: new N1",
      "5: record begins ",    "5: plain R2\\x  of R2", "6: old R2", "7: record begins ", "7: plain P\\q of P",
      "8: plain more of P",   "9: ended open P",
  };
  EXPECT_EQ(told_in_pieces(inputs[0], 1), expected);
  EXPECT_EQ(told_in_pieces("", 1), (std::vector<std::string>{"title  (end)", "1: ended none"}));
}

using model::CheckFinding;
using model::CheckReport;

/// What the check reports of `file`, read whole and in pieces of every size, which must agree.
CheckReport check(std::string_view file, bool eof_byte_ends_input = false) {
  const CheckReport whole =
      test_support::check_in_pieces(file, eof_byte_ends_input, {}, [] { return std::size_t{1} << 20; });
  for (std::size_t piece = 1; piece < file.size(); ++piece) {
    EXPECT_EQ(test_support::check_in_pieces(file, eof_byte_ends_input, {}, [piece] { return piece; }), whole)
        << "in pieces of " << piece;
  }
  return whole;
}

CheckFinding no_record(const char* reason) { return {.kind = "no_record", .reason = reason}; }

struct CheckCase {
  const char* name;
  std::string file;  // \\ in these literals is two backslashes
  std::vector<CheckFinding> findings;
  std::size_t pairs;
};

const std::vector<CheckCase> kCheckCases = {
    {"a clean file", "t\nR1\\\\\nN1\\\\\\\n", {}, 1},
    {"a title that ends in a backslash", "t\\\nR1\\\\\nN1\\\\\\\n", {{.kind = "title", .line = 1}}, 1},
    {"a title that ends in a backslash before CR LF",
     "t\\\r\nR\\\\\r\nN\\\\\\\r\n",
     {{.kind = "title", .line = 1}},
     1},
    {"a title alone whose backslash a CR follows", "t\\\r", {no_record("cr_alone")}, 0},
    {"blanks after the closing backslashes, a space or a tab",
     "t\nR1\\\\ \nx\\\\\t\nN\\\\\\\n",
     // The record's own finding, on its first line, before the later line's.
     {{.kind = "blanks", .line = 2, .name = "R1"},
      {.kind = "new_before_old", .line = 2, .name = "R1"},
      {.kind = "blanks", .line = 3, .name = "R1"}},
     1},
    {"blanks after one backslash, or after other bytes, are no finding",
     "t\nR1\\x \nA\\ \nB\\\\\nN\\\\\\\n",
     {},
     1},
    {"backslashes alone", "t\nR1\\\\\n\\\\\\\nN\\\\\\\n", {{.kind = "names_nothing", .line = 3}}, 1},
    {"new designators before any old one: the first is told, the next replaces it",
     "t\nN1\\\\\\\nN2\\\\\\\nR1\\\\\nN3\\\\\\\n",
     {{.kind = "new_before_old", .line = 2, .name = "N1"},
      {.kind = "replaced", .line = 3, .name = "N2", .old_name = "", .earlier = "N1", .earlier_line = 2}},
     2},
    {"a second new record replaces the first",
     "t\nR1\\\\\nN1\\\\\\\nN2\\\\\\\n",
     {{.kind = "replaced", .line = 4, .name = "N2", .old_name = "R1", .earlier = "N1", .earlier_line = 3}},
     1},
    {"the old designator given again, then another new one: told where it is given again",
     "t\nR1\\\\\nN1\\\\\\\nR1\\\\\nN2\\\\\\\n",
     {{.kind = "repeated_old",
       .line = 4,
       .name = "R1",
       .new_name = "N2",
       .earlier = "N1",
       .earlier_line = 2}},
     1},
    {"the old designator given again, backslashes alone, then another new one",
     "t\nR1\\\\\nN1\\\\\\\nR1\\\\\n\\\\\\\nN2\\\\\\\n",
     {{.kind = "repeated_old", .line = 4, .name = "R1", .new_name = "N2", .earlier = "N1", .earlier_line = 2},
      {.kind = "names_nothing", .line = 5}},
     1},
    {"the old designator given again, then another old one",
     "t\nR1\\\\\nN1\\\\\\\nR1\\\\\nR2\\\\\nN2\\\\\\\n",
     {},
     2},
    {"the old designator given again twice",
     "t\nR1\\\\\nN1\\\\\\\nR1\\\\ \nx\\\\\nR1\\\\\nN2\\\\\\\n",
     {{.kind = "blanks", .line = 4, .name = "R1"},
      {.kind = "repeated_old",
       .line = 6,
       .name = "R1",
       .new_name = "N2",
       .earlier = "N1",
       .earlier_line = 4}},
     1},
    {"a designator that holds a space or a tab, old or new",
     "t\nR5 \\10k\\\\\n R9\\\\\\\nR\t6\\\\\nN6\\\\\\\n",
     {{.kind = "blank_in_designator", .line = 2, .name = "R5 "},
      {.kind = "blank_in_designator", .line = 3, .name = " R9", .is_new = true},
      {.kind = "blank_in_designator", .line = 4, .name = "R\t6"}},
     2},
    {"blanks in a description or a closing line's first token are no finding",
     "t\nR1\\10 k\\\\\nN1\\x\n y\\\\\\\n",
     {},
     1},
    {"the same pair again", "t\nR1\\\\\nN1\\\\\\\nR1\\\\\nN1\\\\\\\nN1\\\\\\\n", {}, 1},
    {"a record is on its first line, where its name stands",
     "t\nR1\\x\ny\\\\\nN\\z\nw\\\\\\\nN2\\\\\\\n",
     {{.kind = "replaced", .line = 6, .name = "N2", .old_name = "R1", .earlier = "N", .earlier_line = 4}},
     1},
    {"one new designator for three old ones, and for two",
     "t\nR1\\\\\nN\\\\\\\nR2\\\\\nM\\\\\\\nR3\\\\\nN\\\\\\\nR4\\\\\nM\\\\\\\nR5\\\\\nN\\\\\\\n",
     {{.kind = "shared", .line = 9, .name = "M", .holders = {{"R2", 5}, {"R4", 9}}},
      {.kind = "shared", .line = 11, .name = "N", .holders = {{"R1", 3}, {"R3", 7}, {"R5", 11}}}},
     5},
    {"old designators without a new one, at their last old record",
     "t\nR2\\\\\nR1\\\\\nN\\\\\\\nR2\\\\\nR3\\\\\n",
     {{.kind = "no_new", .line = 5, .name = "R2"}, {.kind = "no_new", .line = 6, .name = "R3"}},
     1},
    {"a paired old designator given again keeps its pair", "t\nR1\\\\\nN\\\\\\\nR1\\\\\n", {}, 1},
    {"old records alone",
     "t\nR1\\\\\nR2\\\\\n",
     {{.kind = "no_new", .line = 2, .name = "R1"}, {.kind = "no_new", .line = 3, .name = "R2"}},
     0},
    {"plain lines left open",
     "t\nR1\\\\\nN\\\\\\\nP\\x\nmore\n",
     {{.kind = "left_open", .line = 4, .name = "P"}},
     1},
    {"an empty file", "", {no_record("empty")}, 0},
    {"a file of one byte", "x", {no_record("unknown")}, 0},
    {"a file of two bytes", "\\\\", {{.kind = "title", .line = 1}, no_record("unknown")}, 0},
    {"a title alone", "title\n", {no_record("unknown")}, 0},
    {"a UTF-16 file of its mark alone", "\xff\xfe", {no_record("empty")}, 0},
    {"lines ended by CR alone", "t\rR1\\\\\rN\\\\\\\r", {no_record("cr_alone")}, 0},
    {"UTF-32, little-endian", std::string("\xff\xfe\0\0t\0\0\0\n\0\0\0", 12), {no_record("utf32")}, 0},
    {"UTF-32, big-endian", std::string("\0\0\xfe\xff\0\0\0t\0\0\0\n", 12), {no_record("utf32")}, 0},
    {"every kind, in its order",
     "t\\\nR1\\\\\nN\\\\\\\nR2\\\\\nN\\\\\\\nR3\\\\\n\\\\\\\nR4\\\\ \nN\\\\\\\nN2\\\\\\\nopen\\",
     {{.kind = "title", .line = 1},
      {.kind = "names_nothing", .line = 7},
      {.kind = "blanks", .line = 8, .name = "R4"},
      {.kind = "replaced", .line = 10, .name = "N2", .old_name = "R3", .earlier = "R4", .earlier_line = 8},
      {.kind = "shared", .line = 5, .name = "N", .holders = {{"R1", 3}, {"R2", 5}}},
      {.kind = "left_open", .line = 11, .name = "open"}},
     3},
};

TEST(Check, FindsWhatEachRuleFinds) {
  for (const CheckCase& c : kCheckCases) {
    const CheckReport report = check(c.file);
    EXPECT_EQ(report.findings, c.findings) << c.name;
    EXPECT_EQ(report.pairs, c.pairs) << c.name;
    // The model that generated files are checked against says the same.
    EXPECT_EQ(model::check_of(c.file, false), (CheckReport{c.findings, c.pairs})) << c.name << ", the model";
  }
}

// Where a 0x1A ends the file, nothing after it is checked (here the new record that pairs R1), and
// the 0x1A is told, with what is not read; elsewhere that Windows would end the file there. A 0x1A
// that only line ends follow changes no table, and is no finding.
TEST(Check, TellsTheEofByteWhereTextFollowsIt) {
  struct EofCase {
    const char* name;
    std::string file;
    std::vector<CheckFinding> ending;  // where it ends the file
    std::vector<CheckFinding> not_ending;
  };
  const auto ends = [](std::size_t line, bool rest, std::size_t more, bool utf16 = false) {
    return CheckFinding{.kind = "eof_byte",
                        .line = line,
                        .eof_ends = true,
                        .eof_utf16 = utf16,
                        .eof_rest = rest,
                        .eof_more = more};
  };
  const auto would_end = [](std::size_t line, bool utf16 = false) {
    return CheckFinding{.kind = "eof_byte", .line = line, .eof_utf16 = utf16};
  };
  const CheckFinding no_new_r1{.kind = "no_new", .line = 2, .name = "R1"};
  const std::string t_r1 = "t\nR1\\\\\n";
  const std::vector<EofCase> cases = {
      {"text on its line", t_r1 + "\x1aN\\\\\\\n", {ends(3, true, 0), no_new_r1}, {would_end(3)}},
      {"lines after it", t_r1 + "\x1a\nN\\\\\\\n\nX\n", {ends(3, false, 3), no_new_r1}, {would_end(3)}},
      {"one line after it", t_r1 + "\x1a\r\nN\\\\\\\n", {ends(3, false, 1), no_new_r1}, {would_end(3)}},
      {"text on its line and lines after",
       t_r1 + "R2\x1aX\nN\\\\\\\nY",
       {ends(3, true, 2), no_new_r1},
       {would_end(3)}},
      {"line ends alone after it", t_r1 + "N\\\\\\\n\x1a\r\n\x1a", {}, {}},
      {"nothing after it", t_r1 + "N\\\\\\\n\x1a", {}, {}},
      {"on the title's line",
       "\x1aR1\\\\\nN\\\\\\\n",
       {ends(1, true, 1), {.kind = "no_record", .reason = "eof_byte"}},
       {would_end(1), {.kind = "title", .line = 1}, {.kind = "new_before_old", .line = 2, .name = "N"}}},
      {"U+001A in a UTF-16 file",
       test_support::utf16_file(test_support::utf16_units("t\nR1\\\\\n\x1aN\\\\\\\n"), false),
       {ends(3, true, 0, true), no_new_r1},
       {would_end(3, true)}},
      {"a byte 1A inside another UTF-16 character",
       test_support::utf16_file(test_support::utf16_units("t\nR1\\\\\n\xe1\xa9\x9cN\\\\\\\n"), false),
       {},
       {}},
  };
  for (const EofCase& c : cases) {
    EXPECT_EQ(check(c.file, true).findings, c.ending) << c.name;
    EXPECT_EQ(model::check_of(c.file, true).findings, c.ending) << c.name << ", the model";
    EXPECT_EQ(check(c.file, false).findings, c.not_ending) << c.name;
    EXPECT_EQ(model::check_of(c.file, false).findings, c.not_ending) << c.name << ", the model";
  }
}

// A finding is told once nothing that may come before it is still open: here the record of
// backslashes alone, held while the old designator given again before it waits for its next new
// one, is told when another old record ends that wait, even though that one waits in turn.
TEST(Check, TellsAFindingOnceNothingBeforeItWaits) {
  const std::string through_line_8 = "t\nR1\\\\\nN1\\\\\\\nR2\\\\\nN2\\\\\\\nR1\\\\\n\\\\\\\nR2\\\\\n";
  test_support::ModelFindings findings;
  RecordCheck check(findings, false);
  check.text(through_line_8);
  EXPECT_EQ(findings.report.findings, (std::vector<CheckFinding>{{.kind = "names_nothing", .line = 7}}));
  check.text("N3\\\\\\\n");
  check.finish();
  EXPECT_EQ(findings.report.findings, (std::vector<CheckFinding>{{.kind = "names_nothing", .line = 7},
                                                                 {.kind = "repeated_old",
                                                                  .line = 8,
                                                                  .name = "R2",
                                                                  .new_name = "N3",
                                                                  .earlier = "N2",
                                                                  .earlier_line = 4}}));
}

// A sink that refuses a finding ends the check: nothing more is looked at or told.
TEST(Check, StopsAtTheFindingTheSinkRefuses) {
  const std::string file = "t\\\nN1\\\\\\\nN2\\\\\\\nN3\\\\\\\n";
  test_support::ModelFindings findings(2);
  RecordCheck check(findings, false);
  check.text(file);
  EXPECT_TRUE(check.stopped());
  check.text("R9\\\\\n");
  check.finish();
  EXPECT_EQ(findings.report.findings, (std::vector<CheckFinding>{{.kind = "title", .line = 1}}));
  EXPECT_EQ(check.findings(), 2U);
}

// Memory that runs out while a check grows its table ends the check with std::bad_alloc, which
// check_records turns into its result.
TEST(Check, OutOfMemoryIsThrown) {
  std::string file = "t\n";
  for (int i = 0; i < 200; ++i) file += "R" + std::to_string(i) + "\\\\\nN\\\\\\\n";
  test_support::ModelFindings findings;
  RecordCheck check(findings, false);
  test_support::FailingAllocations failing(3);
  EXPECT_THROW(check.text(file), std::bad_alloc);
}

}  // namespace
}  // namespace tolvane
