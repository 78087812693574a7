// The Windows side of long names: the full path as the system makes it, then its
// extended-length form where it is long.
#include <windows.h>

#include "platform/long_path.h"

namespace tolvane::platform {

std::wstring system_name(const std::wstring& typed) {
  // Asked for its size first; the current directory, which relative names rest on, does not
  // change during a run.
  const DWORD size = GetFullPathNameW(typed.c_str(), 0, nullptr, nullptr);
  if (size == 0) return typed;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(typed.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return typed;
  full.resize(length);
  return extended_length(std::wstring_view(full)).value_or(typed);
}

}  // namespace tolvane::platform
