// Drives the real check as the fuzzer and the model check do: the file's bytes fed in pieces, each
// from a heap buffer of its own that is freed as soon as it is checked, and each finding turned
// into the model's form (check_model.h) as it is handed over, while its views are valid.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "reader/check.h"
#include "reader/file_text.h"
#include "support/check_model.h"

namespace tolvane::test_support {

/// Keeps each finding in the model's form; refuses the `refuse_at`th (from 1; 0: none).
class ModelFindings final : public FindingSink {
 public:
  explicit ModelFindings(std::size_t refuse_at = 0) : refuse_at_(refuse_at) {}

  model::CheckReport report;

  bool take(const Finding& finding) override {
    if (++taken_ == refuse_at_) return false;
    model::CheckFinding kept{.kind = kind_of(finding.kind),
                             .line = finding.line,
                             .name = std::string(finding.name),
                             .is_new = finding.is_new,
                             .old_name = std::string(finding.old_name),
                             .new_name = std::string(finding.new_name),
                             .earlier = std::string(finding.earlier),
                             .earlier_line = finding.earlier_line,
                             .eof_ends = finding.eof.ends_input,
                             .eof_utf16 = finding.eof.utf16,
                             .eof_rest = finding.eof.rest_of_line,
                             .eof_more = finding.eof.more_lines};
    for (const Holder& holder : finding.holders) kept.holders.emplace_back(holder.old_name, holder.line);
    if (finding.kind == FindingKind::no_record) kept.reason = reason_of(finding.reason);
    report.findings.push_back(kept);
    return true;
  }

 private:
  static std::string kind_of(FindingKind kind) {
    switch (kind) {
      case FindingKind::replaced:
        return "replaced";
      case FindingKind::new_before_old:
        return "new_before_old";
      case FindingKind::names_nothing:
        return "names_nothing";
      case FindingKind::blanks_after_backslashes:
        return "blanks";
      case FindingKind::title_ends_in_backslash:
        return "title";
      case FindingKind::shared_new:
        return "shared";
      case FindingKind::no_new:
        return "no_new";
      case FindingKind::no_record:
        return "no_record";
      case FindingKind::left_open:
        return "left_open";
      case FindingKind::blank_in_designator:
        return "blank_in_designator";
      case FindingKind::repeated_old:
        return "repeated_old";
      case FindingKind::eof_byte:
        return "eof_byte";
    }
    return "?";
  }
  static std::string reason_of(NoRecordReason reason) {
    switch (reason) {
      case NoRecordReason::empty:
        return "empty";
      case NoRecordReason::cr_alone:
        return "cr_alone";
      case NoRecordReason::utf32:
        return "utf32";
      case NoRecordReason::unknown:
        return "unknown";
      case NoRecordReason::eof_byte:
        return "eof_byte";
    }
    return "?";
  }

  std::size_t refuse_at_;
  std::size_t taken_ = 0;
};

/// What the real check reports of the file `file`, fed in pieces whose sizes `next_piece()` gives.
template <class NextPiece>
model::CheckReport check_in_pieces(std::string_view file, bool eof_byte_ends_input,
                                   const ParserTuning& tuning, NextPiece next_piece) {
  ModelFindings findings;
  RecordCheck check(findings, eof_byte_ends_input, tuning);
  FileText text(false);  // the check sees all the text, past a 0x1A that ends what a run reads
  while (!file.empty()) {
    const std::size_t piece = std::min(file.size(), next_piece());
    const auto buffer = std::make_unique<char[]>(piece);
    std::memcpy(buffer.get(), file.data(), piece);
    check.bytes({buffer.get(), piece});
    check.text(text.text_of({buffer.get(), piece}));
    file.remove_prefix(piece);
  }
  check.text(text.finish());
  check.finish();
  findings.report.pairs = check.pairs();
  return findings.report;
}

}  // namespace tolvane::test_support
