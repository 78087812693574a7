// Writes the designator table: into the run log under a heading, and alone into the output file.
#pragma once

#include <cstdio>

#include "table/designator_map.h"

namespace tolvane {

/// How writing the table ended; on anything but `ok` writing stopped at once.
enum class WriteResult {
  ok,
  log_failed,     // a write or flush of the log failed
  output_failed,  // a write or flush of the output file failed
  out_of_memory,  // the table's order could not be allocated
};

/// Writes the heading block and then one row per entry, in key order, to `log`, and the same
/// rows to `out`; each newline is followed by a flush of its stream.
WriteResult write_table(const DesignatorMap& map, std::FILE* log, std::FILE* out);

}  // namespace tolvane
