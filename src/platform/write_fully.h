// Writing a whole buffer through a system call that may take only part of it, and taking back
// what a failed write wrote.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvane::platform {

/// Calls `write_some(bytes)`, which writes a first part of `bytes` and returns how many it wrote
/// or a negative number on failure, until every byte is written. Writing nothing counts as a
/// failure, so that a device that takes no bytes cannot hold the run in a loop.
template <class WriteSome>
bool write_fully(std::string_view bytes, WriteSome write_some) {
  while (!bytes.empty()) {
    const auto written = write_some(bytes);
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

/// The rest of a write of `bytes` whose first system call did not write them all: it wrote
/// `first` bytes (0: none, and it may be tried again; negative: it failed). Writes the rest through
/// `write_some`, as write_fully does; where a write fails, calls `cut_back(n)` with the n bytes of
/// `bytes` written so far, so that the file can end where it did before. Returns whether every
/// byte was written.
template <class WriteSome, class CutBack>
bool finish_write(std::string_view bytes, long long first, WriteSome write_some, CutBack cut_back) {
  if (first < 0) return false;
  auto written = static_cast<std::size_t>(first);
  const bool done = write_fully(bytes.substr(written), [&written, &write_some](std::string_view rest) {
    const auto taken = write_some(rest);
    if (taken > 0) written += static_cast<std::size_t>(taken);
    return taken;
  });
  if (!done && written > 0) cut_back(written);
  return done;
}

}  // namespace tolvane::platform
