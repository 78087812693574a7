// A deliberately plain model of `tolvane --check`, for checking the real one against: the whole
// file in memory, split into lines by the reader's model (model.h), every old designator in a
// std::map with what it was given and where, each rule applied as it reads and each finding kept
// in a list, with no care for speed or memory. It shares no code with src/.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/model.h"

namespace tolvane::model {

/// One finding, by the name of its kind and the facts it gives; facts a kind has not are empty.
struct CheckFinding {
  std::string kind;  // title, blanks, names_nothing, new_before_old, replaced, shared, no_new,
                     // no_record, left_open
  std::size_t line = 0;  // 0: the file as a whole
  std::string name{};
  std::string old_name{};
  std::string earlier{};
  std::size_t earlier_line = 0;
  std::vector<std::pair<std::string, std::size_t>> holders{};
  std::string reason{};  // no_record: empty, cr_alone, utf32 or unknown

  friend bool operator==(const CheckFinding&, const CheckFinding&) = default;
};

/// What a check of a file finds, in the order it tells it, and the rows its table would have.
struct CheckReport {
  std::vector<CheckFinding> findings{};
  std::size_t pairs = 0;

  friend bool operator==(const CheckReport&, const CheckReport&) = default;
};

/// The first token of `line`: the first run of bytes that are not backslashes, or "" for none.
inline std::string first_token(std::string_view line) {
  std::vector<std::string> tokens;
  tokenize(line, "\\", tokens);
  return tokens.empty() ? std::string() : tokens.front();
}

/// Checks the file `file` as a run reads it (with `eof_byte_ends_input`, its first 0x1A ends it).
inline CheckReport check_of(std::string_view file, bool eof_byte_ends_input) {
  std::string text = text_of(file);
  if (eof_byte_ends_input) text = text.substr(0, text.find('\x1a'));
  const std::vector<std::string> lines = lines_of(text, false);
  CheckReport report;
  std::vector<CheckFinding>& found = report.findings;

  // The title is line 1: a backslash at its end means a record on it is skipped.
  if (!lines[0].empty() && lines[0].back() == '\\') found.push_back({.kind = "title", .line = 1});

  struct Old {
    std::size_t given_at = 0;  // the latest old record that gave it
    std::optional<std::string> new_name{};
    std::size_t new_at = 0;  // the new record that gave new_name
  };
  std::map<std::string, Old> olds;
  std::optional<std::string> current;  // the old designator new records pair with; none yet
  bool group_open = false;
  std::string group_name;
  std::size_t group_at = 0;
  std::size_t records = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t number = i + 1;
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
      if (trimmed != line && trimmed.ends_with("\\\\")) found.push_back({.kind = "blanks", .line = number});
      continue;
    }
    group_open = false;
    ++records;
    if (!line.ends_with("\\\\\\")) {  // exactly two: an old designator
      olds[group_name].given_at = group_at;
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
    if (old.new_name == group_name) continue;  // the same pair again
    if (old.new_name) {
      found.push_back({.kind = "replaced",
                       .line = group_at,
                       .name = group_name,
                       .old_name = *current,
                       .earlier = *old.new_name,
                       .earlier_line = old.new_at});
    }
    old.new_name = group_name;
    old.new_at = group_at;
  }

  // What only the end tells: each new designator two or more old ones hold, at the last record
  // that gave it; then each old designator without a new one; then a file without records; then
  // a record left open.
  std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> holders;
  std::vector<std::pair<std::size_t, std::string>> unpaired;
  for (const auto& [name, old] : olds) {
    if (old.new_name) {
      holders[*old.new_name].emplace_back(name, old.new_at);
      ++report.pairs;
    } else {
      unpaired.emplace_back(old.given_at, name);
    }
  }
  std::vector<CheckFinding> shared;
  for (auto& [new_name, held_by] : holders) {
    if (held_by.size() < 2) continue;
    std::sort(held_by.begin(), held_by.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    shared.push_back({.kind = "shared", .line = held_by.back().second, .name = new_name, .holders = held_by});
  }
  std::sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  found.insert(found.end(), shared.begin(), shared.end());
  std::sort(unpaired.begin(), unpaired.end());
  for (const auto& [line, name] : unpaired) found.push_back({.kind = "no_new", .line = line, .name = name});
  if (records == 0) {
    std::string reason = "unknown";
    if (text.empty()) {
      reason = "empty";
    } else if (file.starts_with(std::string_view("\xff\xfe\0\0", 4)) ||
               file.starts_with(std::string_view("\0\0\xfe\xff", 4))) {
      reason = "utf32";
    } else if (lines.size() == 1 && text.find('\r') != std::string::npos) {
      reason = "cr_alone";
    }
    found.push_back({.kind = "no_record", .reason = reason});
  }
  if (group_open) found.push_back({.kind = "left_open", .line = group_at, .name = group_name});
  return report;
}

}  // namespace tolvane::model
