// What differs between POSIX and Windows: the command line, the text conventions, opening,
// writing and closing files, telling whether two names reach one file, and the standard streams.
// One source file per platform implements it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

/// A file name as the user gave it: what the system opens, and the bytes messages show. On POSIX
/// both are the argument's bytes. On Windows the name is the UTF-16 command line's, in the
/// extended-length form of its full path where that is long, and the shown bytes are the name as
/// typed in the ANSI code page, with `?` for each UTF-16 unit the code page cannot hold.
struct FileName {
  std::filesystem::path native;
  std::string shown;
};

/// A fixed ASCII name such as tolvane.log, relative to the current directory, which every
/// platform shows alike.
FileName fixed_name(const char* name);

/// The character type of the platform's own command line: char on POSIX, wchar_t on Windows.
using NativeChar = std::filesystem::path::value_type;

/// The arguments after the program name, from the platform's own command line.
std::vector<FileName> take_arguments(int argc, NativeChar** argv);

/// How this platform's console users spell a command line: the switch they type for help besides
/// --help (`/?` on Windows, where no file name can hold a `?`; none on POSIX, where `/?` is a
/// file name), and the current folder before a relative name (`./` or `.\`).
struct CommandLineConventions {
  std::string_view help_switch;
  std::string_view current_folder;
};

/// This platform's command-line conventions.
CommandLineConventions command_line_conventions();

/// How the platform's text files look: the line end the tool writes, and whether a byte 0x1A
/// ends a file that is read (it does on Windows, where it marks the end of a text file).
struct TextConventions {
  std::string_view line_end;
  bool eof_byte_ends_input;
};

/// This platform's text conventions.
TextConventions text_conventions();

/// Makes a write that the system refuses a failed write rather than the end of the process: to a
/// pipe whose reader went away, or past a file size limit.
void ignore_write_signals();

/// Opens an existing file for reading, in binary mode: the reader applies the line-end rules
/// itself. nullptr if it cannot be opened.
std::FILE* open_for_reading(const FileName& name);

/// Closes a file opened for reading.
bool close_file(std::FILE* file);

/// A file the tool writes itself, with no buffer or translation between: a POSIX descriptor or a
/// Windows handle.
using OwnFile = std::intptr_t;
inline constexpr OwnFile kNoFile = -1;

/// Opens a file for writing, creating it if there is none, and holds it for this process until it
/// is closed: another that asks to hold it meanwhile is refused, and others may only read it. Its
/// bytes stay as they are until empty_file. kNoFile if it cannot be opened, or if another process
/// holds it. (A file system without locks holds nothing: the file is opened all the same.)
OwnFile hold_for_writing(const FileName& name);

/// The current folder as held: `file`, to be closed when the run ends, or kNoFile where nothing is
/// held; `refused` where another process holds the folder.
struct FolderHold {
  OwnFile file = kNoFile;
  bool refused = false;
};

/// Holds the current folder for this process, whatever becomes of the names in it meanwhile.
FolderHold hold_current_folder();

/// Empties a file held above, where it is a file on disk (a device has nothing to empty); false if
/// it cannot be emptied.
bool empty_file(OwnFile file);

/// Writes all of `bytes` in one system write, continued where the system takes fewer; false if a
/// write fails. What it wrote of `bytes` before a failure is cut off again, where the file can be
/// cut (a device cannot), so that the file ends where it did before the call.
bool write_all(OwnFile file, std::string_view bytes);

/// Closes a file created above; false if closing failed.
bool close_file(OwnFile file);

/// Which file a name or an open file reaches: its volume (device) and its index (inode) there.
/// `on_disk` tells a file on disk from a console, pipe or device, which have no contents that two
/// writers could mix.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool on_disk = false;
  friend bool operator==(const FileId&, const FileId&) = default;
};

/// The file that `name` reaches, following links; nothing if there is none.
std::optional<FileId> identify(const FileName& name);
/// The file that an open file is; nothing if the system cannot tell.
std::optional<FileId> identify(std::FILE* file);
std::optional<FileId> identify(OwnFile file);

}  // namespace tolvane::platform
