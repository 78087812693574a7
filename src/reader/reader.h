// Reads the record file and pairs old designators with new ones.
#pragma once

#include <cstdio>

#include "table/designator_map.h"

namespace tolvane {

/// How reading ended.
enum class ReadResult {
  ok,             // the whole input was read and its pairs stored
  read_error,     // reading the input failed before its end
  out_of_memory,  // the table outgrew the memory available
};

/// Reads `in`, a file opened in binary mode, to its end and stores its pairs in `map`; with
/// `eof_byte_ends_input`, its first byte 0x1A ends it, and nothing after that byte is read.
ReadResult read_records(std::FILE* in, DesignatorMap& map, bool eof_byte_ends_input);

}  // namespace tolvane
