// Feeds arbitrary bytes to the record reader and to the check, as they are and after each UTF-16
// byte order mark, and holds both to the plain rules. The check must report what its plain model
// (check_model.h) does, whole and in pieces. The reader is held to its own: its table must be the one the
// line-at-a-time model makes, with either line scanner, with a byte 0x1A ending the input or not, whatever
// pieces the input arrives in and however often long lines are shrunk, and no designator may hold a backslash
// or a line end. Each piece comes from a heap buffer of its own, freed as soon as it is parsed, so that a
// name still held as a view into those bytes is a use after free under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/pair_store.h"
#include "support/check_in_pieces.h"
#include "support/check_model.h"
#include "support/model.h"
#include "support/read_in_pieces.h"

namespace {

using tolvane::test_support::Pairs;
using tolvane::test_support::read_in_pieces;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "reader_fuzzer: %s\n", what);
  std::abort();
}

/// Holds the reader to the model on `input`.
void check(std::string_view input) {
  const std::size_t size = input.size();
  for (const bool eof_byte_ends_input : {true, false}) {
    const std::map<std::string, std::string> model = tolvane::model::pairs_of(input, eof_byte_ends_input);
    const Pairs expected(model.begin(), model.end());
    for (const auto& [old_name, new_name] : expected) {
      for (const std::string* name : {&old_name, &new_name}) {
        require(name->find_first_of("\\\n") == std::string::npos, "a designator holds a backslash or LF");
      }
    }

    // Whole, byte by byte, and in pieces of sizes drawn from the input itself, with each scanner.
    for (const tolvane::Scanner scanner : {tolvane::Scanner::vector, tolvane::Scanner::plain}) {
      require(read_in_pieces(input, scanner, eof_byte_ends_input, tolvane::kFirstShrink,
                             [&] { return input.size(); }) == expected,
              "read whole, the table differs from the model's");
      require(
          read_in_pieces(input, scanner, eof_byte_ends_input, 1, [] { return std::size_t{1}; }) == expected,
          "read byte by byte, the table differs from the model's");
      std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761U + 1;
      for (const std::size_t first_shrink : {std::size_t{5}, std::size_t{9}, std::size_t{64}}) {
        const auto random_piece = [&] {
          state = state * 1664525U + 1013904223U;
          // Small pieces cut lines often; larger ones also cut the 64-byte blocks lines are scanned in.
          return std::size_t{1} + (state >> 24) % (first_shrink == 64 ? 300 : 23);
        };
        require(read_in_pieces(input, scanner, eof_byte_ends_input, first_shrink, random_piece) == expected,
                "read in pieces of random sizes, the table differs from the model's");
      }
    }

    // The check, whole and in pieces of sizes drawn from the input, with each scanner and long
    // lines shrunk early.
    const tolvane::model::CheckReport report = tolvane::model::check_of(input, eof_byte_ends_input);
    std::uint32_t state = static_cast<std::uint32_t>(size) * 2246822519U + 7;
    for (const tolvane::Scanner scanner : {tolvane::Scanner::vector, tolvane::Scanner::plain}) {
      require(
          tolvane::test_support::check_in_pieces(input, eof_byte_ends_input, {tolvane::kFirstShrink, scanner},
                                                 [&] { return input.size(); }) == report,
          "checked whole, the findings differ from the model's");
      const auto random_piece = [&] {
        state = state * 1664525U + 1013904223U;
        return std::size_t{1} + (state >> 24) % 23;
      };
      require(tolvane::test_support::check_in_pieces(input, eof_byte_ends_input, {9, scanner},
                                                     random_piece) == report,
              "checked in pieces of random sizes, the findings differ from the model's");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check(input);
  // The same bytes after each UTF-16 byte order mark, read as UTF-16 of that byte order.
  check("\xff\xfe" + input);
  check("\xfe\xff" + input);
  return 0;
}
