#include "reader/record_parser.h"

namespace tolvane::parser_detail {

// Kept out of line, so that the hot loop that calls token_of stays small.
std::string_view searched_token(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(kBackslash);
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find(kBackslash, begin) - begin);
}

}  // namespace tolvane::parser_detail
