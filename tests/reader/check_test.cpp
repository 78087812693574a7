// The parser tells an observer the same things, on the same lines, however its text is cut: a
// check reads files in blocks, and a line, or the title, may end in any of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reader/record_parser.h"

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
  void plain_line(std::string_view line) { say("plain", line); }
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
      "title title\\\r (LF)",
      "2: record begins ", "2: old R1",
      "3: record begins ", "3: new N1",
      "5: record begins ", "5: plain R2\\x ", "6: old R2",
      "7: record begins ", "7: plain P\\q", "8: plain more",
      "9: ended open P",
  };
  EXPECT_EQ(told_in_pieces(inputs[0], 1), expected);
  EXPECT_EQ(told_in_pieces("", 1), (std::vector<std::string>{"title  (end)", "1: ended none"}));
}

}  // namespace
}  // namespace tolvane
