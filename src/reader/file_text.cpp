#include "reader/file_text.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tolvane {

namespace {

constexpr char kEofByte = '\x1a';

}  // namespace

// glibc's memchr is vectorized; a C runtime's need not be (Wine's compares a byte at a time, which
// showed in the read-heavy bench run under Wine; Windows' own runtime was not measured), so
// elsewhere 64 bytes are compared at a time with the vector compares, and memchr finds the byte
// in the block that holds it.
std::size_t find_eof_byte(std::string_view bytes) {
  if (bytes.empty()) return std::string_view::npos;  // its data may point nowhere, which memchr refuses
  const char* const data = bytes.data();
  std::size_t at = 0;
#if !defined(__GLIBC__) && (defined(__SSE2__) || defined(_M_X64))
  const __m128i eof = _mm_set1_epi8(kEofByte);
  const auto equal = [&eof](const char* block) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), eof);  // NOLINT
  };
  for (; bytes.size() - at >= 64; at += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(equal(data + at), equal(data + at + 16)),
                                     _mm_or_si128(equal(data + at + 32), equal(data + at + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  const void* found = std::memchr(data + at, kEofByte, bytes.size() - at);
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - data);
}

std::string_view FileText::text_of_unusual(std::string_view bytes) {
  // Never called for a file read as its bytes: text_of takes those itself.
  if (encoding_ == Encoding::ended) return {};
  if (encoding_ == Encoding::utf16) {
    decoded_.clear();
    decoder_->decode(bytes, decoded_);
    return until_the_end(decoded_);
  }
  // The first two bytes tell the encoding; the first may come alone.
  const std::string_view piece = bytes;
  const bool first_held = first_byte_.has_value();
  if (bytes.empty()) return {};
  if (!first_held) {
    first_byte_ = bytes.front();
    bytes.remove_prefix(1);
    if (bytes.empty()) return {};
  }
  const auto first = static_cast<unsigned char>(*first_byte_);
  const auto second = static_cast<unsigned char>(bytes.front());
  if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
    decoder_.emplace(first == 0xFE);
    encoding_ = Encoding::utf16;
    return text_of_unusual(bytes.substr(1));
  }
  // No mark: the file is its bytes, from its first byte, which a piece of its own brought.
  encoding_ = Encoding::bytes;
  if (!first_held) return until_the_end(piece);
  decoded_.assign(1, *first_byte_).append(bytes);
  return until_the_end(decoded_);
}

std::string_view FileText::finish() {
  switch (encoding_) {
    case Encoding::unknown:
      if (!first_byte_) return {};
      encoding_ = Encoding::bytes;  // a file of one byte
      decoded_.assign(1, *first_byte_);
      return until_the_end(decoded_);
    case Encoding::utf16:
      decoded_.clear();
      decoder_->finish(decoded_);
      return until_the_end(decoded_);
    case Encoding::bytes:
    case Encoding::ended:
      break;
  }
  return {};
}

}  // namespace tolvane
