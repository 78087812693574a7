// A deliberately plain model of the record reader, for checking the real one against: the whole
// input in memory, split into lines, every token of every group kept, each rule applied as it
// reads, with no care for speed or memory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::model {

/// Appends to `tokens` the runs of `text` that hold no byte of `delimiters`.
inline void tokenize(std::string_view text, std::string_view delimiters, std::vector<std::string>& tokens) {
  const auto is_delimiter = [&](char c) { return delimiters.find(c) != std::string_view::npos; };
  std::size_t p = 0;
  while (p < text.size() && is_delimiter(text[p])) ++p;
  while (p < text.size()) {
    std::size_t e = p;
    while (e < text.size() && !is_delimiter(text[e])) ++e;
    tokens.emplace_back(text.substr(p, e - p));
    p = e + 1;
    while (p < text.size() && is_delimiter(text[p])) ++p;
  }
}

/// The lines of `input`: split at LF, a CR right before the LF dropped, and a last line whatever
/// follows the last LF (empty when the input ends with one). With `eof_byte_ends_input`, the input
/// ends at its first byte 0x1A.
inline std::vector<std::string> lines_of(std::string_view input, bool eof_byte_ends_input) {
  if (eof_byte_ends_input) input = input.substr(0, input.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t newline = input.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.emplace_back(input.substr(start));
      return lines;
    }
    std::string line(input.substr(start, newline - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = newline + 1;
  }
}

/// The old -> new pairs that the records of `input` name.
inline std::map<std::string, std::string> pairs_of(std::string_view input, bool eof_byte_ends_input) {
  const std::vector<std::string> lines = lines_of(input, eof_byte_ends_input);
  std::map<std::string, std::string> pairs;
  std::string old_name;
  std::vector<std::string> group;
  bool group_open = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {  // the first line is skipped
    const std::string& line = lines[i];
    const std::size_t n = line.size();
    if (n < 3) continue;
    if (!group_open) {
      group.clear();
      group_open = true;
    }
    tokenize(line, "\\", group);
    if (line[n - 1] != '\\' || line[n - 2] != '\\') continue;  // a plain line
    group_open = false;
    if (group.empty()) continue;  // only backslashes: no name, nothing stored
    if (line[n - 3] == '\\') {
      pairs[old_name] = group.front();
    } else {
      old_name = group.front();
    }
  }
  return pairs;
}

}  // namespace tolvane::model
