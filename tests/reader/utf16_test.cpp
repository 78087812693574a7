#include "reader/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

/// What the decoder makes of `bytes` fed in two pieces, cut at `cut`.
std::string decoded(const std::string& bytes, bool big_endian, std::size_t cut) {
  Utf16Decoder decoder(big_endian);
  std::string out;
  decoder.decode(bytes.substr(0, cut), out);
  decoder.decode(bytes.substr(cut), out);
  decoder.finish(out);
  return out;
}

/// `bytes`, given little-endian, in the other byte order: each pair swapped, an odd last byte kept.
std::string swapped(std::string bytes) {
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

const std::string kReplacement = "\xef\xbf\xbd";  // U+FFFD

/// A string literal's bytes, NUL bytes included.
template <std::size_t N>
std::string bytes_of(const char (&literal)[N]) {
  return {literal, N - 1};
}

// Well-formed text becomes its UTF-8; ill-formed becomes U+FFFD where it stands, nothing else
// dropped or added; whatever the two pieces the bytes arrive in, and in either byte order.
TEST(Utf16Decoder, DecodesAndReplacesWhatIsIllFormed) {
  struct Case {
    const char* name;
    std::string little_endian;  // the bytes, little-endian
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"nothing", bytes_of(""), ""},
      {"ASCII and NUL", bytes_of("A\0\\\0\0\0\n\0"), std::string("A\\\0\n", 4)},
      {"two and three bytes", bytes_of("\xe9\x00\x00\x4e"), "\xc3\xa9\xe4\xb8\x80"},
      // Each side of each boundary between UTF-8 lengths: U+007F, U+0080, U+07FF, U+0800, and
      // U+FFFF, U+10000 below.
      {"the last of one byte, the first of two", bytes_of("\x7f\x00\x80\x00"), "\x7f\xc2\x80"},
      {"the last of two bytes, the first of three", bytes_of("\xff\x07\x00\x08"), "\xdf\xbf\xe0\xa0\x80"},
      {"the first of four bytes", bytes_of("\x00\xd8\x00\xdc"), "\xf0\x90\x80\x80"},
      {"the last of the plane", bytes_of("\xff\xff"), "\xef\xbf\xbf"},
      {"a surrogate pair", bytes_of("\x3d\xd8\x00\xde"), "\xf0\x9f\x98\x80"},
      {"the last pair", bytes_of("\xff\xdb\xff\xdf"), "\xf4\x8f\xbf\xbf"},
      {"a 0x1A byte inside another character", bytes_of("\x41\x1a"), "\xe1\xa9\x81"},
      {"an unpaired high surrogate", bytes_of("\x3d\xd8\x41\x00"), kReplacement + "A"},
      {"a high surrogate before a high one and its low one", bytes_of("\x3d\xd8\x3d\xd8\x00\xde"),
       kReplacement + "\xf0\x9f\x98\x80"},
      {"an unpaired low surrogate", bytes_of("\x41\x00\x00\xde\x42\x00"), "A" + kReplacement + "B"},
      {"a high surrogate at the very end", bytes_of("\x41\x00\x3d\xd8"), "A" + kReplacement},
      {"an odd last byte", bytes_of("\x41\x00\x42"), "A" + kReplacement},
      {"a high surrogate and then an odd last byte", bytes_of("\x3d\xd8\x41"), kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    for (const bool big_endian : {false, true}) {
      const std::string bytes = big_endian ? swapped(c.little_endian) : c.little_endian;
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        EXPECT_EQ(decoded(bytes, big_endian, cut), c.utf8)
            << c.name << (big_endian ? ", big-endian" : ", little-endian") << ", cut at " << cut;
      }
    }
  }
}

// A byte at a time, a surrogate pair arrives over four reads and an odd byte over two.
TEST(Utf16Decoder, TakesPiecesOfOneByte) {
  const std::string bytes = bytes_of("\x41\x00\x3d\xd8\x00\xde\x42");
  Utf16Decoder decoder(false);
  std::string out;
  for (const char byte : bytes) decoder.decode(std::string(1, byte), out);
  EXPECT_EQ(out, "A\xf0\x9f\x98\x80");  // the odd byte waits for its partner
  decoder.finish(out);
  EXPECT_EQ(out, "A\xf0\x9f\x98\x80" + kReplacement);
}

}  // namespace
}  // namespace tolvane
