// A deliberately plain model of the record reader, for checking the real one against: the whole
// input in memory, a UTF-16 file decoded whole, split into lines, every token of every group kept, each rule
// applied as it reads, with no care for speed or memory.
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

/// The text of a file: a file that begins with a UTF-16 byte order mark (FF FE little-endian, FE FF
/// big-endian) as UTF-8, the mark dropped, each surrogate not in a pair and an odd last byte as
/// U+FFFD; any other file as it is.
inline std::string text_of(std::string_view file) {
  const bool little = file.size() >= 2 && file[0] == '\xff' && file[1] == '\xfe';
  const bool big = file.size() >= 2 && file[0] == '\xfe' && file[1] == '\xff';
  if (!little && !big) return std::string(file);
  std::vector<char32_t> units;
  for (std::size_t at = 2; at + 1 < file.size(); at += 2) {
    const char32_t first = static_cast<unsigned char>(file[at]);
    const char32_t second = static_cast<unsigned char>(file[at + 1]);
    units.push_back(little ? second * 256 + first : first * 256 + second);
  }
  const auto is_high = [](char32_t u) { return u >= 0xD800 && u < 0xDC00; };
  const auto is_low = [](char32_t u) { return u >= 0xDC00 && u < 0xE000; };
  std::vector<char32_t> characters;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (is_high(units[i]) && i + 1 < units.size() && is_low(units[i + 1])) {
      characters.push_back(0x10000 + (units[i] - 0xD800) * 1024 + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      characters.push_back(is_high(units[i]) || is_low(units[i]) ? 0xFFFD : units[i]);
    }
  }
  if (file.size() % 2 == 1) characters.push_back(0xFFFD);
  std::string text;
  for (const char32_t c : characters) {
    // The bytes from last to first: six bits each after the lead, whose top bits give the length.
    const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    char32_t rest = c;
    for (int i = length - 1; i > 0; --i) {
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(0x80 | (rest % 64));
      rest /= 64;
    }
    static constexpr unsigned kLead[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    bytes[0] = static_cast<char>(kLead[length] | rest);
    text += bytes;
  }
  return text;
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

/// The old -> new pairs that the records of the file `input` name.
inline std::map<std::string, std::string> pairs_of(std::string_view input, bool eof_byte_ends_input) {
  const std::vector<std::string> lines = lines_of(text_of(input), eof_byte_ends_input);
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
