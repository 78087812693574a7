// tolvane --check: record files checked in turn, their findings on standard output.
#pragma once

#include <cstdio>

#include "main/messages.h"
#include "platform/platform.h"

namespace tolvane {

/// The exit status of a check that could not check a file, or not write what it found.
inline constexpr int kCheckFailed = 2;

/// Checks each record file named after --check, writing its findings and then its summary to
/// `out`, and touching no file of the tool's. Returns the exit status: 0 when nothing is found in
/// any file, 1 when something is, 2 when a file cannot be checked or the findings cannot be
/// written (said through `messages`).
int check_files(int argc, platform::NativeChar** argv, std::FILE* out, Messages& messages,
                platform::Platform& system);

}  // namespace tolvane
