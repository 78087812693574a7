/*
 * Builds every text the tool shows. Progress texts are a fixed prefix with a path or one of the
 * tool's own file names appended. Failures are Failure values whose `logged` flag and framing
 * decide, in Messages::report, whether the log also gets them and how they are set off. The
 * finding words are the fixed pieces that finding_lines.cpp joins with paths, line numbers,
 * designators and counts.
 */
#include "main/texts.h"

namespace tolvane::texts {

namespace {

// Copies `text` into a new string and appends `name` as it stands, with no quoting. A path holding
// newlines therefore comes out as several lines once write_framed splits it.
std::string with(std::string_view text, std::string_view name) { return std::string(text).append(name); }

}  // namespace

std::string opening_input(std::string_view path) { return with("Opening Input file: ", path); }
std::string opening_table() { return with("Opening Output file: ", kTableName); }
std::string reading_input(std::string_view path) { return with("Reading Input file: ", path); }
std::string closing_input(std::string_view path) { return with("Closing Input file: ", path); }
std::string closing_table() { return with("Closing Output file: ", kTableName); }

// Not logged, since there is no log to take it; bare framing prints the text and one newline with
// no leading blank line.
Failure log_not_opened() { return {with("Failed to open log file: ", kLogName), false, Framing::bare}; }
Failure usage() { return {"Usage: tolvane tolvane.inp", true, Framing::spaced}; }
// Only the text is given, so `logged` (true) and `Framing::standard` come from Failure's member
// defaults.
Failure input_not_opened(std::string_view path) { return {with("Unable to open file: ", path)}; }
Failure input_is_own_file(std::string_view name, bool logged) {
  return {with("Input and output are the same file: ", name), logged};
}
Failure table_not_opened() { return {with("Failed to open file: ", kTableName)}; }
Failure input_not_read(std::string_view path) { return {with("Failed to read file: ", path)}; }
Failure out_of_memory_reading(std::string_view path) { return {with("Out of memory reading file: ", path)}; }
Failure out_of_memory_writing() { return {with("Out of memory writing file: ", kTableName)}; }
Failure table_not_written(bool logged) { return {with("Failed to write file: ", kTableName), logged}; }
// Must stay unlogged: Messages::report logs a logged failure and reports any log failure in turn,
// so a logged log failure would recurse without end.
Failure log_not_written() { return {with("Failed to write file: ", kLogName), false}; }

// Unlike usage(), it is not logged, and both use spaced framing: a blank line, the text, then
// another blank line.
Failure check_usage() { return {"Usage: tolvane --check RECORD-FILE", false, Framing::spaced}; }

namespace finding_words {
// kWarning and kNote sit between `PATH:LINE` and the text, giving `PATH:LINE: warning: text` and
// `PATH:LINE: note: text`.
const std::string_view kWarning = ": warning: ";
const std::string_view kNote = ": note: ";
const std::string_view kNewDesignator = "new designator ";
const std::string_view kOldDesignator = "old designator ";
const std::string_view kRecord = "record ";
const std::string_view kTitleEndsInBackslash =
    "the first line ends in a backslash, but the first line is skipped as the title, so a record on it is "
    "lost";
const std::string_view kBlanksAfterBackslashes =
    "spaces or tabs after the closing backslashes, so this line does not close record ";
const std::string_view kHoldsABlank = " holds a space or a tab, which is part of it in the table";
const std::string_view kNamesNothing =
    "a line of backslashes alone names no new designator, so nothing is stored";
const std::string_view kBeforeAnyOld =
    " comes before any old designator, so its row in the table has no old designator";
const std::string_view kForOld = " for old designator ";
const std::string_view kReplaces = " replaces ";
const std::string_view kWasGivenToOld = " was given to old designator ";
const std::string_view kHere = " here";
const std::string_view kGivenAgain = " is given again, and its new designator ";
const std::string_view kGivenBefore = " was given here before, with new designator ";
// The byte and character forms come in pairs, like kNoRecordBeforeByte and
// kNoRecordBeforeCharacter, so the finding can name 0x1A as a byte or as the character U+001A.
const std::string_view kThisByte = "this byte 0x1A";
const std::string_view kThisCharacter = "this character U+001A";
const std::string_view kEndsTheFile = " ends the file, as in any Windows text file: ";
const std::string_view kRestOfLineIs = "the rest of this line is not read";
// Joined around a count, as in `the rest of this line and 3 more lines are not read`; kMoreLine
// serves a count of 1 and kMoreLines serves any other count.
const std::string_view kRestOfLineAnd = "the rest of this line and ";
const std::string_view kMoreLine = " more line are not read";
const std::string_view kMoreLines = " more lines are not read";
const std::string_view kTheLineAfter = "the line after it is not read";
const std::string_view kThe = "the ";
const std::string_view kLinesAfter = " lines after it are not read";
const std::string_view kWouldEnd = " would end the file on Windows, which would not read what follows it";
const std::string_view kIsGivenToOld = " is given to old designator ";
const std::string_view kAndToOther = " and to ";
const std::string_view kOtherOld = " other old designator";
const std::string_view kOtherOlds = " other old designators";
const std::string_view kAlsoGivenToOld = " is also given to old designator ";
const std::string_view kHasNoNew = " has no new designator, so it is not in the table";
const std::string_view kNoRecordEmpty = "no record: the file is empty";
const std::string_view kNoRecordCrAlone =
    "no record: its lines end in CR alone, so it is one line, the title";
const std::string_view kNoRecordUtf32 =
    "no record: it is UTF-32, which is not read; save it as UTF-8 or UTF-16";
const std::string_view kNoRecordUnknown =
    "no record: no line after the title ends in two or more backslashes";
const std::string_view kNoRecordBeforeByte = "no record before the byte 0x1A that ends the file";
const std::string_view kNoRecordBeforeCharacter = "no record before the character U+001A that ends the file";
const std::string_view kNeverClosed =
    " is never closed by a line ending in two or more backslashes, so it is not stored";
// Summary pieces: `FILE: 1 pair, 0 findings` takes kPair then kFindings. Each pair piece carries
// the `, ` before the finding count.
const std::string_view kPair = " pair, ";
const std::string_view kPairs = " pairs, ";
const std::string_view kFinding = " finding";
const std::string_view kFindings = " findings";
}  // namespace finding_words

// Not logged: this is a failure of any request, including those that open no log.
Failure standard_output_not_written() { return {"Failed to write standard output", false}; }
Failure out_of_memory() { return {"Out of memory", false}; }

}  // namespace tolvane::texts
