#include "main/finding_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "main/texts.h"

namespace tolvane {

namespace {

namespace words = texts::finding_words;

class LineWriter {
 public:
  explicit LineWriter(char* at) : at_(at) {}

  /// The room `name` can take once quoted: each byte may become four, and the quotes.
  static std::size_t room(std::string_view name) { return 4 * name.size() + 2; }
  static constexpr std::size_t kDigits = 20;  // the most a std::size_t takes

  [[nodiscard]] char* end() const { return at_; }

  LineWriter& text(std::string_view text) {
    // Most pieces are a few bytes, for which a call to memcpy costs more than the copy.
    if (text.size() <= 16) {
      for (const char c : text) *at_++ = c;
    } else {
      std::memcpy(at_, text.data(), text.size());
      at_ += text.size();
    }
    return *this;
  }

  /// In decimal, two digits at a time.
  LineWriter& number(std::size_t number) {
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "505152535455565758596061626364656667686970717273747576777879808182838485868788899091929394959697989"
        "9";
    char digits[kDigits];
    char* first = digits + kDigits;
    while (number >= 100) {
      const std::size_t pair = 2 * (number % 100);
      number /= 100;
      *--first = kPairs[pair + 1];
      *--first = kPairs[pair];
    }
    if (number >= 10) {
      *--first = kPairs[2 * number + 1];
      *--first = kPairs[2 * number];
    } else {
      *--first = static_cast<char>('0' + number);
    }
    return text({first, static_cast<std::size_t>(digits + kDigits - first)});
  }

  /// `name` in double quotes, with `"`, tab and every other control byte escaped.
  LineWriter& quoted(std::string_view name) {
    *at_++ = '"';
    if (all_plain(name)) {
      text(name);
    } else {
      for (const char c : name) escaped(c);
    }
    *at_++ = '"';
    return *this;
  }

  LineWriter& line_number(std::size_t line) {
    return text(words::kLineBefore).number(line).text(words::kLineAfter);
  }

 private:
  /// Whether `c` stands for itself inside the quotes.
  static bool plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7f && byte != '"';
  }

  /// Whether every byte of `name` stands for itself, looked at eight bytes to a step (designators
  /// are short, and a check may quote millions of them): a word has a byte below 0x20 where
  /// subtracting 0x20 from every byte borrows into a high bit the byte did not have, and a byte
  /// equal to `"` or DEL where its XOR with that byte is zero, found the same way.
  static bool all_plain(std::string_view name) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto below = [](std::uint64_t word, std::uint64_t bound) {
      return (word - kOnes * bound) & ~word & kHighs;
    };
    while (!name.empty()) {
      std::uint64_t word = kOnes * 'A';  // the bytes past the name's end stand for themselves
      const std::size_t size = std::min(name.size(), sizeof word);
      std::memcpy(&word, name.data(), size);
      if ((below(word, 0x20) | below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * 0x7f), 1)) != 0)
        return false;
      name.remove_prefix(size);
    }
    return true;
  }

  void escaped(char c) {
    constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    if (plain(c)) {
      *at_++ = c;
    } else if (byte == '"' || byte == '\t') {
      *at_++ = '\\';
      *at_++ = byte == '"' ? '"' : 't';
    } else {
      at_[0] = '\\';
      at_[1] = 'x';
      at_[2] = kHex[byte >> 4];
      at_[3] = kHex[byte & 0xf];
      at_ += 4;
    }
  }

  char* at_;
};

/// The room the words of any one finding or summary can take.
std::size_t words_room() {
  static const std::size_t room = [] {
    std::size_t sum = 0;
    for (const std::string_view word :
         {words::kNewDesignator, words::kOldDesignator, words::kRecord, words::kReplaces, words::kFor,
          words::kLineBefore, words::kLineAfter, words::kBeforeAnyOld, words::kNamesNothing,
          words::kBlanksAfterBackslashes, words::kTitleEndsInBackslash, words::kIsGivenTo,
          words::kOldDesignators, words::kBetweenHolders, words::kHasNoNew, words::kNoRecordEmpty,
          words::kNoRecordCrAlone, words::kNoRecordUtf32, words::kNoRecordUnknown, words::kNeverClosed,
          words::kPairs, words::kFindings})
      sum += word.size();
    return sum;
  }();
  return room;
}

constexpr std::size_t kGathered = std::size_t{64} * 1024;

}  // namespace

std::size_t finding_room(std::string_view path, const Finding& finding) {
  const std::size_t most = path.size() + 2 * LineWriter::kDigits + words_room() + LineWriter::room(finding.name) +
                           LineWriter::room(finding.old_name) + LineWriter::room(finding.earlier);
  return std::accumulate(finding.holders.begin(), finding.holders.end(), most,
                         [](std::size_t sum, const Holder& holder) {
                           return sum + LineWriter::room(holder.old_name) + LineWriter::kDigits + words_room();
                         });
}

char* write_finding(char* at, std::string_view path, const Finding& finding) {
  LineWriter line(at);
  line.text(path).text(":");
  if (finding.line != 0) line.number(finding.line).text(":");
  line.text(" ");
  switch (finding.kind) {
    case FindingKind::replaced:
      line.text(words::kNewDesignator).quoted(finding.name).text(words::kReplaces).quoted(finding.earlier);
      line.line_number(finding.earlier_line).text(words::kFor).quoted(finding.old_name);
      break;
    case FindingKind::new_before_old:
      line.text(words::kNewDesignator).quoted(finding.name).text(words::kBeforeAnyOld);
      break;
    case FindingKind::names_nothing:
      line.text(words::kNamesNothing);
      break;
    case FindingKind::blanks_after_backslashes:
      line.text(words::kBlanksAfterBackslashes);
      break;
    case FindingKind::title_ends_in_backslash:
      line.text(words::kTitleEndsInBackslash);
      break;
    case FindingKind::shared_new: {
      line.text(words::kNewDesignator).quoted(finding.name).text(words::kIsGivenTo);
      line.number(finding.holders.size()).text(words::kOldDesignators);
      std::string_view between;
      for (const Holder& holder : finding.holders) {
        line.text(between).quoted(holder.old_name).line_number(holder.line);
        between = words::kBetweenHolders;
      }
      break;
    }
    case FindingKind::no_new:
      line.text(words::kOldDesignator).quoted(finding.name).text(words::kHasNoNew);
      break;
    case FindingKind::no_record:
      switch (finding.reason) {
        case NoRecordReason::empty:
          line.text(words::kNoRecordEmpty);
          break;
        case NoRecordReason::cr_alone:
          line.text(words::kNoRecordCrAlone);
          break;
        case NoRecordReason::utf32:
          line.text(words::kNoRecordUtf32);
          break;
        case NoRecordReason::unknown:
          line.text(words::kNoRecordUnknown);
          break;
      }
      break;
    case FindingKind::left_open:
      line.text(words::kRecord).quoted(finding.name).text(words::kNeverClosed);
      break;
  }
  return line.text("\n").end();
}

FindingLines::FindingLines(std::FILE* out, std::string_view path) : out_(out), path_(path), lines_(kGathered) {}

bool FindingLines::take(const Finding& finding) {
  if (!make_room(finding_room(path_, finding))) return false;
  used_ = static_cast<std::size_t>(write_finding(lines_.data() + used_, path_, finding) - lines_.data());
  return true;
}

bool FindingLines::finish(const CheckResult& result) {
  if (!make_room(path_.size() + 2 * LineWriter::kDigits + words_room())) return false;
  LineWriter line(lines_.data() + used_);
  line.text(path_).text(": ").number(result.pairs).text(words::kPairs).number(result.findings);
  used_ = static_cast<std::size_t>(line.text(words::kFindings).text("\n").end() - lines_.data());
  return write() && std::fflush(out_) == 0;
}

bool FindingLines::write() {
  const bool written = std::fwrite(lines_.data(), 1, used_, out_) == used_;
  used_ = 0;
  return written;
}

bool FindingLines::make_room(std::size_t bytes) {
  if (used_ + bytes <= lines_.size()) return true;
  if (!write()) return false;
  if (bytes > lines_.size()) lines_.resize(bytes);
  return true;
}

}  // namespace tolvane
