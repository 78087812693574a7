#include "table/table.h"

#include <new>
#include <string>
#include <string_view>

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

/// Writes a newline and flushes, so a reader of the stream only ever sees whole lines.
bool end_line(std::FILE* stream) { return std::fputc('\n', stream) != EOF && std::fflush(stream) == 0; }

bool write_heading(std::FILE* log) {
  std::string_view rest = kHeading;
  while (!rest.empty()) {
    const std::size_t line_end = rest.find('\n');
    if (!put(log, rest.substr(0, line_end)) || !end_line(log)) return false;
    rest.remove_prefix(line_end + 1);
  }
  return true;
}

/// Writes `row` (a whole row, newline included) and flushes.
bool write_row(std::FILE* stream, std::string_view row) { return put(stream, row) && std::fflush(stream) == 0; }

}  // namespace

WriteResult write_table(const DesignatorMap& map, std::FILE* log, std::FILE* out) {
  if (!write_heading(log)) return WriteResult::log_failed;
  WriteResult result = WriteResult::ok;
  try {
    std::string row;  // built once and handed over whole: one write call per stream and row
    map.for_each_in_order([&](std::string_view old_name, std::string_view new_name) {
      row.assign(old_name).append(kSeparator).append(new_name).push_back('\n');
      if (!write_row(log, row)) {
        result = WriteResult::log_failed;
      } else if (!write_row(out, row)) {
        result = WriteResult::output_failed;
      }
      return result == WriteResult::ok;
    });
  } catch (const std::bad_alloc&) {
    return WriteResult::out_of_memory;
  }
  return result;
}

}  // namespace tolvane
