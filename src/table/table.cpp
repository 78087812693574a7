#include "table/table.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

namespace {

constexpr std::string_view kHeading =
    "\n"
    "Ref Des Database\n"
    "Old RefRes    New RefDes\n"
    "------------------------\n";
constexpr std::string_view kSeparator = "    ";

bool put(std::FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

/// Writes `line` (newline included) in one piece and flushes, so a reader of the stream only
/// ever sees whole lines.
bool write_line(std::FILE* stream, std::string_view line) {
  return put(stream, line) && std::fflush(stream) == 0;
}

bool write_heading(std::FILE* log) {
  std::string_view rest = kHeading;
  while (!rest.empty()) {
    const std::size_t line_end = rest.find('\n') + 1;
    if (!write_line(log, rest.substr(0, line_end))) return false;
    rest.remove_prefix(line_end);
  }
  return true;
}

/// Rows formatted ahead of their writing. Every row still goes out in a write call of its own,
/// but the rows are gathered from the table in one sweep, without write calls in between:
/// each call into the system leaves caches and address translations cold, and the table's
/// entries lie scattered over memory.
class RowBatch {
 public:
  RowBatch(std::FILE* log, std::FILE* out) : log_(log), out_(out) {}

  /// Adds a row; writes the batch once it is full. False once a write has failed.
  bool add(std::string_view old_name, std::string_view new_name) {
    rows_.append(old_name).append(kSeparator).append(new_name).push_back('\n');
    ends_.push_back(rows_.size());
    return (ends_.size() < kRows && rows_.size() < kBytes) || write();
  }

  /// Writes the rows gathered so far, each to the log and then to the output file.
  bool write() {
    std::size_t begin = 0;
    for (const std::size_t end : ends_) {
      const std::string_view row(rows_.data() + begin, end - begin);
      if (!write_line(log_, row)) {
        result_ = WriteResult::log_failed;
        return false;
      }
      if (!write_line(out_, row)) {
        result_ = WriteResult::output_failed;
        return false;
      }
      begin = end;
    }
    rows_.clear();
    ends_.clear();
    return true;
  }

  [[nodiscard]] WriteResult result() const { return result_; }

 private:
  static constexpr std::size_t kRows = 256;
  static constexpr std::size_t kBytes = std::size_t{64} * 1024;

  std::FILE* log_;
  std::FILE* out_;
  std::string rows_;
  std::vector<std::size_t> ends_;
  WriteResult result_ = WriteResult::ok;
};

}  // namespace

WriteResult write_table(const DesignatorMap& map, std::FILE* log, std::FILE* out) {
  if (!write_heading(log)) return WriteResult::log_failed;
  try {
    RowBatch batch(log, out);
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
