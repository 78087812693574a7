// One run of tolvane, from the command line to the exit status.
#pragma once

#include <vector>

#include "main/platform.h"

namespace tolvane {

/// Runs the tool on the first of `arguments` (those after the program name): logs every phase,
/// builds the table and writes it; returns the exit status, 0 after a complete run and 1 after
/// any failure.
int run(const std::vector<platform::FileName>& arguments);

}  // namespace tolvane
