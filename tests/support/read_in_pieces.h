// Drives the record reader's text and parser as the fuzzer and the model check do: the input fed
// in pieces, each from a heap buffer of its own that is freed as soon as it is parsed, so that a
// name still held as a view into those bytes is a use after free under AddressSanitizer.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/file_text.h"
#include "reader/pair_store.h"
#include "reader/parser_tuning.h"

namespace tolvane::test_support {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The map's pairs in key order.
inline Pairs pairs_of(const DesignatorMap& map) {
  Pairs pairs;
  map.for_each_in_order([&](std::string_view old_name, std::string_view new_name) {
    pairs.emplace_back(old_name, new_name);
    return true;
  });
  return pairs;
}

/// The table the reader makes of the file `input`, fed in pieces whose sizes `next_piece()` gives.
template <class NextPiece>
Pairs read_in_pieces(std::string_view input, Scanner scanner, bool eof_byte_ends_input,
                     std::size_t first_shrink, NextPiece next_piece) {
  DesignatorMap map;
  FileText text(eof_byte_ends_input);
  RecordParser parser(ParserTuning{first_shrink, scanner}, map);
  while (!input.empty() && !text.ended()) {
    const std::size_t piece = std::min(input.size(), next_piece());
    const auto buffer = std::make_unique<char[]>(piece);
    std::memcpy(buffer.get(), input.data(), piece);
    parser.parse(text.text_of({buffer.get(), piece}));
    input.remove_prefix(piece);
  }
  parser.parse(text.finish());
  parser.finish();
  return pairs_of(map);
}

}  // namespace tolvane::test_support
