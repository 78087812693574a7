// Writes the designator table: into the run log under a heading, and alone into the output file.
#pragma once

#include <string_view>

#include "platform/line_sink.h"
#include "table/designator_map.h"

namespace tolvane {

/// How writing the table ended. A failed log takes nothing more, but the rows go on to the output
/// file; a failed output file, or running out of memory, stops the writing at once.
enum class WriteResult {
  ok,
  log_failed,             // a write to the log failed; every row reached the output file
  output_failed,          // a write to the output file failed
  log_and_output_failed,  // both failed, the log first
  out_of_memory,          // the table's order could not be allocated
};

/// Writes the heading block and then one row per entry, in key order, to `log`, and the same
/// rows to `out`, each line ended by `line_end` and written as a line of its own; once a write to
/// `log` fails, the rows go on to `out` alone.
WriteResult write_table(const DesignatorMap& map, LineSink& log, LineSink& out, std::string_view line_end);

}  // namespace tolvane
