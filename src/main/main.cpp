// Process entry of tolvane, once the platform has taken the command line.
#include <cstdio>
#include <new>

#include "main/driver.h"
#include "main/platform.h"

namespace tolvane {

int main_entry(const std::vector<platform::FileName>& arguments) {
  platform::guard_standard_streams();
  try {
    return run(arguments);
  } catch (const std::bad_alloc&) {
    // The reader and the table writer report their own; this is anything else that runs out.
    (void)std::fputs("\nOut of memory\n", stderr);  // nothing is left to report a failure to
    return 1;
  }
}

}  // namespace tolvane
