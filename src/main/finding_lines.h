// The check's findings as lines on standard output, as compilers write theirs: each finding a
// `FILE:LINE: warning: text` line, each other place it speaks of a `FILE:LINE: note: text` line
// right after it; then each file's summary, `FILE: N pairs, N findings`.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "reader/check.h"

namespace tolvane {

/// The findings of one file, written to `out` as they come, gathered into writes of some size (a
/// file may have millions of them), and its summary.
class FindingLines final : public FindingSink {
 public:
  /// Findings of the file shown as `path`, written to `out`; `system` tells a closed pipe.
  FindingLines(std::FILE* out, std::string_view path, const platform::Platform& system);

  /// Gathers a finding's line; false if what was gathered before could not be written.
  bool take(const Finding& finding) override;

  /// Writes the summary and sends everything on; false if any of it could not be written.
  bool finish(const CheckResult& result);

  /// Writes the findings gathered so far; false if they could not be written.
  bool write();
  /// Writes them and flushes the stream; false if that failed.
  bool send();

  /// Whether the write that failed failed because the reader of standard output went away.
  [[nodiscard]] bool reader_gone() const { return reader_gone_; }

 private:
  /// Room for `bytes` more, writing what was gathered where there is not; false if that failed.
  bool make_room(std::size_t bytes);

  std::FILE* out_;
  std::string_view path_;
  const platform::Platform& system_;
  bool reader_gone_ = false;
  std::vector<char> lines_;
  std::size_t used_ = 0;
};

/// The most bytes write_finding can write for `finding`.
std::size_t finding_room(std::string_view path, const Finding& finding);
/// Writes a finding's lines at `at`, where finding_room bytes are free, each ended by a newline:
/// `PATH:LINE: warning: text`, then its notes, `PATH:LINE: note: text`; returns where they end.
/// Designators stand in double quotes, with `"`, tab, other control bytes and bytes that are not
/// part of well-formed UTF-8 escaped (`\"`, `\t`, `\x00`): they may be empty, may hold spaces, and
/// may be in any encoding.
char* write_finding(char* at, std::string_view path, const Finding& finding);

}  // namespace tolvane
