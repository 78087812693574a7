#include "table/table.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

namespace {

constexpr std::string_view kHeading[] = {
    "",
    "Ref Des Database",
    "Old RefRes    New RefDes",
    "------------------------",
};
constexpr std::string_view kSeparator = "    ";

bool write_heading(LineSink& log, std::string_view line_end) {
  for (const std::string_view text : kHeading) {
    char line[64];  // each line with its line end, without an allocation that could fail
    if (text.size() + line_end.size() > sizeof line) return false;
    std::memcpy(line, text.data(), text.size());
    std::memcpy(line + text.size(), line_end.data(), line_end.size());
    if (!log.write_line({line, text.size() + line_end.size()})) return false;
  }
  return true;
}

/// Rows formatted ahead of their writing. Every row still goes out in a write call of its own,
/// but the rows are gathered from the table in one sweep, without write calls in between:
/// each call into the system leaves caches and address translations cold, and the table's
/// entries lie scattered over memory.
class RowBatch {
 public:
  RowBatch(LineSink& log, LineSink& out, std::string_view line_end)
      : log_(log), out_(out), line_end_(line_end) {}

  /// Adds a row; writes the batch once it is full. False once a write has failed.
  bool add(std::string_view old_name, std::string_view new_name) {
    rows_.append(old_name).append(kSeparator).append(new_name).append(line_end_);
    ends_.push_back(rows_.size());
    return (ends_.size() < kRows && rows_.size() < kBytes) || write();
  }

  /// Writes the rows gathered so far, each to the log, while it takes them, and then to the output
  /// file; false once the output file failed.
  bool write() {
    std::size_t begin = 0;
    for (const std::size_t end : ends_) {
      const std::string_view row(rows_.data() + begin, end - begin);
      if (!log_failed_ && !log_.write_line(row)) log_failed_ = true;
      if (!out_.write_line(row)) {
        output_failed_ = true;
        return false;
      }
      begin = end;
    }
    rows_.clear();
    ends_.clear();
    return true;
  }

  /// Marks the log failed: no row goes to it any more.
  void log_failed() { log_failed_ = true; }

  [[nodiscard]] WriteResult result() const {
    if (output_failed_) return log_failed_ ? WriteResult::log_and_output_failed : WriteResult::output_failed;
    return log_failed_ ? WriteResult::log_failed : WriteResult::ok;
  }

 private:
  static constexpr std::size_t kRows = 256;
  static constexpr std::size_t kBytes = std::size_t{64} * 1024;

  LineSink& log_;
  LineSink& out_;
  std::string_view line_end_;
  std::string rows_;
  std::vector<std::size_t> ends_;
  bool log_failed_ = false;
  bool output_failed_ = false;
};

}  // namespace

WriteResult write_table(const DesignatorMap& map, LineSink& log, LineSink& out, std::string_view line_end) {
  try {
    RowBatch batch(log, out, line_end);
    if (!write_heading(log, line_end)) batch.log_failed();
    if (map.for_each_in_order([&](std::string_view old_name, std::string_view new_name) {
          return batch.add(old_name, new_name);
        })) {
      batch.write();
    }
    return batch.result();
  } catch (const std::bad_alloc&) {
    return WriteResult::out_of_memory;
  }
}

}  // namespace tolvane
