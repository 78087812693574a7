// Every message the tool writes, named by what happened; the help and the version are the command
// line's (command_line.cpp), the table's heading the table's (table.cpp).
#pragma once

#include <string>
#include <string_view>

#include "main/messages.h"

namespace tolvane::texts {

/// The tool's own files, by the names messages give them.
inline constexpr char kLogName[] = "tolvane.log";
inline constexpr char kTableName[] = "tolvane.txt";

// Progress, on standard output and in the log.
std::string opening_input(std::string_view path);
std::string opening_table();
std::string reading_input(std::string_view path);
std::string closing_input(std::string_view path);
std::string closing_table();

// Failures of a run.
/// The log cannot be had: on standard error alone.
Failure log_not_opened();
/// No record file was named.
Failure usage();
Failure input_not_opened(std::string_view path);
/// The record file is the file named `name`, one of the tool's own; `logged` where the log may
/// take the message.
Failure input_is_own_file(std::string_view name, bool logged);
Failure table_not_opened();
Failure input_not_read(std::string_view path);
Failure out_of_memory_reading(std::string_view path);
Failure out_of_memory_writing();
/// The table is not as written; `logged` where the log may take the message.
Failure table_not_written(bool logged = true);
/// The log is not as written: on standard error alone.
Failure log_not_written();

// The check.
/// --check with no record file named.
Failure check_usage();
/// The words of the check's findings and summary, around the designators, numbers and file
/// names each fills in (finding_lines.cpp puts them together).
namespace finding_words {
extern const std::string_view kWarning, kNote, kNewDesignator, kOldDesignator, kRecord, kTitleEndsInBackslash,
    kBlanksAfterBackslashes, kHoldsABlank, kNamesNothing, kBeforeAnyOld, kForOld, kReplaces, kWasGivenToOld,
    kHere, kGivenAgain, kGivenBefore, kThisByte, kThisCharacter, kEndsTheFile, kRestOfLineIs, kRestOfLineAnd,
    kMoreLine, kMoreLines, kTheLineAfter, kThe, kLinesAfter, kWouldEnd, kIsGivenToOld, kAndToOther, kOtherOld,
    kOtherOlds, kAlsoGivenToOld, kHasNoNew, kNoRecordEmpty, kNoRecordCrAlone, kNoRecordUtf32,
    kNoRecordUnknown, kNoRecordBeforeByte, kNoRecordBeforeCharacter, kNeverClosed, kPair, kPairs, kFinding,
    kFindings;
}  // namespace finding_words

// Failures of any request.
/// The help or the version could not be written.
Failure standard_output_not_written();
/// Memory ran out outside the reader and the table writer: on standard error alone, and short
/// enough to need no allocation.
Failure out_of_memory();

}  // namespace tolvane::texts
