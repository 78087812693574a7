#include "table/table.h"

#include <new>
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

bool write_row(std::FILE* stream, std::string_view old_name, std::string_view new_name) {
  return put(stream, old_name) && put(stream, kSeparator) && put(stream, new_name) && end_line(stream);
}

}  // namespace

WriteResult write_table(const DesignatorMap& map, std::FILE* log, std::FILE* out) {
  if (!write_heading(log)) return WriteResult::log_failed;
  WriteResult result = WriteResult::ok;
  try {
    map.for_each_in_order([&](std::string_view old_name, std::string_view new_name) {
      if (!write_row(log, old_name, new_name)) {
        result = WriteResult::log_failed;
      } else if (!write_row(out, old_name, new_name)) {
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
