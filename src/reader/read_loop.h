// The record file read in blocks and made text, for a run and for a check alike.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "reader/file_text.h"
#include "reader/reader.h"

namespace tolvane {

inline constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

/// Reads `in`, a file opened in binary mode, to its end, a block at a time: hands `raw` each
/// block's bytes and `take` their text (FileText's, with `eof_byte_ends_input`), and stops once
/// the text has ended; then calls `finish(text)` with what the text held back. `take` and `finish`
/// may throw std::bad_alloc or std::length_error, which end reading as running out of memory.
template <class Raw, class Take, class Finish>
ReadResult read_text(std::FILE* in, bool eof_byte_ends_input, Raw raw, Take take, Finish finish) {
  try {
    const auto block = std::make_unique<char[]>(kReadBlock);
    FileText text(eof_byte_ends_input);
    for (;;) {
      const std::size_t got = std::fread(block.get(), 1, kReadBlock, in);
      raw(std::string_view(block.get(), got));
      take(text.text_of({block.get(), got}));
      if (text.ended()) break;  // at a 0x1A: nothing after it is read
      // A short read is the end of the input or an error. Some C runtimes (Windows' on a stream
      // opened for writing) set neither flag: that is an error too, not a reason to read again.
      if (got < kReadBlock) {
        if (std::feof(in) == 0 || std::ferror(in) != 0) return ReadResult::read_error;
        break;
      }
    }
    finish(text.finish());
  } catch (const std::bad_alloc&) {
    return ReadResult::out_of_memory;
  } catch (const std::length_error&) {
    return ReadResult::out_of_memory;
  }
  return ReadResult::ok;
}

}  // namespace tolvane
