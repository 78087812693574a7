// What differs between POSIX and Windows: the command line, the text conventions, opening,
// holding, writing and closing files, and telling whether two names reach one file. The run is
// handed a Platform; system() is the real one, implemented in one source file per platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_sink.h"

namespace tolvane::platform {

/// A file name as the user gave it: what the system opens, and the bytes messages show. On POSIX
/// both are the argument's bytes. On Windows the name is the UTF-16 command line's, in the
/// extended-length form of its full path where that is long, and the shown bytes are the name as
/// typed in the ANSI code page, with `?` for each UTF-16 unit the code page cannot hold.
struct FileName {
  std::filesystem::path native;
  std::string shown;
};

/// The character type of the platform's own command line: char on POSIX, wchar_t on Windows.
using NativeChar = std::filesystem::path::value_type;

/// How this platform's console users spell a command line: the switch they type for help besides
/// --help (`/?` on Windows, where no file name can hold a `?`; none on POSIX, where `/?` is a
/// file name), and the current folder before a relative name (`./` or `.\`).
struct CommandLineConventions {
  std::string_view help_switch;
  std::string_view current_folder;
};

/// How the platform's text files look: the line end the tool writes, and whether a byte 0x1A
/// ends a file that is read (it does on Windows, where it marks the end of a text file).
struct TextConventions {
  std::string_view line_end;
  bool eof_byte_ends_input;
};

/// Which file a name or an open file reaches: its volume (device) and its index (inode) there.
/// `on_disk` tells a file on disk from a console, pipe or device, which have no contents that two
/// writers could mix.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool on_disk = false;
  friend bool operator==(const FileId&, const FileId&) = default;
};

/// Whether two files are known to be one: both identified, and the same.
inline bool same_file(const std::optional<FileId>& a, const std::optional<FileId>& b) {
  return a && b && *a == *b;
}

/// A file the tool writes itself, a line to a system write, with no buffer or translation
/// between: each line is on its way to the file as soon as it is written. Closed when it goes,
/// if close() has not closed it.
class HeldFile : public LineSink {
 public:
  virtual ~HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  /// Writes all of `line` in one system write, continued where the system takes fewer; false if a
  /// write fails. What it wrote of `line` before a failure is cut off again, where the file can be
  /// cut (a device cannot), so that the file ends where it did before the call.
  bool write_line(std::string_view line) override = 0;
  /// Empties the file where it is a file on disk (a device has nothing to empty); false if it
  /// cannot be emptied.
  virtual bool empty() = 0;
  /// The file this is; nothing if the system cannot tell.
  [[nodiscard]] virtual std::optional<FileId> identify() const = 0;
  /// Closes the file now; false if closing failed.
  virtual bool close() = 0;

 protected:
  HeldFile() = default;
};

/// Something held for this process until it goes: the current folder.
class Hold {
 public:
  virtual ~Hold() = default;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 protected:
  Hold() = default;
};

/// The current folder as held: `hold`, or nothing where nothing could be held; `refused` where
/// another process holds the folder.
struct FolderHold {
  std::unique_ptr<Hold> hold;
  bool refused = false;
};

/// The system as the run sees it.
class Platform {
 public:
  virtual ~Platform() = default;

  /// A fixed ASCII name such as tolvane.log, relative to the current directory, which every
  /// platform shows alike.
  [[nodiscard]] virtual FileName fixed_name(const char* name) const = 0;
  /// The arguments after the program name, from the platform's own command line.
  [[nodiscard]] virtual std::vector<FileName> take_arguments(int argc, NativeChar** argv) const = 0;
  [[nodiscard]] virtual CommandLineConventions command_line_conventions() const = 0;
  [[nodiscard]] virtual TextConventions text_conventions() const = 0;

  /// Makes a write that the system refuses a failed write rather than the end of the process: to a
  /// pipe whose reader went away, or past a file size limit.
  virtual void ignore_write_signals() = 0;
  /// Whether the write that just failed, as errno and the system's own last error still tell it,
  /// failed because the reader of a pipe went away (`tolvane --check ... | head`).
  [[nodiscard]] virtual bool write_failed_on_closed_pipe() const = 0;

  /// Opens an existing file for reading, in binary mode: the reader applies the line-end rules
  /// itself. nullptr if it cannot be opened, or is a directory (which some systems open for
  /// reading, but which holds no text).
  virtual std::FILE* open_for_reading(const FileName& name) = 0;
  /// Closes a file opened for reading; false if closing failed.
  virtual bool close(std::FILE* file) = 0;

  /// Opens a file for writing, creating it if there is none, and holds it for this process until it
  /// is closed: another that asks to hold it meanwhile, by any name, is refused, and others may
  /// only read it. Its bytes stay as they are until empty(). nullptr if it cannot be opened, or if
  /// another process holds it. (A file system without locks holds nothing: the file is opened all
  /// the same.)
  virtual std::unique_ptr<HeldFile> hold_for_writing(const FileName& name) = 0;

  /// Holds the current folder for this process, whatever becomes of the names in it meanwhile.
  virtual FolderHold hold_current_folder() = 0;

  /// The file that `name` reaches, following links; nothing if there is none.
  [[nodiscard]] virtual std::optional<FileId> identify(const FileName& name) const = 0;
  /// The file that an open file is; nothing if the system cannot tell.
  [[nodiscard]] virtual std::optional<FileId> identify(std::FILE* file) const = 0;

 protected:
  Platform() = default;
  Platform(const Platform&) = default;
  Platform& operator=(const Platform&) = default;
};

/// The system this process runs on.
Platform& system();

}  // namespace tolvane::platform
