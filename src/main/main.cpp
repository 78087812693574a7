// Process entry of tolvane. On Windows the entry is wmain, so that the command line arrives as
// UTF-16 rather than through the ANSI code page.
#include <cstdio>

#include "main/driver.h"
#include "platform/platform.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  return tolvane::main_entry(argc, argv, stdout, stderr, tolvane::platform::system());
}
