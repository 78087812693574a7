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

Failure standard_output_not_written() { return {"Failed to write standard output", false}; }
Failure out_of_memory() { return {"Out of memory", false}; }

}  // namespace tolvane::texts
