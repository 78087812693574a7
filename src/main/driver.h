// One run of tolvane, from the command line to the exit status.
#pragma once

#include <cstdio>

#include "platform/platform.h"

namespace tolvane {

/// The process on `system`: makes refused writes failures, takes the command line, runs, and
/// reports what runs out of memory outside the reader and the table writer. Returns the exit
/// status.
int main_entry(int argc, platform::NativeChar** argv, std::FILE* out, std::FILE* err,
               platform::Platform& system);

}  // namespace tolvane
