/*
 * Reads a record file block by block and feeds its text to a RecordParser, whose PairStore stores
 * each pair in the map.
 */
#include "reader/reader.h"

#include <string_view>

#include "reader/pair_store.h"
#include "reader/read_loop.h"

namespace tolvane {

ReadResult read_records(std::FILE* in, DesignatorMap& map, bool eof_byte_ends_input) {
  RecordParser parser({}, map);
  return read_text(
      in, eof_byte_ends_input, [](std::string_view) {},
      [&parser](std::string_view text) { parser.parse(text); },
      [&parser](std::string_view text) {
        // The held-back text is parsed before finish, so it joins the last line.
        parser.parse(text);
        parser.finish();
      });
}

}  // namespace tolvane
