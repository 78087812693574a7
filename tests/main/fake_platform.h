// A platform for the driver's unit tests: plain C runtime calls on ASCII names, plus failures on
// purpose where no real file system gives them on every platform, and either platform's text
// and command-line conventions on every platform.
#pragma once

#include <cstdio>
#include <string>

#include "main/platform.h"

namespace tolvane::test_support {

/// Makes closing the file opened under `name` fail (after really closing it); "" fails none.
void fail_close_of(const std::string& name);

/// Makes `stream`, opened by the test, known as the file `name`, as if a console stream had been
/// redirected to it; "" forgets it again.
void name_stream(std::FILE* stream, const std::string& name);

/// Makes the platform's text conventions these, until set again (at first: LF, no 0x1A rule).
void set_text_conventions(platform::TextConventions conventions);

/// Makes the platform's command-line conventions these, until set again (at first: POSIX's, no
/// help switch and ./).
void set_command_line_conventions(platform::CommandLineConventions conventions);

}  // namespace tolvane::test_support
