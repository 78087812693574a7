#include "reader/reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace tolvane {

namespace {

constexpr char kBackslash = '\\';
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;
// What a shrunk line keeps of its end: the three bytes that class it, plus a CR that may
// turn out to stand before the line's LF.
constexpr std::size_t kKeptTail = 4;

}  // namespace

std::string_view first_token(std::string_view line) {
  // Most lines start with their first token.
  const std::size_t begin =
      !line.empty() && line.front() != kBackslash ? 0 : line.find_first_not_of(kBackslash);
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find(kBackslash, begin) - begin);
}

void RecordParser::feed(std::string_view bytes) {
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
    end_line(partial_);
    keep_names();
    partial_.clear();
    shrink_at_ = first_shrink_;
    bytes.remove_prefix(newline + 1);
  }
  // The hot loop: whole lines, taken in place.
  for (std::size_t newline = bytes.find('\n'); newline != std::string_view::npos;
       newline = bytes.find('\n')) {
    end_line(bytes.substr(0, newline));
    bytes.remove_prefix(newline + 1);
  }
  hold_partial(bytes);
  keep_names();  // the caller may reuse its bytes
}

void RecordParser::keep_names() {
  stores_.flush();
  // The old name may be a view of the group name's own copy (an old-name record whose group
  // began in earlier bytes), so it is copied before that copy is replaced.
  old_name_.keep();
  group_name_.keep();
}

void RecordParser::finish() {
  if (in_first_line_) return;
  take_line(partial_);  // the last line has no line end, so a CR at its end stays
  stores_.flush();
  partial_.clear();
}

inline void RecordParser::end_line(std::string_view line) {
  if (drop_cr_before_lf_ && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  take_line(line);
}

inline void RecordParser::take_line(std::string_view line) {
  const std::size_t n = line.size();
  if (n < 3) return;
  const bool closes = line[n - 1] == kBackslash && line[n - 2] == kBackslash;
  if (!closes) {
    if (!group_open_) {
      group_open_ = true;
      group_name_.set(first_token(line));
    }
    return;
  }
  const std::string_view name = group_open_ ? group_name_.get() : first_token(line);
  const bool names_new = line[n - 3] == kBackslash;
  if (!names_new) {
    old_name_.set(name);
  } else if (!name.empty()) {
    // Only a line of nothing but backslashes has no name: it stores nothing.
    stores_.add(old_name_.get(), name);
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

ReadResult read_records(std::FILE* in, DesignatorMap& map) {
  try {
    const auto block = std::make_unique<char[]>(kReadBlock);
    RecordParser parser(map);
    for (;;) {
      const std::size_t got = std::fread(block.get(), 1, kReadBlock, in);
      parser.feed({block.get(), got});
      // A short read is the end of the input or an error. Some C runtimes (Windows' on a stream
      // opened for writing) set neither flag: that is an error too, not a reason to read again.
      if (got < kReadBlock) {
        if (std::feof(in) == 0 || std::ferror(in) != 0) return ReadResult::read_error;
        break;
      }
    }
    parser.finish();
  } catch (const std::bad_alloc&) {
    return ReadResult::out_of_memory;
  } catch (const std::length_error&) {
    return ReadResult::out_of_memory;
  }
  return ReadResult::ok;
}

}  // namespace tolvane
