// Writing a whole buffer through a system call that may take only part of it.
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

}  // namespace tolvane::platform
