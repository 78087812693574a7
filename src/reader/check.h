// Checks a record file before its table is trusted: what a run makes of it that its author
// plainly did not mean (two parts with one new designator, a part missing from the table, a
// record lost), told by line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "reader/parser_tuning.h"
#include "reader/reader.h"

namespace tolvane {

/// What a check can find.
enum class FindingKind {
  // Told where they stand, in line order:
  replaced,                  // a new designator replaces an earlier one for the same old one
  new_before_old,            // a new designator before any old one: paired with the empty one
  names_nothing,             // a new record of backslashes alone, which stores nothing
  blanks_after_backslashes,  // spaces or tabs after the backslashes that end a line: a plain line
  title_ends_in_backslash,   // the first line, skipped unread, ends in a backslash
  // Known only at the end of the file, each kind in line order, in this order:
  shared_new,  // one new designator for two or more old ones in the table
  no_new,      // an old designator that ends with no new one: not in the table
  no_record,   // no record after the title
  left_open,   // plain lines at the end that no closing line stores
};

/// Why a file holds no record, where that can be told.
enum class NoRecordReason { unknown, empty, cr_alone, utf32 };

/// An old designator, and the line of the new record that paired it.
struct Holder {
  std::string_view old_name;
  std::size_t line;
};

/// One finding. Names are views valid while the finding is handed over.
struct Finding {
  FindingKind kind;
  std::size_t line = 0;               // 0: the file as a whole
  std::string_view name{};            // the designator it is about: new (replaced, new_before_old,
                                      // shared_new), old (no_new), or the open group's (left_open)
  std::string_view old_name{};        // replaced: the old designator
  std::string_view earlier{};         // replaced: the new designator replaced
  std::size_t earlier_line = 0;       // replaced: the line of the record that gave it
  std::span<const Holder> holders{};  // shared_new: each old designator given `name`, in line order
  NoRecordReason reason = NoRecordReason::unknown;  // no_record
};

/// Where findings go as they are found.
class FindingSink {
 public:
  /// Takes a finding; false if it could not, which ends the check.
  virtual bool take(const Finding& finding) = 0;

 protected:
  FindingSink() = default;
  ~FindingSink() = default;
  FindingSink(const FindingSink&) = default;
  FindingSink& operator=(const FindingSink&) = default;
};

/// How a check ended.
struct CheckResult {
  ReadResult read = ReadResult::ok;
  bool stopped = false;   // the sink refused a finding: the check ended there
  std::size_t pairs = 0;  // the rows the table would have
  std::size_t findings = 0;
};

/// Checks a record file fed in pieces: its bytes as they are read, and the text FileText makes of
/// them, read by the run's rules; hands `sink` what it finds, in the order of FindingKind. Memory
/// follows the distinct designators, not the file's size. Throws std::bad_alloc when memory runs
/// out.
class RecordCheck {
 public:
  explicit RecordCheck(FindingSink& sink, const ParserTuning& tuning = {});
  ~RecordCheck();
  RecordCheck(const RecordCheck&) = delete;
  RecordCheck& operator=(const RecordCheck&) = delete;

  /// The next bytes of the file, before they are made text: its first ones tell a UTF-32 file.
  void bytes(std::string_view raw);
  /// The text of those bytes.
  void text(std::string_view text);
  /// Marks the end of the text, and tells what only the end shows.
  void finish();

  /// Whether the sink refused a finding: nothing more is looked at.
  [[nodiscard]] bool stopped() const;
  /// The rows the table would have: known once finished.
  [[nodiscard]] std::size_t pairs() const;
  [[nodiscard]] std::size_t findings() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Reads `in`, a record file opened in binary mode, to its end as a run does (with
/// `eof_byte_ends_input`, its first 0x1A ends it) and checks it with a RecordCheck.
CheckResult check_records(std::FILE* in, bool eof_byte_ends_input, FindingSink& sink);

}  // namespace tolvane
