// Process entry of tolvane.
#include <cstdio>
#include <new>

#include "main/driver.h"

#ifndef _WIN32
#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace {

// Readers that go away (`tolvane in.inp | head -c1`) or standard streams that were closed at
// start must not cost the user the table: the console is only a report.
void protect_standard_streams() {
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

}  // namespace
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  protect_standard_streams();
#endif
  try {
    return tolvane::run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The reader and the table writer report their own; this is anything else that runs out.
    (void)std::fputs("\nOut of memory\n", stderr);  // nothing is left to report a failure to
    return 1;
  }
}
