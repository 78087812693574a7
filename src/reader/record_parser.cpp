#include "reader/record_parser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "reader/parser_tuning.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tolvane {

namespace {

constexpr char kBackslash = '\\';
constexpr char kEofByte = '\x1a';
// What a shrunk line keeps of its end: the three bytes that class it, plus a CR that may
// turn out to stand before the line's LF.
constexpr std::size_t kKeptTail = 4;

// The line ends and backslashes of 64 bytes, bit i standing for byte i.
struct Masks64 {
  std::uint64_t line_ends;
  std::uint64_t backslashes;
};

// Byte by byte: for processors without the vector compares.
struct PlainMasks {
  static Masks64 of(const char* at) {
    Masks64 masks{0, 0};
    for (unsigned i = 0; i < 64; ++i) {
      masks.line_ends |= static_cast<std::uint64_t>(at[i] == '\n') << i;
      masks.backslashes |= static_cast<std::uint64_t>(at[i] == kBackslash) << i;
    }
    return masks;
  }
};

#if defined(__SSE2__) || defined(_M_X64)
// Sixteen bytes to a compare, the results gathered a bit a byte.
struct VectorMasks {
  static Masks64 of(const char* at) {
    const __m128i line_end = _mm_set1_epi8('\n');
    const __m128i backslash = _mm_set1_epi8(kBackslash);
    Masks64 masks{0, 0};
    for (unsigned i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));  // NOLINT
      const auto ends = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)));
      const auto slashes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash)));
      masks.line_ends |= std::uint64_t{ends} << (16 * i);
      masks.backslashes |= std::uint64_t{slashes} << (16 * i);
    }
    return masks;
  }
};
#else
using VectorMasks = PlainMasks;
#endif

// Where the first byte 0x1A of `bytes` is, or npos. glibc's memchr is vectorized; a C runtime's
// need not be (Wine's compares a byte at a time, which showed in the read-heavy bench run under
// Wine; Windows' own runtime was not measured), so elsewhere 64 bytes are compared at a time
// with the vector compares, and memchr finds the byte in the block that holds it.
std::size_t find_eof_byte(std::string_view bytes) {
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

// Backslashes not known from the block scan: as if the line began with one, which has the line
// searched.
constexpr auto kUnknown = [] { return ~std::uint64_t{0}; };

// The first-token rule, in two parts. The rest of it, kept out of the hot loop: the token after a
// run of backslashes, or none.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::noinline]]
#endif
std::string_view
searched_token(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(kBackslash);
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find(kBackslash, begin) - begin);
}

// The rule, given where the line's backslashes are: bit i of `backslashes` set for a backslash at
// byte i, for the first 64 bytes (kUnknown where they are not known). A line that starts with its
// token, as most do, needs no search. tests/support/model.h (the reader's plain model) and
// bench/awk_sort.sh (the same job in awk) state the rule too, on purpose: each is a second opinion
// held against this one.
inline std::string_view token_of(std::string_view line, std::uint64_t backslashes) {
  if ((backslashes & 1) == 0) return line.substr(0, static_cast<std::size_t>(std::countr_zero(backslashes)));
  return searched_token(line);
}

}  // namespace

inline void RecordParser::HeldName::set(std::string_view name) { view_ = name; }
inline std::string_view RecordParser::HeldName::get() const { return view_; }
inline void RecordParser::HeldName::keep() {
  if (view_.data() == own_.data()) return;
  own_.assign(view_);
  view_ = own_;
}

RecordParser::RecordParser(DesignatorMap& map, bool eof_byte_ends_input)
    : RecordParser(map, eof_byte_ends_input, ParserTuning{}) {}

RecordParser::RecordParser(DesignatorMap& map, bool eof_byte_ends_input, const ParserTuning& tuning)
    : map_(map),
      eof_byte_ends_input_(eof_byte_ends_input),
      first_shrink_(tuning.first_shrink),
      vector_scan_(tuning.scanner == Scanner::vector),
      shrink_at_(tuning.first_shrink) {}

bool RecordParser::feed(std::string_view bytes) {
  if (ended_) return false;
  // A file read as it is costs this one test a piece.
  if (!as_they_are_) return feed_unusual(bytes);
  take_text(bytes);
  return !ended_;
}

void RecordParser::take_text(std::string_view bytes) {
  // One search of each piece, before its lines are scanned: nothing after the byte is looked at.
  // In UTF-8 a byte 0x1A is the character U+001A and never part of another character.
  if (eof_byte_ends_input_) {
    const std::size_t eof = find_eof_byte(bytes);
    if (eof != std::string_view::npos) {
      bytes = bytes.substr(0, eof);
      ended_ = true;
    }
  }
  take(bytes);
}

bool RecordParser::feed_unusual(std::string_view bytes) {
  if (!decoder_) {
    if (bytes.empty()) return true;
    if (!has_first_byte_) {
      first_byte_ = bytes.front();
      has_first_byte_ = true;
      bytes.remove_prefix(1);
      if (bytes.empty()) return true;
    }
    const auto first = static_cast<unsigned char>(first_byte_);
    const auto second = static_cast<unsigned char>(bytes.front());
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      decoder_.emplace(first == 0xFE);
      bytes.remove_prefix(1);
    } else {
      // No mark: the file is read as it is, from its first byte.
      as_they_are_ = true;
      take_text({&first_byte_, 1});
      if (!ended_) take_text(bytes);
      return !ended_;
    }
  }
  // Decoded a part at a time, so that the text held stays bounded whatever the size of a piece.
  constexpr std::size_t kPart = std::size_t{32} * 1024;
  while (!bytes.empty() && !ended_) {
    const std::string_view part = bytes.substr(0, kPart);
    decoded_.clear();
    decoder_->decode(part, decoded_);
    take_text(decoded_);
    bytes.remove_prefix(part.size());
  }
  return !ended_;
}

void RecordParser::take(std::string_view bytes) {
  if (in_first_line_) {
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) return;
    bytes.remove_prefix(newline + 1);
    in_first_line_ = false;
  }
  if (!partial_.empty()) {
    // Finish the line that earlier bytes began.
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) {
      hold_partial(bytes);
      return;
    }
    partial_.append(bytes.substr(0, newline));
    end_line(partial_, kUnknown);
    keep_names();
    partial_.clear();
    shrink_at_ = first_shrink_;
    bytes.remove_prefix(newline + 1);
  }
  // The choice made once for all the lines of these bytes, not once a line.
  const std::size_t unfinished =
      vector_scan_ ? scan_lines<VectorMasks>(bytes) : scan_lines<PlainMasks>(bytes);
  hold_partial(bytes.substr(unfinished));
  keep_names();  // the caller may reuse its bytes
}

// The hot loop. Each 64 bytes are looked at once, to make their masks; each line's end and first
// backslash are then found from them and the line is taken in place: no call and no second look
// at its bytes but for the last three, which class it. The scan only finds these positions; what
// a line means is decided in take_line.
template <class Masks>
std::size_t RecordParser::scan_lines(std::string_view bytes) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t line_start = 0;
  std::uint64_t earlier_backslashes = 0;  // the mask of the 64 bytes before these
  for (std::size_t base = 0; base < size; base += 64) {
    Masks64 masks{};
    if (size - base >= 64) {
      masks = Masks::of(data + base);
    } else {
      char last[64] = {};  // NUL bytes are neither line ends nor backslashes
      std::memcpy(last, data + base, size - base);
      masks = Masks::of(last);
    }
    for (std::uint64_t ends = masks.line_ends; ends != 0; ends &= ends - 1) {
      const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(ends));
      const std::string_view line(data + line_start, end - line_start);
      line_start = end + 1;
      if (line.size() >= 64) {  // longer than the masks reach back
        end_line(line, kUnknown);
        continue;
      }
      // Bit i stands for byte i of the line, from the masks of these 64 bytes and the 64 before;
      // worked out only for a line whose first token is wanted.
      end_line(line, [&masks, earlier_backslashes, base, start = end - line.size()] {
        return start >= base
                   ? masks.backslashes >> (start - base)
                   : earlier_backslashes >> (64 - (base - start)) | masks.backslashes << (base - start);
      });
    }
    earlier_backslashes = masks.backslashes;
  }
  return line_start;
}

void RecordParser::store_pending() {
  map_.store_batch({pending_, pending_count_});
  pending_count_ = 0;
}

void RecordParser::keep_names() {
  store_pending();
  // The old name may be a view of the group name's own copy (an old-name record whose group
  // began in earlier bytes), so it is copied before that copy is replaced.
  old_name_.keep();
  group_name_.keep();
}

void RecordParser::finish() {
  if (!ended_) {
    if (!as_they_are_ && !decoder_ && has_first_byte_) {
      take_text({&first_byte_, 1});  // a file of one byte
    } else if (decoder_) {
      decoded_.clear();
      decoder_->finish(decoded_);
      take_text(decoded_);
    }
  }
  if (in_first_line_) return;
  // The last line has no line end, so a CR at its end stays.
  take_line(partial_, kUnknown);
  store_pending();
  partial_.clear();
}

template <class Backslashes>
inline void RecordParser::end_line(std::string_view line, Backslashes backslashes) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  take_line(line, backslashes);
}

// The line classes. tests/support/model.h and bench/awk_sort.sh state them too, on purpose (see
// token_of); shrink_partial keeps what they look at.
template <class Backslashes>
inline void RecordParser::take_line(std::string_view line, Backslashes backslashes) {
  const std::size_t n = line.size();
  if (n < 3) return;  // a short line changes nothing
  const bool closes = line[n - 1] == kBackslash && line[n - 2] == kBackslash;
  if (!closes) {  // a plain line opens a group, or extends the open one
    if (!group_open_) {
      group_open_ = true;
      group_name_.set(token_of(line, backslashes()));
    }
    return;
  }
  // A closing line names the record its group began with: an old designator after exactly two
  // backslashes, a new one after three or more.
  const std::string_view record = group_open_ ? group_name_.get() : token_of(line, backslashes());
  const bool names_new = line[n - 3] == kBackslash;
  if (!names_new) {
    old_name_.set(record);
  } else if (!record.empty()) {
    // Only a line of nothing but backslashes has no name: it stores nothing.
    pending_[pending_count_++] = {old_name_.get(), record};
    if (pending_count_ == kBatch) store_pending();
  }
  group_open_ = false;
}

void RecordParser::hold_partial(std::string_view bytes) {
  if (bytes.empty()) return;
  partial_.append(bytes);
  if (partial_.size() >= shrink_at_) {
    shrink_partial();
    shrink_at_ = std::max(first_shrink_, partial_.size() * 2);
  }
}

// A line is classed by its length and last bytes and named by its first token. Whatever lies
// between the backslash that ends the first token and the last few bytes cannot matter, nor can
// a long run of backslashes before the first token. Dropping those keeps a line of any length in
// bounded memory while it keeps the line's class and name.
void RecordParser::shrink_partial() {
  if (partial_.size() <= 2 * kKeptTail) return;
  std::size_t begin = partial_.find_first_not_of(kBackslash);
  if (begin == std::string::npos) {
    partial_.erase(0, partial_.size() - kKeptTail);
    return;
  }
  if (begin > kKeptTail) {
    partial_.erase(0, begin - kKeptTail);
    begin = kKeptTail;
  }
  const std::size_t token_end = partial_.find(kBackslash, begin);
  if (token_end == std::string::npos) return;  // the first token is still arriving
  const std::size_t tail = partial_.size() - kKeptTail;
  if (tail > token_end + 1) partial_.erase(token_end + 1, tail - (token_end + 1));
}

}  // namespace tolvane
