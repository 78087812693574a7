// A platform for the driver's unit tests: plain C runtime calls on ASCII names, plus failures on
// purpose where no real file system gives them on every platform.
#pragma once

#include <string>

namespace tolvane::testing {

/// Makes closing the file opened under `name` fail (after really closing it); "" fails none.
void fail_close_of(const std::string& name);

}  // namespace tolvane::testing
