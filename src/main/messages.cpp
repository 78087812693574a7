#include "main/messages.h"

#include "main/texts.h"

namespace tolvane {

namespace {

/// Hands `text`, framed, to `write_line` a line at a time, without its line end. Returns whether
/// every line was written.
template <class WriteLine>
bool write_framed(std::string_view text, Framing framing, WriteLine write_line) {
  bool written = true;
  const auto line = [&](std::string_view bytes) { written = write_line(bytes) && written; };
  if (framing != Framing::bare) line("");
  // A path may itself hold newlines.
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    line(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  line(text);
  if (framing == Framing::spaced) line("");
  return written;
}

/// Writes `text` framed to a console stream, which makes its own line ends, with a flush after
/// each line. A muted stream (nullptr) takes nothing. A console that cannot be written to does
/// not stop the run, so the outcome is not asked for. Allocates nothing, so that it can still
/// report running out of memory.
void write_message(std::FILE* stream, std::string_view text, Framing framing) {
  if (stream == nullptr) return;
  (void)write_framed(text, framing, [stream](std::string_view line) {
    (void)std::fwrite(line.data(), 1, line.size(), stream);
    (void)std::fputc('\n', stream);
    return std::fflush(stream) == 0;
  });
}

}  // namespace

Messages::Messages(std::FILE* out, std::FILE* err, std::string_view line_end,
                   const platform::Platform& system)
    : out_(out), err_(err), line_end_(line_end), system_(system) {}

// Written through two descriptors at two offsets, a console stream that is one of the run's files
// would make that file a mixture of both; the log holds every message the stream would have
// shown. Asked anew for each file, since a stream closed at start is the next file opened.
void Messages::mute_console_on(const std::optional<platform::FileId>& file) {
  if (!file || !file->on_disk) return;
  for (std::FILE** stream : {&out_, &err_}) {
    if (*stream != nullptr && platform::same_file(system_.identify(*stream), file)) *stream = nullptr;
  }
}

void Messages::set_log(LineSink* log) { log_ = log; }

Outcome Messages::progress(std::string_view text) {
  write_message(out_, text, Framing::standard);
  return to_log(text, Framing::standard);
}

int Messages::report(const Failure& failure) {
  write_message(err_, failure.text, failure.framing);
  if (failure.logged) {
    if (const Outcome logging = to_log(failure.text, failure.framing)) report(*logging);
  }
  return 1;
}

Outcome Messages::to_log(std::string_view text, Framing framing) {
  if (log_ == nullptr || write_framed(text, framing, [this](std::string_view line) {
        return log_->write_line(std::string(line).append(line_end_));
      })) {
    return std::nullopt;
  }
  return texts::log_not_written();
}

}  // namespace tolvane
