// POSIX: paths are bytes, taken and shown as they are.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "main/platform.h"
#include "main/write_fully.h"

namespace tolvane::platform {

FileName fixed_name(const char* name) { return {name, name}; }

std::vector<FileName> take_arguments(int argc, char** argv) {
  std::vector<FileName> arguments;
  for (int at = 1; at < argc; ++at) arguments.push_back({argv[at], argv[at]});
  return arguments;
}

CommandLineConventions command_line_conventions() { return {"", "./"}; }

TextConventions text_conventions() { return {"\n", false}; }

void ignore_write_signals() {
  // A write to a pipe without a reader then fails with EPIPE, which console writes ignore, and one
  // past a file size limit with EFBIG, which the run reports.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

std::FILE* open_for_reading(const FileName& name) { return std::fopen(name.native.c_str(), "rb"); }

bool close_file(std::FILE* file) { return std::fclose(file) == 0; }

OwnFile hold_for_writing(const FileName& name) {
  const int file = open(name.native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return kNoFile;
  // Only a lock that another holds refuses: a file system without locks holds nothing.
  if (flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    (void)close(file);
    return kNoFile;
  }
  return file;
}

FolderHold hold_current_folder() {
  // A lock on the folder's own open file, which no removing or renaming of a name in it moves.
  // Where the folder cannot be opened (one that can be written but not read) or locked for another
  // reason than a holder, nothing is held and the run goes on, as on a file system without locks:
  // flock needs no write access to the folder, but where the system emulates it by a lock that
  // does (NFS) it fails with another error than EWOULDBLOCK.
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {};
  if (flock(folder, LOCK_EX | LOCK_NB) == 0) return {folder, false};
  const bool refused = errno == EWOULDBLOCK;
  (void)close(folder);
  return {kNoFile, refused};
}

bool empty_file(OwnFile file) {
  const int descriptor = static_cast<int>(file);
  struct stat status {};
  return fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(descriptor, 0) == 0;
}

namespace {

// write, retried when a signal interrupts it.
ssize_t write_some(int file, std::string_view bytes) {
  ssize_t taken = 0;
  do {
    taken = write(file, bytes.data(), bytes.size());
  } while (taken < 0 && errno == EINTR);
  return taken;
}

// Cuts off the last `written` bytes before the file's offset, and writes on from there.
void cut_back(int file, std::size_t written) {
  const off_t end = lseek(file, 0, SEEK_CUR);
  const off_t start = end - static_cast<off_t>(written);
  if (end >= 0 && start >= 0 && ftruncate(file, start) == 0) (void)lseek(file, start, SEEK_SET);
}

// The rest of a write whose first call returned `first`, kept out of line, so that the usual case,
// a line in one call, costs no more than the call.
#if defined(__GNUC__)
[[gnu::noinline, gnu::cold]]
#endif
bool finish_write(int file, std::string_view bytes, ssize_t first) {
  // A first call that a signal interrupted wrote nothing, and is tried again.
  if (first < 0 && errno == EINTR) first = 0;
  return platform::finish_write(
      bytes, first, [file](std::string_view rest) { return write_some(file, rest); },
      [file](std::size_t written) { cut_back(file, written); });
}

}  // namespace

bool write_all(OwnFile file, std::string_view bytes) {
  const int descriptor = static_cast<int>(file);
  const ssize_t first = write(descriptor, bytes.data(), bytes.size());
  return first == static_cast<ssize_t>(bytes.size()) || finish_write(descriptor, bytes, first);
}

bool close_file(OwnFile file) { return close(static_cast<int>(file)) == 0; }

namespace {

std::optional<FileId> id_of(int result, const struct stat& status) {
  if (result != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                S_ISREG(status.st_mode)};
}

}  // namespace

std::optional<FileId> identify(const FileName& name) {
  struct stat status {};
  return id_of(stat(name.native.c_str(), &status), status);
}

std::optional<FileId> identify(std::FILE* file) {
  struct stat status {};
  return id_of(fstat(fileno(file), &status), status);
}

std::optional<FileId> identify(OwnFile file) {
  struct stat status {};
  return id_of(fstat(static_cast<int>(file), &status), status);
}

}  // namespace tolvane::platform
