// Windows names for files whose full path passes the classic path limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

/// Full paths of this many UTF-16 units or more go to the system in their extended-length form.
/// Windows' classic limit is MAX_PATH, 260 units with the closing NUL; creating a directory stops
/// 12 units short of it, at 248, to leave room for an 8.3 name. Switching at the lower of the two,
/// as Rust's and Go's standard libraries do, keeps every name under every call's limit.
inline constexpr std::size_t kLongPath = 248;

/// The extended-length form of `full`, a full path as GetFullPathNameW makes it (absolute, with
/// `.`, `..`, `/` and trailing dots and spaces resolved), counted in units of `Char` (UTF-16 on
/// Windows): `\\?\` before a drive path, `\\?\UNC\` in place of the `\\` of a `\\server\share`
/// path. Nothing where the name can go to the system as it is: a path shorter than kLongPath, one
/// already in `\\?\` or `\\.\` form, or one of no other form.
template <class Char>
std::optional<std::basic_string<Char>> extended_length(std::basic_string_view<Char> full) {
  const auto starts_with = [full](std::string_view prefix) {
    if (full.size() < prefix.size()) return false;
    for (std::size_t at = 0; at < prefix.size(); ++at) {
      if (full[at] != static_cast<Char>(prefix[at])) return false;
    }
    return true;
  };
  const auto made = [full](std::string_view prefix, std::size_t dropped) {
    std::basic_string<Char> name(prefix.begin(), prefix.end());
    return name.append(full.substr(dropped));
  };
  if (full.size() < kLongPath || starts_with("\\\\?\\") || starts_with("\\\\.\\")) return std::nullopt;
  const auto drive = static_cast<Char>(full[0] | 0x20);  // a lower-case letter, if it is one
  if (drive >= 'a' && drive <= 'z' && full[1] == ':' && full[2] == '\\') return made("\\\\?\\", 0);
  if (starts_with("\\\\")) return made("\\\\?\\UNC\\", 2);
  return std::nullopt;
}

#ifdef _WIN32
/// The name to hand to the system for `typed`, a name as the user gave it: the extended-length
/// form of its full path where that is long, otherwise `typed` itself. Either reaches the file
/// Windows itself resolves `typed` to.
std::wstring system_name(const std::wstring& typed);
#endif

}  // namespace tolvane::platform
