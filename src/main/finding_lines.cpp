#include "main/finding_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "main/texts.h"

namespace tolvane {

namespace {

namespace words = texts::finding_words;

/// Writes lines into room made for them beforehand: a check may write millions of findings, and
/// a test of the room left per piece would cost more than the pieces.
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

  /// `name` in double quotes, with `"`, tab, every other control byte and every byte that is not
  /// part of well-formed UTF-8 escaped (`\"`, `\t`, `\xNN`).
  LineWriter& quoted(std::string_view name) {
    *at_++ = '"';
    if (all_plain(name)) {
      text(name);
    } else {
      while (!name.empty()) {
        const std::size_t length = utf8_length(name);
        if (length > 1) {
          text(name.substr(0, length));
        } else {
          escaped(name.front());
        }
        name.remove_prefix(std::max<std::size_t>(length, 1));
      }
    }
    *at_++ = '"';
    return *this;
  }

  /// `PATH:LINE: warning: ` or `PATH:LINE: note: `, as compilers begin theirs.
  LineWriter& begin(std::string_view path, std::size_t line, std::string_view kind) {
    return text(path).text(":").number(line).text(kind);
  }

 private:
  /// Whether the ASCII byte `c` stands for itself inside the quotes.
  static bool plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && byte != '"';
  }

  /// The length of the well-formed UTF-8 sequence of two to four bytes that `text` begins with,
  /// or 1 where it begins with none (an ASCII byte, or a byte that is not part of one).
  static std::size_t utf8_length(std::string_view text) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const auto in = [&](std::size_t at, unsigned low, unsigned high) {
      return at < text.size() && byte(at) >= low && byte(at) <= high;
    };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 1;
    if (lead >= 0xE0 && lead <= 0xEF) {
      // E0 takes no overlong form, ED no surrogate.
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned high = lead == 0xED ? 0x9F : 0xBF;
      return in(1, low, high) && in(2, 0x80, 0xBF) ? 3 : 1;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      // F0 takes no overlong form, F4 nothing past U+10FFFF.
      const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
      return in(1, low, high) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 1;
    }
    return 1;
  }

  /// Whether every byte of `name` stands for itself, looked at eight bytes to a step (designators
  /// are short, and a check may quote millions of them): a word has a byte below 0x20 where
  /// subtracting 0x20 from every byte borrows into a high bit the byte did not have, a byte equal
  /// to `"` or DEL where its XOR with that byte is zero, found the same way, and a byte from 0x80
  /// on (perhaps not UTF-8) where its own high bit is set.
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
      if ((below(word, 0x20) | below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * 0x7f), 1) |
           (word & kHighs)) != 0)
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

/// The room the words of any one line can take: the longest, a 0x1A's, take about 130 bytes. (The
/// writer's tests size their buffers by finding_room exactly, so that a sanitized build catches a
/// line that outgrows it.)
constexpr std::size_t kWordsRoom = 256;

constexpr std::size_t kGathered = std::size_t{64} * 1024;

/// Where a 0x1A ends the file, what is not read after it.
void write_not_read(LineWriter& line, const EofByte& eof) {
  if (eof.rest_of_line) {
    if (eof.more_lines == 0) {
      line.text(words::kRestOfLineIs);
    } else {
      line.text(words::kRestOfLineAnd).number(eof.more_lines);
      line.text(eof.more_lines == 1 ? words::kMoreLine : words::kMoreLines);
    }
  } else if (eof.more_lines == 1) {
    line.text(words::kTheLineAfter);
  } else {
    line.text(words::kThe).number(eof.more_lines).text(words::kLinesAfter);
  }
}

}  // namespace

std::size_t finding_room(std::string_view path, const Finding& finding) {
  // A warning and a note, each with every name the finding gives twice, and a note a holder.
  const std::size_t line = path.size() + 2 * LineWriter::kDigits + kWordsRoom;
  const std::size_t names = LineWriter::room(finding.name) + LineWriter::room(finding.old_name) +
                            LineWriter::room(finding.new_name) + LineWriter::room(finding.earlier);
  return std::accumulate(finding.holders.begin(), finding.holders.end(), 2 * (line + 2 * names),
                         [line, &finding](std::size_t sum, const Holder& holder) {
                           return sum + line + LineWriter::room(finding.name) +
                                  LineWriter::room(holder.old_name);
                         });
}

char* write_finding(char* at, std::string_view path, const Finding& finding) {
  LineWriter line(at);
  line.begin(path, finding.line, words::kWarning);
  switch (finding.kind) {
    case FindingKind::title_ends_in_backslash:
      line.text(words::kTitleEndsInBackslash);
      break;
    case FindingKind::blanks_after_backslashes:
      line.text(words::kBlanksAfterBackslashes).quoted(finding.name);
      break;
    case FindingKind::blank_in_designator:
      line.text(finding.is_new ? words::kNewDesignator : words::kOldDesignator).quoted(finding.name);
      line.text(words::kHoldsABlank);
      break;
    case FindingKind::names_nothing:
      line.text(words::kNamesNothing);
      break;
    case FindingKind::new_before_old:
      line.text(words::kNewDesignator).quoted(finding.name).text(words::kBeforeAnyOld);
      break;
    case FindingKind::replaced:
      line.text(words::kNewDesignator).quoted(finding.name).text(words::kForOld).quoted(finding.old_name);
      line.text(words::kReplaces).quoted(finding.earlier).text("\n");
      line.begin(path, finding.earlier_line, words::kNote)
          .quoted(finding.earlier)
          .text(words::kWasGivenToOld);
      line.quoted(finding.old_name).text(words::kHere);
      break;
    case FindingKind::repeated_old:
      line.text(words::kOldDesignator).quoted(finding.name).text(words::kGivenAgain).quoted(finding.new_name);
      line.text(words::kReplaces).quoted(finding.earlier).text("\n");
      line.begin(path, finding.earlier_line, words::kNote).text(words::kOldDesignator).quoted(finding.name);
      line.text(words::kGivenBefore).quoted(finding.earlier);
      break;
    case FindingKind::eof_byte:
      line.text(finding.eof.utf16 ? words::kThisCharacter : words::kThisByte);
      if (finding.eof.ends_input) {
        line.text(words::kEndsTheFile);
        write_not_read(line, finding.eof);
      } else {
        line.text(words::kWouldEnd);
      }
      break;
    case FindingKind::shared_new: {
      // Told where the last holder was given it; each other holder in a note where it was.
      const std::size_t others = finding.holders.size() - 1;
      line.text(words::kNewDesignator).quoted(finding.name).text(words::kIsGivenToOld);
      line.quoted(finding.holders.back().old_name).text(words::kAndToOther).number(others);
      line.text(others == 1 ? words::kOtherOld : words::kOtherOlds);
      for (const Holder& holder : finding.holders.first(others)) {
        line.text("\n")
            .begin(path, holder.line, words::kNote)
            .text(words::kNewDesignator)
            .quoted(finding.name);
        line.text(words::kAlsoGivenToOld).quoted(holder.old_name).text(words::kHere);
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
        case NoRecordReason::eof_byte:
          line.text(finding.eof.utf16 ? words::kNoRecordBeforeCharacter : words::kNoRecordBeforeByte);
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

FindingLines::FindingLines(std::FILE* out, std::string_view path, const platform::Platform& system)
    : out_(out), path_(path), system_(system), lines_(kGathered) {}

bool FindingLines::take(const Finding& finding) {
  if (!make_room(finding_room(path_, finding))) return false;
  used_ = static_cast<std::size_t>(write_finding(lines_.data() + used_, path_, finding) - lines_.data());
  return true;
}

bool FindingLines::finish(const CheckResult& result) {
  if (!make_room(path_.size() + 2 * LineWriter::kDigits + kWordsRoom)) return false;
  LineWriter line(lines_.data() + used_);
  line.text(path_).text(": ").number(result.pairs).text(result.pairs == 1 ? words::kPair : words::kPairs);
  line.number(result.findings).text(result.findings == 1 ? words::kFinding : words::kFindings);
  used_ = static_cast<std::size_t>(line.text("\n").end() - lines_.data());
  return send();
}

bool FindingLines::send() {
  if (!write()) return false;
  if (std::fflush(out_) == 0) return true;
  reader_gone_ = system_.write_failed_on_closed_pipe();
  return false;
}

bool FindingLines::write() {
  const bool written = std::fwrite(lines_.data(), 1, used_, out_) == used_;
  if (!written) reader_gone_ = system_.write_failed_on_closed_pipe();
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
