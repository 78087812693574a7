// The record reader's parser: turns the text of a record file, in pieces, into records, which it
// tells an observer of them (the run's stores pairs, the check's looks for what is wrong).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "reader/held_name.h"
#include "reader/parser_tuning.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tolvane {

namespace parser_detail {

inline constexpr char kBackslash = '\\';
// What a shrunk line keeps of its end: the three bytes that class it, plus a CR that may turn out
// to stand before the line's LF.
inline constexpr std::size_t kKeptTail = 4;

/// The line ends and backslashes of 64 bytes, bit i standing for byte i.
struct Masks64 {
  std::uint64_t line_ends;
  std::uint64_t backslashes;
};

/// Byte by byte: for processors without the vector compares.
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
/// Sixteen bytes to a compare, the results gathered a bit a byte.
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

/// Backslashes not known from the block scan: as if the line began with one, which has the line
/// searched.
inline constexpr auto kUnknown = [] { return ~std::uint64_t{0}; };

/// The first-token rule, the part kept out of the hot loop: the token after a run of backslashes,
/// or none.
std::string_view searched_token(std::string_view line);

/// The rule, given where the line's backslashes are: bit i of `backslashes` set for a backslash at
/// byte i, for the first 64 bytes (kUnknown where they are not known). A line that starts with its
/// token, as most do, needs no search. tests/support/model.h (the reader's plain model) and
/// bench/awk_sort.sh (the same job in awk) state the rule too, on purpose: each is a second opinion
/// held against this one.
inline std::string_view token_of(std::string_view line, std::uint64_t backslashes) {
  if ((backslashes & 1) == 0) return line.substr(0, static_cast<std::size_t>(std::countr_zero(backslashes)));
  return searched_token(line);
}

}  // namespace parser_detail

/// Turns the text of a record file, fed in pieces cut anywhere, into records, told to an
/// `Observer` as they are found. (FileText makes the text of the file's bytes.)
///
/// Lines end at LF; a CR right before an LF is not part of its line, any other CR is. The first
/// line, the title, is skipped. Each later line of three or more bytes is classed by its last
/// three: two trailing backslashes close a group naming an old designator, three or more close one
/// naming a new designator, anything else (a plain line) opens or extends a group. A group is
/// named by the first token of the line that opened it. Lines shorter than three bytes are
/// ignored. Memory stays bounded by what the observer holds, however long a line is.
///
/// The observer is told, in the order the text has them (views valid until text_leaving):
///   `title_part(std::string_view)`: bytes of the title, before its line end, in pieces;
///   `title_ended(bool by_line_end)`: the title has ended, by an LF or by the end of the text;
///   `line_ended()`: a line after the title has ended with an LF;
///   `record_begins()`: the line being classed is a record's first line, where its name stands;
///   `plain_line(std::string_view line, std::string_view record)`: the line is a plain line, of the
///     record named `record`;
///   `old_record(std::string_view name)`, `new_record(std::string_view name)`: a record is closed
///     (the name of a new record of backslashes alone is empty);
///   `text_leaving()`: the text handed in goes away: views of it must be copied or used now;
///   `ended(std::optional<std::string_view> open_group)`: the text has ended, and the name of a
///     group still open, if one is.
/// What only one observer needs it keeps itself, from these; a hook it does not need is empty and
/// costs nothing.
template <class Observer>
class BasicRecordParser {
 public:
  /// A parser whose observer is made of `args`, with the settings `tuning` (tests change them).
  template <class... Args>
  explicit BasicRecordParser(const ParserTuning& tuning, Args&&... args)
      : observer_(std::forward<Args>(args)...),
        first_shrink_(tuning.first_shrink),
        vector_scan_(tuning.scanner == Scanner::vector),
        shrink_at_(tuning.first_shrink) {}

  /// The observer, which the parser holds in itself: its hooks are calls on the parser's own
  /// memory, which the hot loop reaches without a pointer.
  Observer& observer() { return observer_; }
  const Observer& observer() const { return observer_; }

  /// Takes the next piece of text. It need stay valid only until parse returns: the observer is
  /// told text_leaving before then. Passes on what the observer throws.
  void parse(std::string_view text);

  /// Marks the end of the text: a last line without a line end is taken as it stands.
  void finish();

 private:
  /// Takes every whole line of `text`; returns where the last, unfinished one begins.
  template <class Masks>
  std::size_t scan_lines(std::string_view text);
  /// Takes a line whose LF was found, the LF left off: drops a CR before it and classes it.
  /// `backslashes()` gives where the line's backslashes are, as far as the block scan saw them:
  /// bit i set for one at byte i, for the first 64 bytes (0: not known).
  template <class Backslashes>
  void take_ended_line(std::string_view line, Backslashes backslashes);
  /// Classes a line without its line end, and opens, closes or names a group.
  template <class Backslashes>
  void class_line(std::string_view line, Backslashes backslashes);
  /// Lets the observer copy what it holds of the text, then copies the open group's name.
  void text_leaving();
  /// Adds `text` to the line whose end has not arrived yet, shrinking it as it grows.
  void hold_unfinished(std::string_view text);
  /// Drops what cannot matter from the middle of the unfinished line.
  void shrink_unfinished();

  Observer observer_;
  std::size_t first_shrink_;
  bool vector_scan_;
  bool in_first_line_ = true;
  std::string unfinished_;  // the line read so far whose end has not arrived yet
  std::size_t shrink_at_;   // size of unfinished_ at which it is next shrunk
  bool group_open_ = false;
  HeldName group_name_;  // first token of the open group's opening line
};

template <class Observer>
void BasicRecordParser<Observer>::parse(std::string_view text) {
  if (in_first_line_) {
    const std::size_t newline = text.find('\n');
    observer_.title_part(text.substr(0, newline));
    if (newline == std::string_view::npos) return;
    observer_.title_ended(true);
    text.remove_prefix(newline + 1);
    in_first_line_ = false;
  }
  if (!unfinished_.empty()) {
    // Finish the line that earlier text began.
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      hold_unfinished(text);
      return;
    }
    unfinished_.append(text.substr(0, newline));
    take_ended_line(unfinished_, parser_detail::kUnknown);
    text_leaving();
    unfinished_.clear();
    shrink_at_ = first_shrink_;
    text.remove_prefix(newline + 1);
  }
  // The choice made once for all the lines of this text, not once a line.
  const std::size_t unfinished = vector_scan_ ? scan_lines<parser_detail::VectorMasks>(text)
                                              : scan_lines<parser_detail::PlainMasks>(text);
  hold_unfinished(text.substr(unfinished));
  text_leaving();  // the caller may reuse its text
}

// The hot loop. Each 64 bytes are looked at once, to make their masks; each line's end and first
// backslash are then found from them and the line is taken in place: no call and no second look
// at its bytes but for the last three, which class it. The scan only finds these positions; what
// a line means is decided in class_line.
template <class Observer>
template <class Masks>
std::size_t BasicRecordParser<Observer>::scan_lines(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t line_start = 0;
  std::uint64_t earlier_backslashes = 0;  // the mask of the 64 bytes before these
  for (std::size_t base = 0; base < size; base += 64) {
    parser_detail::Masks64 masks{};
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
        take_ended_line(line, parser_detail::kUnknown);
        continue;
      }
      // Bit i stands for byte i of the line, from the masks of these 64 bytes and the 64 before;
      // worked out only for a line whose first token is wanted.
      take_ended_line(line, [&masks, earlier_backslashes, base, start = end - line.size()] {
        return start >= base
                   ? masks.backslashes >> (start - base)
                   : earlier_backslashes >> (64 - (base - start)) | masks.backslashes << (base - start);
      });
    }
    earlier_backslashes = masks.backslashes;
  }
  return line_start;
}

template <class Observer>
void BasicRecordParser<Observer>::text_leaving() {
  // The observer may hold a view of the group name's own copy (an old record whose group began in
  // earlier text), so it copies what it holds before that copy is replaced.
  observer_.text_leaving();
  group_name_.keep();
}

template <class Observer>
void BasicRecordParser<Observer>::finish() {
  if (in_first_line_) {
    observer_.title_ended(false);
    observer_.ended(std::nullopt);
    return;
  }
  // The last line has no line end, so a CR at its end stays.
  class_line(unfinished_, parser_detail::kUnknown);
  observer_.text_leaving();
  observer_.ended(group_open_ ? std::optional<std::string_view>(group_name_.get()) : std::nullopt);
  unfinished_.clear();
}

template <class Observer>
template <class Backslashes>
inline void BasicRecordParser<Observer>::take_ended_line(std::string_view line, Backslashes backslashes) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  class_line(line, backslashes);
  observer_.line_ended();
}

// The line classes. tests/support/model.h and bench/awk_sort.sh state them too, on purpose (see
// token_of); shrink_unfinished keeps what they look at.
template <class Observer>
template <class Backslashes>
inline void BasicRecordParser<Observer>::class_line(std::string_view line, Backslashes backslashes) {
  using parser_detail::kBackslash;
  const std::size_t n = line.size();
  if (n < 3) return;  // a short line changes nothing
  const bool closes = line[n - 1] == kBackslash && line[n - 2] == kBackslash;
  if (!closes) {  // a plain line opens a group, or extends the open one
    if (!group_open_) {
      group_open_ = true;
      group_name_.set(parser_detail::token_of(line, backslashes()));
      observer_.record_begins();
    }
    observer_.plain_line(line, group_name_.get());
    return;
  }
  // A closing line names the record its group began with: an old designator after exactly two
  // backslashes, a new one after three or more.
  if (!group_open_) observer_.record_begins();
  const std::string_view record =
      group_open_ ? group_name_.get() : parser_detail::token_of(line, backslashes());
  group_open_ = false;
  if (line[n - 3] == kBackslash) {
    observer_.new_record(record);
  } else {
    observer_.old_record(record);
  }
}

template <class Observer>
void BasicRecordParser<Observer>::hold_unfinished(std::string_view text) {
  if (text.empty()) return;
  unfinished_.append(text);
  if (unfinished_.size() >= shrink_at_) {
    shrink_unfinished();
    shrink_at_ = std::max(first_shrink_, unfinished_.size() * 2);
  }
}

// A line is classed by its length and last bytes and named by its first token. Whatever lies
// between the backslash that ends the first token and the last few bytes cannot matter, nor can
// a long run of backslashes before the first token. Dropping those keeps a line of any length in
// bounded memory while it keeps the line's class and name.
template <class Observer>
void BasicRecordParser<Observer>::shrink_unfinished() {
  using parser_detail::kBackslash;
  using parser_detail::kKeptTail;
  if (unfinished_.size() <= 2 * kKeptTail) return;
  std::size_t begin = unfinished_.find_first_not_of(kBackslash);
  if (begin == std::string::npos) {
    unfinished_.erase(0, unfinished_.size() - kKeptTail);
    return;
  }
  if (begin > kKeptTail) {
    unfinished_.erase(0, begin - kKeptTail);
    begin = kKeptTail;
  }
  const std::size_t token_end = unfinished_.find(kBackslash, begin);
  if (token_end == std::string::npos) return;  // the first token is still arriving
  const std::size_t tail = unfinished_.size() - kKeptTail;
  if (tail > token_end + 1) unfinished_.erase(token_end + 1, tail - (token_end + 1));
}

}  // namespace tolvane
