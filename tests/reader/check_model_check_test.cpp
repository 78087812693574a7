// The check against the plain model of tests/support/check_model.h, on generated files of two
// kinds: lines drawn from a small alphabet of designators and line shapes, so that names collide
// and every rule meets every other, in CR LF, UTF-16, with 0x1A and UTF-32 marks now and then; and
// boards of hundreds to thousands of parts renumbered with the slips people make. Each file is
// fed in pieces of random sizes, long lines shrunk early now and then, with either line scanner.
// Seeded, so every run checks the same files; the fuzzer goes on from here for long runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/check_in_pieces.h"
#include "support/check_model.h"
#include "support/draw.h"
#include "support/utf16.h"

namespace tolvane {
namespace {

using test_support::Draw;

/// A line of the small alphabet: few names, so that they collide, in every shape a line can take.
std::string small_line(Draw& draw) {
  static const std::vector<std::string> kNames = {"A", "B", "AB", "A ", "\tC", "D\x7f", "\xc3\xa9"};
  static const std::vector<std::string> kEnds = {"\\\\",   "\\\\\\", "\\\\\\\\", "\\\\ ",
                                                 "\\\\\t", "\\x",    "",         "\\\\\r"};
  switch (draw.below(12)) {
    case 0:
      return std::string(draw.below(3), draw.one_in(2) ? '\\' : 'x');  // short
    case 1:
      return std::string(3 + draw.below(3), '\\');  // backslashes alone
    case 2:
      return "\\" + draw.pick(kNames) + draw.pick(kEnds);  // a backslash before the name
    default:
      return draw.pick(kNames) + (draw.one_in(3) ? "\\desc" : "") + draw.pick(kEnds);
  }
}

/// A title: plain, ending in a backslash, or empty.
std::string title(Draw& draw) {
  static const std::vector<std::string> kTitles = {"title", "title\\", "t\\\r", "", "\\\\"};
  return draw.pick(kTitles);
}

/// A file of small-alphabet lines, its line ends LF or CR LF, its last line ended or not.
std::string small_file(Draw& draw) {
  const std::string line_end = draw.one_in(3) ? "\r\n" : "\n";
  std::string file = title(draw);
  const std::size_t lines = draw.below(16);
  for (std::size_t i = 0; i < lines; ++i) file += line_end + small_line(draw);
  if (draw.one_in(2)) file += line_end;
  return file;
}

/// A board of hundreds to thousands of parts renumbered, each part an old record (its value and
/// package as description, now and then on a second line) and a new one, with the slips people
/// make: a new record forgotten, a new designator given twice, an old designator typed again,
/// blanks after the backslashes, a line of backslashes, a record left open at the end.
std::string board_file(Draw& draw) {
  const std::size_t parts = 100 + draw.below(2900);
  static const std::vector<std::string> kPrefixes = {"R", "C", "U", "L", "D", "Q"};
  std::vector<std::string> olds;
  for (std::size_t i = 1; i <= parts; ++i) olds.push_back(draw.pick(kPrefixes) + std::to_string(i));
  std::vector<std::string> news = olds;
  for (std::size_t i = news.size(); i > 1; --i) std::swap(news[i - 1], news[draw.below(i)]);
  std::string file = "Renumbering record, board " + std::to_string(parts) + "\n";
  for (std::size_t i = 0; i < parts; ++i) {
    std::string old_name = olds[i];
    if (draw.one_in(300)) old_name = olds[draw.below(parts)];  // typed again
    if (draw.one_in(8)) {
      file += old_name + "\\10k\n0603\\\\\n";
    } else {
      file += old_name + "\\10k\\0603\\\\" + (draw.one_in(400) ? " " : "") + "\n";
    }
    if (draw.one_in(300)) continue;  // the new record forgotten
    if (draw.one_in(500)) file += "\\\\\\\n";
    const std::string& new_name = draw.one_in(300) ? news[draw.below(parts)] : news[i];
    file += new_name + "\\\\\\\n";
  }
  if (draw.one_in(4)) file += "R0\\left open\n";
  return file;
}

/// `file` as UTF-16 of either byte order, now and then with a U+001A in it.
std::string as_utf16(const std::string& file, Draw& draw) {
  std::vector<std::uint16_t> units;
  for (const char c : file) {
    if (draw.one_in(200)) units.push_back(0x1A);
    units.push_back(static_cast<unsigned char>(c));
  }
  return test_support::utf16_file(units, draw.one_in(2));
}

/// Holds the check to the model on `rounds` files that `make` draws.
template <class Make>
void check_against_model(int rounds, Draw& draw, Make make) {
  for (int round = 0; round < rounds; ++round) {
    std::string file = make(draw);
    if (draw.one_in(10)) file = as_utf16(file, draw);
    if (draw.one_in(20)) file.insert(draw.below(file.size() + 1), 1, '\x1a');
    if (draw.one_in(40))
      file.insert(0, draw.one_in(2) ? std::string("\xff\xfe\0\0", 4) : std::string("\0\0\xfe\xff", 4));
    for (const bool eof_byte_ends_input : {true, false}) {
      const model::CheckReport expected = model::check_of(file, eof_byte_ends_input);
      const ParserTuning tuning{draw.one_in(4) ? 1 + draw.below(40) : kFirstShrink,
                                draw.one_in(2) ? Scanner::vector : Scanner::plain};
      const std::size_t largest_piece = 1 + draw.below(draw.one_in(2) ? 8 : 3000);
      ASSERT_EQ(test_support::check_in_pieces(file, eof_byte_ends_input, tuning,
                                              [&] { return 1 + draw.below(largest_piece); }),
                expected)
          << "round " << round << ", 0x1A ends input: " << eof_byte_ends_input << ", file:\n"
          << file.substr(0, 2000);
    }
  }
}

TEST(CheckModelCheck, SmallAlphabets) {
  Draw draw(20261215);
  check_against_model(3000, draw, small_file);
}

TEST(CheckModelCheck, Boards) {
  Draw draw(20261216);
  check_against_model(24, draw, board_file);
}

}  // namespace
}  // namespace tolvane
