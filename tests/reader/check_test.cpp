// The watched parser tells the same records, on the same lines, however its text is cut: a check
// reads files in blocks, and a line, or the title, may end in any of them.
#include "reader/check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "reader/record_parser.h"

namespace tolvane {
namespace {

using Told = std::vector<std::tuple<int, std::string, std::size_t>>;

/// Keeps everything a watched parser tells, its kind as a number (title: -1, end: -2).
class Recorder final : public RecordObserver {
 public:
  Told told;
  void title_ended(bool ends_in_backslash) override {
    told.emplace_back(-1, ends_in_backslash ? "\\" : "", 1);
  }
  void take(std::span<const RecordEvent> events) override {
    for (const RecordEvent& event : events)
      told.emplace_back(static_cast<int>(event.kind), event.text, event.line);
  }
  void ended(std::size_t lines, std::string_view open_group, std::size_t open_line) override {
    told.emplace_back(-2, open_group, lines * 1000 + open_line);
  }
};

/// What a watched parser tells of `text` fed in pieces of `piece` bytes.
Told told_in_pieces(const std::string& text, std::size_t piece) {
  Recorder recorder;
  WatchedRecordParser parser(recorder);
  for (std::size_t at = 0; at < text.size(); at += piece) parser.parse(std::string(text, at, piece));
  parser.finish();
  return recorder.told;
}

TEST(WatchedRecordParser, TellsTheSameLinesHoweverTheTextIsCut) {
  const std::vector<std::string> inputs = {
      "title\\\r\nR1\\\\\r\nN1\\\\\\\r\n\r\nR2\\x \nx\\\\\nP\\q\nmore\n",
      "t\nR1\\\\ \t\n" + std::string(300, 'L') + "\\\\\nN\\" + std::string(200, 'y') +
          "\\\\\\\n\\\\\\\nopen\\",
      "title without a line end\\",
      "",
  };
  for (const std::string& input : inputs) {
    const Told whole = told_in_pieces(input, input.size() + 1);
    for (std::size_t piece = 1; piece <= input.size(); ++piece) {
      ASSERT_EQ(told_in_pieces(input, piece), whole) << input << ", pieces of " << piece;
    }
  }
  // What the first input tells, in full.
  const Told expected = {
      {-1, "\\", 1},
      {static_cast<int>(RecordEvent::Kind::old_record), "R1", 2},
      {static_cast<int>(RecordEvent::Kind::new_record), "N1", 3},
      {static_cast<int>(RecordEvent::Kind::blank_ended_line), "R2\\x ", 5},
      {static_cast<int>(RecordEvent::Kind::old_record), "R2", 5},
      {-2, "P", 9 * 1000 + 7},
  };
  EXPECT_EQ(told_in_pieces(inputs[0], 1), expected);
}

}  // namespace
}  // namespace tolvane
