#include "main/texts.h"


namespace tolvane::texts {

namespace {

std::string with(std::string_view text, std::string_view name) { return std::string(text).append(name); }

}  // namespace

std::string opening_input(std::string_view path) { return with("Opening Input file: ", path); }
std::string opening_table() { return with("Opening Output file: ", kTableName); }
std::string reading_input(std::string_view path) { return with("Reading Input file: ", path); }
std::string closing_input(std::string_view path) { return with("Closing Input file: ", path); }
std::string closing_table() { return with("Closing Output file: ", kTableName); }

Failure log_not_opened() { return {with("Failed to open log file: ", kLogName), false, Framing::bare}; }
Failure usage() { return {"Usage: tolvane tolvane.inp", true, Framing::spaced}; }
Failure input_not_opened(std::string_view path) { return {with("Unable to open file: ", path)}; }
Failure input_is_own_file(std::string_view name, bool logged) {
  return {with("Input and output are the same file: ", name), logged};
}
Failure table_not_opened() { return {with("Failed to open file: ", kTableName)}; }
Failure input_not_read(std::string_view path) { return {with("Failed to read file: ", path)}; }
Failure out_of_memory_reading(std::string_view path) { return {with("Out of memory reading file: ", path)}; }
Failure out_of_memory_writing() { return {with("Out of memory writing file: ", kTableName)}; }
Failure table_not_written(bool logged) { return {with("Failed to write file: ", kTableName), logged}; }
Failure log_not_written() { return {with("Failed to write file: ", kLogName), false}; }

Failure check_usage() { return {"Usage: tolvane --check RECORD-FILE", false, Framing::spaced}; }

namespace finding_words {
const std::string_view kNewDesignator = "new designator ";
const std::string_view kOldDesignator = "old designator ";
const std::string_view kRecord = "record ";
const std::string_view kReplaces = " replaces ";
const std::string_view kFor = " for ";
const std::string_view kLineBefore = " (line ";
const std::string_view kLineAfter = ")";
const std::string_view kBeforeAnyOld = " comes before any old designator: it is paired with the empty one";
const std::string_view kNamesNothing = "backslashes alone name no new designator: nothing is stored";
const std::string_view kBlanksAfterBackslashes =
    "spaces or tabs after the closing backslashes: the line is read as a continuation line";
const std::string_view kTitleEndsInBackslash =
    "the first line ends in a backslash, but is skipped as the title: a record on it is lost";
const std::string_view kIsGivenTo = " is given to ";
const std::string_view kOldDesignators = " old designators: ";
const std::string_view kBetweenHolders = ", ";
const std::string_view kHasNoNew = " has no new designator after it: it is not in the table";
const std::string_view kNoRecordEmpty = "no record: the file is empty";
const std::string_view kNoRecordCrAlone = "no record: its lines end in CR alone, so it is one line, the title";
const std::string_view kNoRecordUtf32 = "no record: it is UTF-32, which is not read; save it as UTF-8 or UTF-16";
const std::string_view kNoRecordUnknown = "no record: no line after the title ends in two or more backslashes";
const std::string_view kNeverClosed =
    " is never closed by a line ending in two or more backslashes: it is not stored";
const std::string_view kPairs = " pairs, ";
const std::string_view kFindings = " findings";
}  // namespace finding_words

Failure standard_output_not_written() { return {"Failed to write standard output", false}; }
Failure out_of_memory() { return {"Out of memory", false}; }

}  // namespace tolvane::texts
