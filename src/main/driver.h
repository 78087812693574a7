// One run of tolvane, from the command line to the exit status.
#pragma once

namespace tolvane {

/// Runs the tool on `argv[1]`: logs every phase, builds the table and writes it; returns the
/// exit status, 0 after a complete run and 1 after any failure.
int run(int argc, char** argv);

}  // namespace tolvane
