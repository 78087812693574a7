#include "reader/reader.h"

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>

#include "reader/file_text.h"
#include "reader/record_parser.h"

namespace tolvane {

namespace {

constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

}  // namespace

ReadResult read_records(std::FILE* in, DesignatorMap& map, bool eof_byte_ends_input) {
  try {
    const auto block = std::make_unique<char[]>(kReadBlock);
    FileText text(eof_byte_ends_input);
    RecordParser parser(map);
    for (;;) {
      const std::size_t got = std::fread(block.get(), 1, kReadBlock, in);
      parser.parse(text.text_of({block.get(), got}));
      if (text.ended()) break;  // at a 0x1A: nothing after it is read
      // A short read is the end of the input or an error. Some C runtimes (Windows' on a stream
      // opened for writing) set neither flag: that is an error too, not a reason to read again.
      if (got < kReadBlock) {
        if (std::feof(in) == 0 || std::ferror(in) != 0) return ReadResult::read_error;
        break;
      }
    }
    parser.parse(text.finish());
    parser.finish();
  } catch (const std::bad_alloc&) {
    return ReadResult::out_of_memory;
  } catch (const std::length_error&) {
    return ReadResult::out_of_memory;
  }
  return ReadResult::ok;
}

}  // namespace tolvane
