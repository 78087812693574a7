// The run's messages: how each is set off by newlines, and where it goes: its console stream
// first, then the log once the log is open. What they say is in texts.h.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line_sink.h"
#include "platform/platform.h"

namespace tolvane {

/// How a message is set off by newlines; every newline is followed by a flush.
enum class Framing {
  standard,  // newline, text, newline
  bare,      // text, newline
  spaced,    // newline, text, newline, newline
};

/// A failure that ends the run: its message, and whether the log gets it after standard error.
struct Failure {
  std::string text;
  bool logged = true;
  Framing framing = Framing::standard;
};

/// What a step of the run came to: nothing, or the failure that ends the run.
using Outcome = std::optional<Failure>;

/// The run's messages: each goes to its console stream, then to the log once it is open. A failed
/// console write is ignored; a failed log write ends the run.
class Messages {
 public:
  Messages(std::FILE* out, std::FILE* err, std::string_view line_end, const platform::Platform& system);

  /// Silences each console stream that is `file` itself, on disk, by redirection or a link.
  void mute_console_on(const std::optional<platform::FileId>& file);

  /// Sends every later message to `log` too, after its console stream; nullptr stops that.
  void set_log(LineSink* log);

  /// Reports progress on standard output and in the log; the failure if the log did not take it.
  Outcome progress(std::string_view text);

  /// Reports the failure that ends the run; returns its exit status, 1. A failure that is not
  /// logged is reported without allocating.
  int report(const Failure& failure);

 private:
  Outcome to_log(std::string_view text, Framing framing);

  std::FILE* out_;  // nullptr once muted
  std::FILE* err_;
  std::string_view line_end_;
  const platform::Platform& system_;
  LineSink* log_ = nullptr;
};

}  // namespace tolvane
