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
  return std::fopen(name.native.c_str(), "r");
}

std::FILE* create_for_writing(const FileName& name) { return std::fopen(name.native.c_str(), "w"); }

bool close_file(std::FILE* file) { return std::fclose(file) == 0; }

bool is_same_file(std::FILE* file, const FileName& name) {
  struct stat open_file {};
  struct stat named {};
  if (fstat(fileno(file), &open_file) != 0 || stat(name.native.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace tolvane::platform
