// Turns UTF-16 into UTF-8, a piece at a time: a record file saved as UTF-16 is read as the text it
// holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

/// Decodes UTF-16 of one byte order, fed in pieces cut anywhere (an odd byte, half a surrogate
/// pair), into UTF-8. Ill-formed UTF-16, an unpaired surrogate or an odd last byte, becomes U+FFFD
/// where it stands; nothing else is dropped or added.
class Utf16Decoder {
 public:
  /// A decoder of big-endian UTF-16 where `big_endian` is set, else of little-endian.
  explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}

  /// Appends to `out` the UTF-8 of the next bytes, holding back an odd last byte and a high
  /// surrogate until the bytes that complete them arrive.
  void decode(std::string_view bytes, std::string& out);

  /// Marks the end of the input: appends U+FFFD for what was held back and never completed.
  void finish(std::string& out);

 private:
  void take_unit(std::uint16_t unit, std::string& out);

  bool big_endian_;
  bool has_byte_ = false;   // an odd byte is held back
  unsigned char byte_ = 0;  // that byte
  std::uint16_t high_ = 0;  // a high surrogate held back; 0 if none
};

}  // namespace tolvane
