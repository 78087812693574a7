// The reader against the plain line-at-a-time model of tests/support/model.h, on random inputs made
// of the shapes that are hard for it: lines of about 64 bytes, runs of backslashes at line ends,
// CRs before and away from LFs, bytes 0x1A, long lines that are shrunk while they arrive, and the
// same as UTF-16 files with ill-formed units among them, cut into random pieces. Seeded, so every run checks
// the same inputs; the fuzzer goes on from here for long runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reader/record_parser.h"
#include "support/draw.h"
#include "support/model.h"
#include "support/read_in_pieces.h"
#include "support/utf16.h"

namespace tolvane {
namespace {

using test_support::Pairs;

using test_support::Draw;

/// Bytes that matter to the reader, and a few that do not; now and then a 0x1A, which ends the
/// input where that rule holds.
char byte(Draw& draw) {
  static constexpr char kBytes[] = {'\\', '\\', '\\', '\r', 'A', 'b', ' ', '\0', '\n', '\xff'};
  if (draw.one_in(500)) return '\x1a';
  return kBytes[draw.below(sizeof kBytes)];
}

/// A line without its LF, of a shape drawn from the hard ones.
std::string line(Draw& draw) {
  std::string text;
  std::size_t length = 0;
  switch (draw.below(6)) {
    case 0:
      length = draw.below(4);  // short, or just long enough to be classed
      break;
    case 1:
    case 2:
      length = 58 + draw.below(13);  // about one block
      break;
    case 3:
      length = 100 + draw.below(400);  // long enough to be shrunk at small thresholds
      break;
    default:
      length = 3 + draw.below(12);
      break;
  }
  if (draw.one_in(4)) text.append(draw.below(70), '\\');  // backslashes before the first token
  while (text.size() < length) {
    const char next = byte(draw);
    if (next != '\n') text.push_back(next == '\\' || draw.one_in(3) ? next : 'N');
  }
  // The end that classes the line: none, two, three or more backslashes, then perhaps CRs.
  text.append(draw.below(5), '\\');
  if (draw.one_in(3)) text.append(1 + draw.below(2), '\r');
  return text;
}

std::string input(Draw& draw) {
  std::string text = draw.one_in(8) ? std::string(draw.below(200), 'T') : "title";
  const std::size_t lines = draw.below(40);
  for (std::size_t i = 0; i < lines; ++i) text.append("\n").append(line(draw));
  if (draw.one_in(2)) text.push_back('\n');
  return text;
}

/// The reader's table of `input`, fed in pieces of random sizes.
Pairs read(std::string_view input, Scanner scanner, bool eof_byte_ends_input, std::size_t first_shrink,
           Draw& draw) {
  const std::size_t largest_piece = 1 + draw.below(draw.one_in(2) ? 8 : 300);
  return test_support::read_in_pieces(input, scanner, eof_byte_ends_input, first_shrink,
                                      [&] { return 1 + draw.below(largest_piece); });
}

/// A UTF-16 file of a drawn text: each byte a unit of its own (so the bytes that matter keep their
/// meaning, and 0xFF is U+00FF), with surrogates paired and not, a character whose UTF-16 holds the
/// bytes 0x1A and 0x5C, and now and then an odd last byte.
std::string utf16_input(Draw& draw) {
  const std::string text = input(draw);
  std::vector<std::uint16_t> units;
  for (const char c : text) {
    switch (draw.below(40)) {
      case 0:
        units.push_back(0xD83D);  // a high surrogate, paired where a low one is drawn next
        break;
      case 1:
        units.push_back(0xDE00);
        break;
      case 2:
        units.insert(units.end(), {0xD83D, 0xDE00});
        break;
      case 3:
        units.push_back(0x1A5C);
        break;
      default:
        break;
    }
    units.push_back(static_cast<unsigned char>(c));
  }
  std::string file = test_support::utf16_file(units, draw.one_in(2));
  if (draw.one_in(4)) file.push_back(draw.one_in(2) ? '\\' : '\n');
  return file;
}

/// Holds the reader to the model on `rounds` inputs that `make` draws.
template <class Make>
void check_against_model(int rounds, Draw& draw, Make make) {
  for (int round = 0; round < rounds; ++round) {
    const std::string text = make(draw);
    for (const bool eof_byte_ends_input : {true, false}) {
      const std::map<std::string, std::string> model = model::pairs_of(text, eof_byte_ends_input);
      const Pairs expected(model.begin(), model.end());
      for (const Scanner scanner : {Scanner::vector, Scanner::plain}) {
        const std::size_t first_shrink = draw.one_in(4) ? kFirstShrink : 1 + draw.below(40);
        ASSERT_EQ(read(text, scanner, eof_byte_ends_input, first_shrink, draw), expected)
            << "round " << round << ", " << (scanner == Scanner::vector ? "vector" : "plain")
            << " scanner, 0x1A ends input: " << eof_byte_ends_input << ", shrunk from " << first_shrink
            << " bytes";
      }
    }
  }
}

TEST(ModelCheck, ReaderMakesTheModelsTable) {
  Draw draw(20261213);
  check_against_model(4000, draw, input);
}

TEST(ModelCheck, ReaderMakesTheModelsTableOfUtf16Files) {
  Draw draw(20261214);
  check_against_model(1500, draw, utf16_input);
}

}  // namespace
}  // namespace tolvane
