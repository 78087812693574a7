#include "main/texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace tolvane::texts {

namespace {

std::string with(std::string_view text, std::string_view name) { return std::string(text).append(name); }

}  // namespace

std::string opening_input(std::string_view path) { return with("Opening Input file: ", path); }
std::string opening_table() { return with("Opening Output file: ", kTableName); }
std::string reading_input(std::string_view path) { return with("Reading Input file: ", path); }
std::string closing_input(std::string_view path) { return with("Closing Input file: ", path); }
std::string closing_table() { return with("Closing Output file: ", kTableName); }

Failure log_not_opened() { return {with("Failed to open log file: ", kLogName), false, Framing::bare}; }
Failure usage() { return {"Usage: tolvane tolvane.inp", true, Framing::spaced}; }
Failure input_not_opened(std::string_view path) { return {with("Unable to open file: ", path)}; }
Failure input_is_own_file(std::string_view name, bool logged) {
  return {with("Input and output are the same file: ", name), logged};
}
Failure table_not_opened() { return {with("Failed to open file: ", kTableName)}; }
Failure input_not_read(std::string_view path) { return {with("Failed to read file: ", path)}; }
Failure out_of_memory_reading(std::string_view path) { return {with("Out of memory reading file: ", path)}; }
Failure out_of_memory_writing() { return {with("Out of memory writing file: ", kTableName)}; }
Failure table_not_written(bool logged) { return {with("Failed to write file: ", kTableName), logged}; }
Failure log_not_written() { return {with("Failed to write file: ", kLogName), false}; }

Failure check_usage() { return {"Usage: tolvane --check RECORD-FILE", false, Framing::spaced}; }

namespace {

/// Writes a line into room made for it beforehand: a check may write millions of findings, and a
/// test of the room left per piece would cost more than the pieces.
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

  LineWriter& line_number(std::size_t line) { return text(" (line ").number(line).text(")"); }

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

using namespace std::string_view_literals;

}  // namespace

std::size_t finding_room(std::string_view path, const Finding& finding) {
  std::size_t most = path.size() + 2 * LineWriter::kDigits + 160 + LineWriter::room(finding.name) +
                     LineWriter::room(finding.old_name) + LineWriter::room(finding.earlier);
  return std::accumulate(finding.holders.begin(), finding.holders.end(), most,
                         [](std::size_t sum, const Holder& holder) {
                           return sum + LineWriter::room(holder.old_name) + LineWriter::kDigits + 12;
                         });
}

char* write_finding(char* at, std::string_view path, const Finding& finding) {
  LineWriter line(at);
  line.text(path).text(":"sv);
  if (finding.line != 0) line.number(finding.line).text(":"sv);
  line.text(" "sv);
  switch (finding.kind) {
    case FindingKind::replaced:
      line.text("new designator "sv).quoted(finding.name).text(" replaces "sv).quoted(finding.earlier);
      line.line_number(finding.earlier_line).text(" for "sv).quoted(finding.old_name);
      break;
    case FindingKind::new_before_old:
      line.text("new designator "sv).quoted(finding.name);
      line.text(" comes before any old designator: it is paired with the empty one"sv);
      break;
    case FindingKind::names_nothing:
      line.text("backslashes alone name no new designator: nothing is stored"sv);
      break;
    case FindingKind::blanks_after_backslashes:
      line.text("spaces or tabs after the closing backslashes: the line is read as a continuation line"sv);
      break;
    case FindingKind::title_ends_in_backslash:
      line.text("the first line ends in a backslash, but is skipped as the title: a record on it is lost"sv);
      break;
    case FindingKind::shared_new: {
      line.text("new designator "sv)
          .quoted(finding.name)
          .text(" is given to "sv)
          .number(finding.holders.size());
      line.text(" old designators: "sv);
      std::string_view between;
      for (const Holder& holder : finding.holders) {
        line.text(between).quoted(holder.old_name).line_number(holder.line);
        between = ", "sv;
      }
      break;
    }
    case FindingKind::no_new:
      line.text("old designator "sv).quoted(finding.name);
      line.text(" has no new designator after it: it is not in the table"sv);
      break;
    case FindingKind::no_record:
      switch (finding.reason) {
        case NoRecordReason::empty:
          line.text("no record: the file is empty"sv);
          break;
        case NoRecordReason::cr_alone:
          line.text("no record: its lines end in CR alone, so it is one line, the title"sv);
          break;
        case NoRecordReason::utf32:
          line.text("no record: it is UTF-32, which is not read; save it as UTF-8 or UTF-16"sv);
          break;
        case NoRecordReason::unknown:
          line.text("no record: no line after the title ends in two or more backslashes"sv);
          break;
      }
      break;
    case FindingKind::left_open:
      line.text("record "sv).quoted(finding.name);
      line.text(" is never closed by a line ending in two or more backslashes: it is not stored"sv);
      break;
  }
  return line.text("\n"sv).end();
}

std::size_t summary_room(std::string_view path) { return path.size() + 2 * LineWriter::kDigits + 32; }

char* write_check_summary(char* at, std::string_view path, std::size_t pairs, std::size_t findings) {
  return LineWriter(at)
      .text(path)
      .text(": "sv)
      .number(pairs)
      .text(" pairs, "sv)
      .number(findings)
      .text(" findings\n"sv)
      .end();
}

Failure standard_output_not_written() { return {"Failed to write standard output", false}; }
Failure out_of_memory() { return {"Out of memory", false}; }

}  // namespace tolvane::texts
