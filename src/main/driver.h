// One run of tolvane, from the command line to the exit status.
#pragma once

#include <cstdio>
#include <vector>

#include "main/platform.h"

namespace tolvane {

/// Runs the tool on the first of `arguments` (those after the program name), with `out` and `err`
/// as standard output and standard error: logs every phase, builds the table and writes it;
/// returns the exit status, 0 after a complete run and 1 after any failure. Throws std::bad_alloc
/// only where no message of its own is left to report it.
int run(const std::vector<platform::FileName>& arguments, std::FILE* out, std::FILE* err);

/// The process: makes refused writes failures, takes the command line, runs, and reports what
/// runs out of memory outside the reader and the table writer. Returns the exit status.
int main_entry(int argc, platform::NativeChar** argv, std::FILE* out, std::FILE* err);

}  // namespace tolvane
