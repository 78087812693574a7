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
  title_ends_in_backslash,   // the first line, skipped unread, ends in a backslash
  blanks_after_backslashes,  // spaces or tabs after the backslashes that end a line: not closed
  blank_in_designator,       // a record's designator holds a space or a tab
  names_nothing,             // a new record of backslashes alone, which stores nothing
  new_before_old,            // a new designator before any old one: its row has no old one
  replaced,                  // a new designator replaces an earlier one for the same old one
  repeated_old,              // an old designator given again, and its pair replaced
  eof_byte,                  // the character 0x1A that ends a Windows text file, text after it
  // Known only at the end of the file:
  shared_new,  // one new designator for two or more old ones in the table
  no_new,      // an old designator that ends with no new one: not in the table
  no_record,   // no record after the title
  left_open,   // plain lines at the end that no closing line stores
};

/// Why a file holds no record, where that can be told.
enum class NoRecordReason { unknown, empty, cr_alone, utf32, eof_byte };

/// An old designator, and the line of the new record that paired it.
struct Holder {
  std::string_view old_name;
  std::size_t line;
};

/// Where a 0x1A ends a file, and what follows it.
struct EofByte {
  bool ends_input = false;     // it ends the file here (Windows); else it would on Windows
  bool utf16 = false;          // the file is UTF-16: the character U+001A
  bool rest_of_line = false;   // text follows it on its own line
  std::size_t more_lines = 0;  // lines after its own (where it ends the file)
};

/// One finding. Names are views valid while the finding is handed over.
struct Finding {
  FindingKind kind;
  std::size_t line = 1;               // where it stands: the title's line for the file as a whole
  std::string_view name{};            // the designator it is about: new (replaced, new_before_old,
                                      // shared_new, repeated_old's replacing one), old (no_new,
                                      // repeated_old), the record's (blanks_after_backslashes,
                                      // blank_in_designator, left_open)
  bool is_new = false;                // blank_in_designator: whether `name` is a new designator
  std::string_view old_name{};        // replaced: the old designator
  std::string_view new_name{};        // repeated_old: the new designator that replaces `earlier`
  std::string_view earlier{};         // replaced, repeated_old: the new designator replaced
  std::size_t earlier_line = 0;       // replaced: the line of the record that gave `earlier`;
                                      // repeated_old: of the old record before
  std::span<const Holder> holders{};  // shared_new: each old designator given `name`, in line order
  NoRecordReason reason = NoRecordReason::unknown;  // no_record
  EofByte eof{};                                    // eof_byte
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

/// Checks a record file fed in pieces: its bytes as they are read, and all the text FileText makes
/// of them (a 0x1A ending none of it), read by the run's rules: with `eof_byte_ends_input`, the
/// first 0x1A ends what is read, and the rest is only looked at. Hands `sink` what it finds: the
/// findings told where they stand in line order, each once its record has closed, then those known
/// only at the end, in line order. Memory follows the distinct designators and the open record's
/// findings, not the file's size. Throws std::bad_alloc when memory runs out.
class RecordCheck {
 public:
  RecordCheck(FindingSink& sink, bool eof_byte_ends_input, const ParserTuning& tuning = {});
  ~RecordCheck();
  RecordCheck(const RecordCheck&) = delete;
  RecordCheck& operator=(const RecordCheck&) = delete;

  /// The next bytes of the file, before they are made text: its first ones tell a UTF-32 file.
  void bytes(std::string_view raw);
  /// The text of those bytes.
  void text(std::string_view text);
  /// Marks the end of the text, and tells what only the end shows.
  void finish();
  /// Tells what was found before reading failed, which ends the check.
  void interrupted();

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
