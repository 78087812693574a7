/*
 * Decodes UTF-16 bytes into UTF-8 across calls. decode pairs the bytes into code units, holding an
 * odd byte in has_byte_ and byte_. take_unit joins surrogate pairs, holding a high surrogate in
 * high_ until the next unit arrives. finish comes last: it appends U+FFFD for anything still held
 * and resets the state so the decoder can be reused.
 */
#include "reader/utf16.h"

namespace tolvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks one to four UTF-8 bytes by the code point's range; for example, U+20AC is below 0x10000,
// so it becomes E2 82 AC.
void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void Utf16Decoder::decode(std::string_view bytes, std::string& out) {
  // At most three bytes of UTF-8 for each two of UTF-16, and a surrogate pair's four for four.
  out.reserve(out.size() + bytes.size() / 2 * 3 + 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!has_byte_) {
      byte_ = b;
      has_byte_ = true;
      continue;
    }
    has_byte_ = false;
    const auto first = static_cast<unsigned>(byte_);
    // In big-endian order the held byte is the high one: the bytes D8 3D make 0xD83D, or 0x3DD8
    // when little-endian.
    take_unit(static_cast<std::uint16_t>(big_endian_ ? first << 8 | b : first | unsigned{b} << 8), out);
  }
}

void Utf16Decoder::take_unit(std::uint16_t unit, std::string& out) {
  // An unpaired high surrogate becomes U+FFFD, and the unit after it is then decoded on its own
  // below.
  if (high_ != 0) {
    if (is_low_surrogate(unit)) {
      const char32_t high_bits = char32_t{high_} - 0xD800U;
      const char32_t low_bits = char32_t{unit} - 0xDC00U;
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(0x10000U + (high_bits << 10) + low_bits, out);
      high_ = 0;
      return;
    }
    append_utf8(kReplacement, out);  // a high surrogate without its low one
    high_ = 0;
  }
  if (is_high_surrogate(unit)) {
    // 0 can mean that none is held, because no high surrogate is 0.
    high_ = unit;
  } else if (is_low_surrogate(unit)) {
    append_utf8(kReplacement, out);  // a low surrogate without a high one before it
  } else {
    append_utf8(unit, out);
  }
}

void Utf16Decoder::finish(std::string& out) {
  if (high_ != 0) append_utf8(kReplacement, out);
  if (has_byte_) append_utf8(kReplacement, out);
  high_ = 0;
  has_byte_ = false;
}

}  // namespace tolvane
