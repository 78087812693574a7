// A deliberately plain model of `tolvane --check`, for checking the real one against: the whole
// file in memory, split into lines by the reader's model (model.h), every old designator in a
// std::map with what it was given and where, each rule applied as it reads and each finding kept
// in a list, with no care for speed or memory. It shares no code with src/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/model.h"

namespace tolvane::model {

/// One finding, by the name of its kind and the facts it gives; facts a kind has not are empty.
struct CheckFinding {
  std::string kind;      // title, blanks, blank_in_designator, names_nothing, new_before_old, replaced,
                         // repeated_old, eof_byte, shared, no_new, no_record, left_open
  std::size_t line = 1;  // the title's line for the file as a whole
  std::string name{};
  bool is_new = false;
  std::string old_name{};
  std::string new_name{};
  std::string earlier{};
  std::size_t earlier_line = 0;
  std::vector<std::pair<std::string, std::size_t>> holders{};
  std::string reason{};  // no_record: empty, cr_alone, utf32, eof_byte or unknown
  // eof_byte (and no_record's eof_byte reason): whether it ends the file here, whether the file is
  // UTF-16, whether text follows on its own line, and how many lines follow its own.
  bool eof_ends = false;
  bool eof_utf16 = false;
  bool eof_rest = false;
  std::size_t eof_more = 0;

  friend bool operator==(const CheckFinding&, const CheckFinding&) = default;
};

/// What a check of a file finds, in the order it tells it, and the rows its table would have.
struct CheckReport {
  std::vector<CheckFinding> findings{};
  std::size_t pairs = 0;

  friend bool operator==(const CheckReport&, const CheckReport&) = default;
};

/// A finding as a line of text, for test failures to show.
inline void PrintTo(const CheckFinding& finding, std::ostream* out) {
  *out << finding.line << ' ' << finding.kind << " [" << finding.name << (finding.is_new ? "] new" : "]")
       << " old [" << finding.old_name << "] new [" << finding.new_name << "] earlier [" << finding.earlier
       << "] at " << finding.earlier_line << " reason [" << finding.reason << "] eof " << finding.eof_ends
       << finding.eof_utf16 << finding.eof_rest << ' ' << finding.eof_more << " holders";
  for (const auto& [name, line] : finding.holders) *out << " [" << name << "] " << line;
}

inline void PrintTo(const CheckReport& report, std::ostream* out) {
  *out << report.pairs << " pairs";
  for (const CheckFinding& finding : report.findings) {
    *out << "\n  ";
    PrintTo(finding, out);
  }
}

/// The first token of `line`: the first run of bytes that are not backslashes, or "" for none.
inline std::string first_token(std::string_view line) {
  std::vector<std::string> tokens;
  tokenize(line, "\\", tokens);
  return tokens.empty() ? std::string() : tokens.front();
}

/// Checks the file `file` as a run reads it (with `eof_byte_ends_input`, its first 0x1A ends it).
inline CheckReport check_of(std::string_view file, bool eof_byte_ends_input) {
  const std::string all = text_of(file);
  const bool utf16 = file.starts_with("\xff\xfe") || file.starts_with("\xfe\xff");
  // The first 0x1A, and whether anything but line ends and more 0x1A bytes follows it.
  const std::size_t eof = all.find('\x1a');
  const std::string after = eof == std::string::npos ? std::string() : all.substr(eof + 1);
  const bool text_follows = after.find_first_not_of("\r\n\x1a") != std::string::npos;
  const bool eof_ends = eof_byte_ends_input && eof != std::string::npos;
  const std::string text = eof_ends ? all.substr(0, eof) : all;
  const std::size_t eof_line =
      eof == std::string::npos ? 0
                               : 1 + static_cast<std::size_t>(std::count(
                                         all.begin(), all.begin() + static_cast<std::ptrdiff_t>(eof), '\n'));
  const std::vector<std::string> lines = lines_of(text, false);
  CheckReport report;
  // Findings told where they stand, in the order found; then sorted by line, that order kept.
  std::vector<CheckFinding> found;

  // The title is line 1: a backslash at its end means a record on it is skipped.
  const auto title = [&] {
    if (!lines[0].empty() && lines[0].back() == '\\') found.push_back({.kind = "title", .line = 1});
  };
  // Where a 0x1A does not end the file, it is found before its own line is read.
  const auto would_end = [&](std::size_t line) {
    if (!eof_ends && eof_line == line && text_follows) {
      found.push_back({.kind = "eof_byte", .line = eof_line, .eof_utf16 = utf16});
    }
  };
  would_end(1);
  title();

  struct Old {
    std::size_t given_at = 0;  // the latest old record that gave it
    std::optional<std::string> new_name{};
    std::size_t new_at = 0;  // the new record that gave new_name
  };
  std::map<std::string, Old> olds;
  std::optional<std::string> current;  // the old designator new records pair with; none yet
  // An old designator given again after it was paired, until the next record tells whether it
  // replaces a pair: where (0: none) and its old record before.
  std::size_t repeat_at = 0;
  std::size_t repeat_before = 0;
  bool group_open = false;
  std::string group_name;
  std::size_t group_at = 0;
  std::size_t records = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t number = i + 1;
    would_end(number);
    if (line.size() < 3) continue;
    if (!group_open) {
      group_open = true;
      group_name = first_token(line);
      group_at = number;
    }
    const bool ends_in_two = line.ends_with("\\\\");
    if (!ends_in_two) {
      // Blanks after what would have closed the line.
      std::string trimmed = line;
      while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
      if (trimmed != line && trimmed.ends_with("\\\\")) {
        found.push_back({.kind = "blanks", .line = number, .name = group_name});
      }
      continue;
    }
    group_open = false;
    ++records;
    const bool is_new = line.ends_with("\\\\\\");
    if (group_name.find_first_of(" \t") != std::string::npos) {
      found.push_back(
          {.kind = "blank_in_designator", .line = group_at, .name = group_name, .is_new = is_new});
    }
    if (!is_new) {  // exactly two: an old designator
      Old& old = olds[group_name];
      repeat_at = old.new_name ? group_at : 0;
      repeat_before = old.given_at;
      old.given_at = group_at;
      current = group_name;
      continue;
    }
    if (group_name.empty()) {
      found.push_back({.kind = "names_nothing", .line = group_at});
      continue;
    }
    if (!current) {
      found.push_back({.kind = "new_before_old", .line = group_at, .name = group_name});
      current = "";
    }
    Old& old = olds[*current];
    if (old.new_name == group_name) {  // the same pair again
      repeat_at = 0;
      continue;
    }
    if (old.new_name && repeat_at != 0) {
      found.push_back({.kind = "repeated_old",
                       .line = repeat_at,
                       .name = *current,
                       .new_name = group_name,
                       .earlier = *old.new_name,
                       .earlier_line = repeat_before});
    } else if (old.new_name) {
      found.push_back({.kind = "replaced",
                       .line = group_at,
                       .name = group_name,
                       .old_name = *current,
                       .earlier = *old.new_name,
                       .earlier_line = old.new_at});
    }
    repeat_at = 0;
    old.new_name = group_name;
    old.new_at = group_at;
  }
  // Where a 0x1A ends the file, it is told after all that is read, with what is not read.
  if (eof_ends && text_follows) {
    const std::size_t line_ends = static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n'));
    found.push_back(
        {.kind = "eof_byte",
         .line = eof_line,
         .eof_ends = true,
         .eof_utf16 = utf16,
         .eof_rest = after.substr(0, after.find('\n')).find_first_not_of("\r\n\x1a") != std::string::npos,
         .eof_more = line_ends == 0 ? 0 : line_ends - 1 + (after.ends_with("\n") ? 0 : 1)});
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  report.findings = found;

  // What only the end tells, in line order: a file without records; each new designator two or
  // more old ones hold, at the last record that gave it; each old designator without a new one; a
  // record left open.
  std::vector<CheckFinding> at_the_end;
  std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> holders;
  for (const auto& [name, old] : olds) {
    if (old.new_name) {
      holders[*old.new_name].emplace_back(name, old.new_at);
      ++report.pairs;
    } else {
      at_the_end.push_back({.kind = "no_new", .line = old.given_at, .name = name});
    }
  }
  for (auto& [new_name, held_by] : holders) {
    if (held_by.size() < 2) continue;
    std::sort(held_by.begin(), held_by.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    at_the_end.push_back(
        {.kind = "shared", .line = held_by.back().second, .name = new_name, .holders = held_by});
  }
  if (group_open) at_the_end.push_back({.kind = "left_open", .line = group_at, .name = group_name});
  std::sort(at_the_end.begin(), at_the_end.end(),
            [](const auto& a, const auto& b) { return a.line < b.line; });
  if (records == 0) {
    CheckFinding no_record{.kind = "no_record", .reason = "unknown"};
    if (eof_ends && text_follows) {
      no_record.reason = "eof_byte";
      no_record.eof_utf16 = utf16;
    } else if (text.empty()) {
      no_record.reason = "empty";
    } else if (file.starts_with(std::string_view("\xff\xfe\0\0", 4)) ||
               file.starts_with(std::string_view("\0\0\xfe\xff", 4))) {
      no_record.reason = "utf32";
    } else if (lines.size() == 1 && text.find('\r') != std::string::npos) {
      no_record.reason = "cr_alone";
    }
    report.findings.push_back(no_record);
  }
  report.findings.insert(report.findings.end(), at_the_end.begin(), at_the_end.end());
  return report;
}

}  // namespace tolvane::model
