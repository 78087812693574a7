// POSIX: paths are bytes, taken and shown as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "main/platform.h"

namespace tolvane::platform {

std::vector<FileName> take_arguments(int argc, char** argv) {
  std::vector<FileName> arguments;
  for (int at = 1; at < argc; ++at) arguments.push_back({argv[at], argv[at]});
  return arguments;
}

TextConventions text_conventions() { return {"\n", false}; }

void guard_standard_streams() {
  // A closed descriptor 0, 1 or 2 would be handed to the log or the table when they are
  // opened, and console messages would land in them; point it at /dev/null instead.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) break;
    }
  }
  // A write to a pipe without a reader then fails with EPIPE, which console writes ignore.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

std::FILE* open_for_reading(const FileName& name) {
  std::error_code error;
  if (std::filesystem::is_directory(name.native, error)) return nullptr;
  return std::fopen(name.native.c_str(), "rb");
}

bool close_file(std::FILE* file) { return std::fclose(file) == 0; }

OwnFile create_for_writing(const FileName& name) {
  return open(name.native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

bool close_file(OwnFile file) { return close(static_cast<int>(file)) == 0; }

bool is_same_file(std::FILE* file, const FileName& name) {
  struct stat open_file {};
  struct stat named {};
  if (fstat(fileno(file), &open_file) != 0 || stat(name.native.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace tolvane::platform
