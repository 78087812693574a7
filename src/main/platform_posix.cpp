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

TextConventions text_conventions() { return {"\n", false}; }

void ignore_write_signals() {
  // A write to a pipe without a reader then fails with EPIPE, which console writes ignore, and one
  // past a file size limit with EFBIG, which the run reports.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

std::FILE* open_for_reading(const FileName& name) { return std::fopen(name.native.c_str(), "rb"); }

bool close_file(std::FILE* file) { return std::fclose(file) == 0; }

OwnFile create_for_writing(const FileName& name, Sharing sharing) {
  if (sharing == Sharing::shared) return open(name.native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // Emptied only once it is held: a file another run holds is left as it is. A file system
  // without locks holds nothing, and the file is written as a shared one would be.
  const int file = open(name.native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return kNoFile;
  struct stat status {};
  if ((flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
      (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && ftruncate(file, 0) != 0)) {
    (void)close(file);
    return kNoFile;
  }
  return file;
}

bool write_all(OwnFile file, std::string_view bytes) {
  return write_fully(bytes, [file](std::string_view rest) {
    ssize_t written = 0;
    do {
      written = write(static_cast<int>(file), rest.data(), rest.size());
    } while (written < 0 && errno == EINTR);
    return written;
  });
}

bool cut_file(OwnFile file, std::uint64_t size) {
  const auto offset = static_cast<off_t>(size);
  return ftruncate(static_cast<int>(file), offset) == 0 && lseek(static_cast<int>(file), offset, SEEK_SET) == offset;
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
