// The check's findings as lines on standard output: `FILE:LINE: text`, then each file's summary.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "reader/check.h"

namespace tolvane {

/// The findings of one file, written to `out` as they come, gathered into writes of some size (a
/// file may have millions of them), and its summary.
class FindingLines final : public FindingSink {
 public:
  FindingLines(std::FILE* out, std::string_view path);

  /// Gathers a finding's line; false if what was gathered before could not be written.
  bool take(const Finding& finding) override;

  /// Writes the summary and sends everything on; false if any of it could not be written.
  bool finish(const CheckResult& result);

  /// Writes the findings gathered so far; false if they could not be written.
  bool write();

 private:
  /// Room for `bytes` more, writing what was gathered where there is not; false if that failed.
  bool make_room(std::size_t bytes);

  std::FILE* out_;
  std::string_view path_;
  std::vector<char> lines_;
  std::size_t used_ = 0;
};

/// The most bytes write_finding can write for `finding`.
std::size_t finding_room(std::string_view path, const Finding& finding);
/// Writes a finding's line at `at`, where finding_room bytes are free, its newline included:
/// `PATH:LINE: text`, or `PATH: text` for the file as a whole; returns where it ends. Designators
/// stand in double quotes, with `"`, tab and other control bytes escaped (`\"`, `\t`, `\x00`):
/// they may be empty and may hold spaces.
char* write_finding(char* at, std::string_view path, const Finding& finding);

}  // namespace tolvane
