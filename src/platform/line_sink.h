// A file that takes whole lines: the log and the table are written through it.
#pragma once

#include <string_view>

namespace tolvane {

/// A file the table is written to, a line at a time.
class LineSink {
 public:
  /// Writes `line`, its line end included, in one piece; false if it could not all be written.
  virtual bool write_line(std::string_view line) = 0;

 protected:
  LineSink() = default;
  ~LineSink() = default;
  LineSink(const LineSink&) = default;
  LineSink& operator=(const LineSink&) = default;
};

}  // namespace tolvane
