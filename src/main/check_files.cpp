#include "main/check_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "main/texts.h"
#include "reader/check.h"

namespace tolvane {

namespace {

/// The findings of one file, written to `out` as they come, gathered into writes of some size: a
/// file may have millions of them.
class FindingLines final : public FindingSink {
 public:
  FindingLines(std::FILE* out, std::string_view path) : out_(out), path_(path), lines_(kGathered) {}

  bool take(const Finding& finding) override {
    if (!make_room(texts::finding_room(path_, finding))) return false;
    used_ =
        static_cast<std::size_t>(texts::write_finding(lines_.data() + used_, path_, finding) - lines_.data());
    return true;
  }

  /// Writes the summary and sends everything on; false if any of it could not be written.
  bool finish(const CheckResult& result) {
    if (!make_room(texts::summary_room(path_))) return false;
    used_ = static_cast<std::size_t>(
        texts::write_check_summary(lines_.data() + used_, path_, result.pairs, result.findings) -
        lines_.data());
    return write() && std::fflush(out_) == 0;
  }

  /// Writes the findings gathered so far; false if they could not be written.
  bool write() {
    const bool written = std::fwrite(lines_.data(), 1, used_, out_) == used_;
    used_ = 0;
    return written;
  }

 private:
  static constexpr std::size_t kGathered = std::size_t{64} * 1024;

  /// Room for `bytes` more, writing what was gathered where there is not; false if that failed.
  bool make_room(std::size_t bytes) {
    if (used_ + bytes <= lines_.size()) return true;
    if (!write()) return false;
    if (bytes > lines_.size()) lines_.resize(bytes);
    return true;
  }

  std::FILE* out_;
  std::string_view path_;
  std::vector<char> lines_;
  std::size_t used_ = 0;
};

constexpr int kFound = 1;

}  // namespace

int check_files(int argc, platform::NativeChar** argv, std::FILE* out, Messages& messages,
                platform::Platform& system) {
  const std::vector<platform::FileName> arguments = system.take_arguments(argc, argv);  // --check first
  if (arguments.size() < 2) {
    (void)messages.report(texts::check_usage());
    return kCheckFailed;
  }
  const bool eof_byte_ends_input = system.text_conventions().eof_byte_ends_input;
  int status = 0;
  for (auto name = arguments.begin() + 1; name != arguments.end(); ++name) {
    const std::string& path = name->shown;
    std::FILE* in = system.open_for_reading(*name);
    if (in == nullptr) {
      (void)messages.report(texts::input_not_opened(path));
      status = kCheckFailed;
      continue;
    }
    FindingLines lines(out, path);
    const CheckResult result = check_records(in, eof_byte_ends_input, lines);
    (void)system.close(in);  // read to its end, or as far as it could be: nothing is lost
    if (result.stopped || (result.read == ReadResult::ok && !lines.finish(result))) {
      (void)messages.report(texts::standard_output_not_written());
      return kCheckFailed;
    }
    if (result.read != ReadResult::ok) {
      // The findings before the failure, ahead of its message.
      if (!lines.write() || std::fflush(out) != 0) {
        (void)messages.report(texts::standard_output_not_written());
        return kCheckFailed;
      }
      (void)messages.report(result.read == ReadResult::read_error ? texts::input_not_read(path)
                                                                  : texts::out_of_memory_reading(path));
      status = kCheckFailed;
      continue;
    }
    if (result.findings > 0) status = std::max(status, kFound);
  }
  return status;
}

}  // namespace tolvane
