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

template <bool kWatched>
inline void BasicRecordParser<kWatched>::HeldName::set(std::string_view name) {
  view_ = name;
}
template <bool kWatched>
inline std::string_view BasicRecordParser<kWatched>::HeldName::get() const {
  return view_;
}
template <bool kWatched>
inline void BasicRecordParser<kWatched>::HeldName::keep() {
  if (view_.data() == own_.data()) return;
  own_.assign(view_);
  view_ = own_;
}

template <bool kWatched>
BasicRecordParser<kWatched>::BasicRecordParser(DesignatorMap& map)
    : map_(&map),
      first_shrink_(kFirstShrink),
      vector_scan_(kDefaultScanner == Scanner::vector),
      shrink_at_(kFirstShrink) {}

template <bool kWatched>
BasicRecordParser<kWatched>::BasicRecordParser(DesignatorMap& map, const ParserTuning& tuning)
    : map_(&map),
      first_shrink_(tuning.first_shrink),
      vector_scan_(tuning.scanner == Scanner::vector),
      shrink_at_(tuning.first_shrink) {}

template <bool kWatched>
BasicRecordParser<kWatched>::BasicRecordParser(RecordObserver& observer)
    : observer_(&observer),
      first_shrink_(kFirstShrink),
      vector_scan_(kDefaultScanner == Scanner::vector),
      shrink_at_(kFirstShrink) {}

template <bool kWatched>
void BasicRecordParser<kWatched>::parse(std::string_view text) {
  if (in_first_line_) {
    const std::size_t newline = text.find('\n');
    if constexpr (kWatched) {
      // The title's last two bytes, which may have come in earlier pieces.
      const std::string_view part = text.substr(0, newline);
      title_tail_.append(part.substr(part.size() > 2 ? part.size() - 2 : 0));
      if (title_tail_.size() > 2) title_tail_.erase(0, title_tail_.size() - 2);
      if (newline != std::string_view::npos) {
        end_title(true);
        ++line_;
      }
    }
    if (newline == std::string_view::npos) return;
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
    take_ended_line(unfinished_, kUnknown);
    copy_held_names();
    unfinished_.clear();
    shrink_at_ = first_shrink_;
    text.remove_prefix(newline + 1);
  }
  // The choice made once for all the lines of this text, not once a line.
  const std::size_t unfinished = vector_scan_ ? scan_lines<VectorMasks>(text) : scan_lines<PlainMasks>(text);
  hold_unfinished(text.substr(unfinished));
  copy_held_names();  // the caller may reuse its text
}

// The hot loop. Each 64 bytes are looked at once, to make their masks; each line's end and first
// backslash are then found from them and the line is taken in place: no call and no second look
// at its bytes but for the last three, which class it. The scan only finds these positions; what
// a line means is decided in class_line.
template <bool kWatched>
template <class Masks>
std::size_t BasicRecordParser<kWatched>::scan_lines(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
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
        take_ended_line(line, kUnknown);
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

template <bool kWatched>
void BasicRecordParser<kWatched>::store_pending() {
  if constexpr (kWatched) {
    if (event_count_ != 0) observer_->take({events_, event_count_});
    event_count_ = 0;
  } else {
    map_->store_batch({pending_, pending_count_});
    pending_count_ = 0;
  }
}

template <bool kWatched>
void BasicRecordParser<kWatched>::tell(RecordEvent::Kind kind, std::string_view text, std::size_t line) {
  events_[event_count_++] = {kind, text, line};
  if (event_count_ == kBatch) store_pending();
}

template <bool kWatched>
void BasicRecordParser<kWatched>::copy_held_names() {
  store_pending();
  // The old name may be a view of the group name's own copy (an old-name record whose group
  // began in earlier bytes), so it is copied before that copy is replaced.
  old_name_.keep();
  group_name_.keep();
}

template <bool kWatched>
void BasicRecordParser<kWatched>::finish() {
  if (in_first_line_) {
    if constexpr (kWatched) {
      end_title(false);
      observer_->ended(line_, {}, 0);
    }
    return;
  }
  // The last line has no line end, so a CR at its end stays.
  class_line(unfinished_, kUnknown);
  store_pending();
  if constexpr (kWatched) {
    observer_->ended(line_, group_open_ ? group_name_.get() : std::string_view(),
                     group_open_ ? group_line_ : 0);
  }
  unfinished_.clear();
}

// A CR before the title's LF is not part of it; the CR that ends a title without an LF is.
template <bool kWatched>
void BasicRecordParser<kWatched>::end_title(bool by_line_end) {
  std::string_view tail = title_tail_;
  if (by_line_end && !tail.empty() && tail.back() == '\r') tail.remove_suffix(1);
  observer_->title_ended(!tail.empty() && tail.back() == kBackslash);
}

template <bool kWatched>
template <class Backslashes>
inline void BasicRecordParser<kWatched>::take_ended_line(std::string_view line, Backslashes backslashes) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  class_line(line, backslashes);
  if constexpr (kWatched) ++line_;
}

// The line classes. tests/support/model.h and bench/awk_sort.sh state them too, on purpose (see
// token_of); shrink_unfinished keeps what they look at.
template <bool kWatched>
template <class Backslashes>
inline void BasicRecordParser<kWatched>::class_line(std::string_view line, Backslashes backslashes) {
  const std::size_t n = line.size();
  if (n < 3) return;  // a short line changes nothing
  const bool closes = line[n - 1] == kBackslash && line[n - 2] == kBackslash;
  if (!closes) {  // a plain line opens a group, or extends the open one
    if (!group_open_) {
      group_open_ = true;
      group_name_.set(token_of(line, backslashes()));
      if constexpr (kWatched) group_line_ = line_;
    }
    // Only a line that ends in a space or a tab can be one whose closing backslashes they hide.
    if constexpr (kWatched) {
      if (line[n - 1] == ' ' || line[n - 1] == '\t') tell(RecordEvent::Kind::blank_ended_line, line, line_);
    }
    return;
  }
  // A closing line names the record its group began with: an old designator after exactly two
  // backslashes, a new one after three or more.
  const std::string_view record = group_open_ ? group_name_.get() : token_of(line, backslashes());
  const bool names_new = line[n - 3] == kBackslash;
  if constexpr (kWatched) {
    const std::size_t record_line = group_open_ ? group_line_ : line_;
    if (names_new) {
      tell(RecordEvent::Kind::new_record, record, record_line);
    } else {
      tell(RecordEvent::Kind::old_record, record, record_line);
    }
  } else if (!names_new) {
    old_name_.set(record);
  } else if (!record.empty()) {
    // Only a line of nothing but backslashes has no name: it stores nothing.
    pending_[pending_count_++] = {old_name_.get(), record};
    if (pending_count_ == kBatch) store_pending();
  }
  group_open_ = false;
}

template <bool kWatched>
void BasicRecordParser<kWatched>::hold_unfinished(std::string_view text) {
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
template <bool kWatched>
void BasicRecordParser<kWatched>::shrink_unfinished() {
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

template class BasicRecordParser<false>;
template class BasicRecordParser<true>;

}  // namespace tolvane
