// The command line: what its first argument asks for, and the answers to --help and --version.
#pragma once

#include <cstdio>
#include <string>

#include "main/messages.h"
#include "platform/platform.h"

namespace tolvane {

/// What the command line asks for: a run, or instead of one, a check of record files, the help or
/// the version.
enum class Request { run, check, help, version };

/// The request of the first argument, matched exactly on the platform's own command line; any
/// other first argument, and none, is a run.
Request request_of(int argc, platform::NativeChar** argv,
                   const platform::CommandLineConventions& conventions);

/// The help, in ASCII within 80 columns, with this platform's help switch and folder spelling.
std::string help_text(const platform::CommandLineConventions& conventions);

/// Answers the help or the version on `out`, touching no file; returns the exit status, 1 if the
/// answer could not be written (said through `messages`).
int answer(Request request, const platform::CommandLineConventions& conventions, std::FILE* out,
           Messages& messages);

}  // namespace tolvane
