#include "main/check_files.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "main/finding_lines.h"
#include "main/texts.h"
#include "reader/check.h"

namespace tolvane {

namespace {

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
  // Findings that could not be written: a reader that went away (`| head`) wants no more, and the
  // check ends without a word, as grep's does; any other failure is said.
  const auto not_written = [&messages](const FindingLines& lines) {
    if (!lines.reader_gone()) (void)messages.report(texts::standard_output_not_written());
    return kCheckFailed;
  };
  int status = 0;
  for (auto name = arguments.begin() + 1; name != arguments.end(); ++name) {
    const std::string& path = name->shown;
    // Made before the file is opened, so that running out of memory leaves nothing open.
    FindingLines lines(out, path, system);
    std::FILE* in = system.open_for_reading(*name);
    if (in == nullptr) {
      (void)messages.report(texts::input_not_opened(path));
      status = kCheckFailed;
      continue;
    }
    const CheckResult result = check_records(in, eof_byte_ends_input, lines);
    (void)system.close(in);  // read to its end, or as far as it could be: nothing is lost
    if (result.stopped || (result.read == ReadResult::ok && !lines.finish(result))) return not_written(lines);
    if (result.read != ReadResult::ok) {
      // The findings before the failure, ahead of its message.
      if (!lines.send()) return not_written(lines);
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
