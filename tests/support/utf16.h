// UTF-16 files for tests: a text's UTF-16 with its byte order mark, as Windows programs save it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::test_support {

/// `units` as the bytes of a UTF-16 file of that byte order, after the byte order mark.
inline std::string utf16_file(const std::vector<std::uint16_t>& units, bool big_endian) {
  std::string file = big_endian ? "\xfe\xff" : "\xff\xfe";
  for (const std::uint16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    file += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return file;
}

/// The UTF-16 units of `utf8`, which must be well-formed UTF-8.
inline std::vector<std::uint16_t> utf16_units(std::string_view utf8) {
  std::vector<std::uint16_t> units;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3FU >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
      c = c << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3FU);
    }
    at += length;
    if (c < 0x10000) {
      units.push_back(static_cast<std::uint16_t>(c));
    } else {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return units;
}

/// Whether `text` is well-formed UTF-8 (no check for overlong forms, which tests do not write).
inline bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace tolvane::test_support
