// What differs between POSIX and Windows: the command line, opening and closing files, telling
// whether two names reach one file, and the standard streams. One source file per platform
// implements it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::platform {

/// A file name as the user gave it: what the system opens, and the bytes messages show. On POSIX
/// both are the argument's bytes. On Windows the name is the UTF-16 command line's, and the
/// shown bytes are its ANSI code page form, with `?` for each character the code page lacks.
struct FileName {
  std::filesystem::path native;
  std::string shown;
};

/// A fixed ASCII name such as tolvane.log, which every platform spells and shows alike.
inline FileName fixed_name(const char* name) { return {name, name}; }

/// The character type of the platform's own command line: char on POSIX, wchar_t on Windows.
using NativeChar = std::filesystem::path::value_type;

/// The arguments after the program name, from the platform's own command line.
std::vector<FileName> take_arguments(int argc, NativeChar** argv);

/// Keeps the console from costing the user the files: a standard stream that was closed at start
/// or whose reader went away must neither swallow a file opened later nor stop the run.
void guard_standard_streams();

/// Opens an existing file for reading in text mode; nullptr if it cannot be opened or is a
/// directory.
std::FILE* open_for_reading(const FileName& name);

/// Creates or truncates a file for writing in text mode; nullptr if it cannot be.
std::FILE* create_for_writing(const FileName& name);

/// Closes a file opened above; false if its last bytes could not be written or closing failed.
bool close_file(std::FILE* file);

/// Whether `name` names an existing file that is the open `file` itself, by any spelling or link.
bool is_same_file(std::FILE* file, const FileName& name);

}  // namespace tolvane::platform
