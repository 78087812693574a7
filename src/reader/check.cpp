#include "reader/check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/file_text.h"
#include "reader/pairing.h"
#include "reader/read_loop.h"
#include "reader/record_parser.h"
#include "table/designator_map.h"

namespace tolvane {

namespace {

/// The check's table: the run's, with the lines of each entry's latest records beside it.
using Entries = BasicDesignatorMap<RecordLines>;

/// Whether `first` (a file's first bytes) begins with a UTF-32 byte order mark, either order.
bool utf32_mark(std::string_view first) {
  return first.substr(0, 4) == std::string_view("\xff\xfe\0\0", 4) ||
         first.substr(0, 4) == std::string_view("\0\0\xfe\xff", 4);
}

/// Whether `first` begins with a UTF-16 byte order mark, either order.
bool utf16_mark(std::string_view first) {
  return first.substr(0, 2) == "\xff\xfe" || first.substr(0, 2) == "\xfe\xff";
}

/// What ends a line, or would end a file that a 0x1A ends: what may follow a 0x1A and change no
/// table, on either platform.
constexpr std::string_view kNoText = "\r\n\x1a";

/// A finding held back until the findings before it are told, with copies of what it names.
class HeldFinding {
 public:
  explicit HeldFinding(const Finding& finding)
      : finding_(finding),
        name_(finding.name),
        old_name_(finding.old_name),
        new_name_(finding.new_name),
        earlier_(finding.earlier) {}

  [[nodiscard]] std::size_t line() const { return finding_.line; }

  /// The finding, naming the copies (valid while this lives and is not moved).
  [[nodiscard]] Finding get() const {
    Finding finding = finding_;
    finding.name = name_;
    finding.old_name = old_name_;
    finding.new_name = new_name_;
    finding.earlier = earlier_;
    return finding;
  }

 private:
  Finding finding_;
  std::string name_;
  std::string old_name_;
  std::string new_name_;
  std::string earlier_;
};

/// Follows the parser's records as a run pairs them, keeping the numbers of the lines they stand
/// on, and tells what it finds in line order: a finding waits while the record it may precede is
/// open, or while an old designator given again waits for its next new one; what only the end of
/// the file tells is left to tell_the_end.
class Checker {
 public:
  using Old = std::optional<std::string_view>;   // the old designator itself; none before any
  static constexpr bool kEmptyOldFirst = false;  // the first new record before any old is told

  Checker(FindingSink& sink, bool eof_byte_ends_input)
      : sink_(sink), eof_byte_ends_input_(eof_byte_ends_input) {}

  /// The file's next bytes, before they are made text: its first ones tell UTF-32 and UTF-16.
  void bytes(std::string_view raw) {
    if (first_bytes_.size() < 4) first_bytes_.append(raw.substr(0, 4 - first_bytes_.size()));
  }

  /// The text of the file's next bytes, all of it: the part a run reads goes to `parse`, and the
  /// first 0x1A is looked after here.
  template <class Parse>
  void text(std::string_view text, Parse parse) {
    if (stopped_) return;
    if (text_ended_) {
      look_past_the_end(text);
      return;
    }
    if (eof_line_ == 0) {
      const std::size_t eof = find_eof_byte(text);
      if (eof != std::string_view::npos) {
        read(text.substr(0, eof), parse);
        eof_line_ = line_;
        text.remove_prefix(eof);
        if (eof_byte_ends_input_) {
          text_ended_ = true;
          look_past_the_end(text.substr(1));
          return;
        }
      }
    }
    // Where a 0x1A does not end the file, it is told once text follows it: that text is what
    // Windows would leave out.
    if (eof_line_ != 0 && !eof_followed_ && text.find_first_not_of(kNoText) != std::string_view::npos) {
      eof_followed_ = true;
      tell({.kind = FindingKind::eof_byte, .line = eof_line_, .eof = {.utf16 = utf16_mark(first_bytes_)}});
    }
    read(text, parse);
  }

  [[nodiscard]] bool stopped() const { return stopped_; }
  [[nodiscard]] std::size_t pairs() const { return pairs_; }
  [[nodiscard]] std::size_t findings() const { return findings_; }

  // What the parser tells.
  void title_part(std::string_view part) {
    // The title's last two bytes, which may come in several parts.
    title_tail_.append(part.substr(part.size() > 2 ? part.size() - 2 : 0));
    if (title_tail_.size() > 2) title_tail_.erase(0, title_tail_.size() - 2);
  }
  // A CR before the title's LF is not part of it; the CR that ends a title without an LF is.
  void title_ended(bool by_line_end) {
    std::string_view tail = title_tail_;
    if (by_line_end && !tail.empty() && tail.back() == '\r') tail.remove_suffix(1);
    if (!tail.empty() && tail.back() == '\\') tell({.kind = FindingKind::title_ends_in_backslash});
    flush();
    if (by_line_end) ++line_;
  }
  void line_ended() { ++line_; }
  void record_begins() {
    record_line_ = line_;
    record_open_ = true;
  }
  // Closing backslashes that blanks follow: the line does not close its record, as it looks to.
  void plain_line(std::string_view line, std::string_view record) {
    if (line.back() != ' ' && line.back() != '\t') return;
    const std::size_t last = line.find_last_not_of(" \t");
    if (last == std::string_view::npos || last < 1) return;
    if (line[last] == '\\' && line[last - 1] == '\\') {
      tell({.kind = FindingKind::blanks_after_backslashes, .line = line_, .name = record});
    }
  }
  void old_record(std::string_view name) {
    close_record(name, false);
    // An old designator given again before, and no new one after it: it replaced nothing, and
    // what was held for it comes before this record.
    if (repeat_) {
      repeat_.reset();
      flush_before(record_line_);
    }
    pairing_.old_record(*this, name);
    flush();
  }
  void new_record(std::string_view name) {
    close_record(name, true);
    pairing_.new_record(*this, name);
    flush();
  }
  /// Copies the current old designator out of the text.
  void text_leaving() {
    if (pairing_.current()) keep(*pairing_.current(), old_name_);
  }
  void ended(std::optional<std::string_view> open_group) {
    if (open_group) {
      open_group_.assign(*open_group);
      open_line_ = record_line_;
    }
    repeat_.reset();
    record_open_ = false;
    flush();
  }

  // What the pairing tells.
  Old old_designator(std::string_view name) {
    const Entries::Entry entry = entries_.entry(name);
    // Given again after it was paired: the next new designator decides whether a pair is replaced.
    if (!entry.new_name.empty()) repeat_ = Repeat{record_line_, entry.extra.old_line};
    // cppcheck-suppress unreadVariable ; `extra` is a reference into the map
    entry.extra.old_line = record_line_;
    return name;
  }
  Old new_before_old(std::string_view new_name) {
    tell({.kind = FindingKind::new_before_old, .line = record_line_, .name = new_name});
    return std::string_view();
  }
  void pair(const Old& old_designator, std::string_view new_name) {
    const Entries::Entry entry = entries_.entry(*old_designator);
    if (!entry.new_name.empty()) {  // paired before: a new designator is never empty
      if (entry.new_name == new_name) {
        repeat_.reset();
        return;  // the same pair again replaces nothing
      }
      if (repeat_) {
        // The old designator given again is where the pair went wrong (a typo, most often). Once
        // known, nothing need wait for it: told at once where nothing else waits.
        const Repeat repeat = *repeat_;
        repeat_.reset();
        tell({.kind = FindingKind::repeated_old,
              .line = repeat.line,
              .name = *old_designator,
              .new_name = new_name,
              .earlier = entry.new_name,
              .earlier_line = repeat.before});
      } else {
        tell({.kind = FindingKind::replaced,
              .line = record_line_,
              .name = new_name,
              .old_name = *old_designator,
              .earlier = entry.new_name,
              .earlier_line = entry.extra.new_line});
      }
    }
    entry.extra.new_line = record_line_;
    entries_.set_new_name(entry, new_name);
  }
  void pairs_nothing() { tell({.kind = FindingKind::names_nothing, .line = record_line_}); }

  /// Tells what was found before reading stopped short.
  void interrupted() {
    repeat_.reset();
    record_open_ = false;
    flush();
  }

  /// Tells what only the end of the file shows, once the parser has finished: a 0x1A that ended
  /// the file, then the rest in line order.
  void tell_the_end() {
    if (text_ended_ && eof_followed_) {
      tell({.kind = FindingKind::eof_byte,
            .line = eof_line_,
            .eof = {.ends_input = true,
                    .utf16 = utf16_mark(first_bytes_),
                    .rest_of_line = rest_of_line_,
                    .more_lines =
                        line_ends_after_ == 0 ? 0 : line_ends_after_ - 1 + (last_line_has_bytes_ ? 1 : 0)}});
      flush();
    }
    std::vector<Designator> paired;
    std::vector<Designator> unpaired;
    paired.reserve(entries_.size());
    entries_.for_each_entry(
        [&](std::string_view old_name, std::string_view new_name, const RecordLines& lines) {
          if (!new_name.empty()) {
            paired.push_back({old_name, new_name, lines.new_line, order_of(new_name)});
          } else {
            unpaired.push_back({old_name, {}, lines.old_line});
          }
        });
    pairs_ = paired.size();
    std::vector<Holder> holders;  // each shared new designator's, in turn
    std::vector<Shared> shared = shared_of(paired);
    std::sort(unpaired.begin(), unpaired.end(),
              [](const Designator& a, const Designator& b) { return a.line < b.line; });
    // The four kinds, each in line order, merged by line.
    if (records_ == 0) {
      const NoRecordReason reason = no_record_reason();
      tell({.kind = FindingKind::no_record,
            .reason = reason,
            .eof = {.utf16 = reason == NoRecordReason::eof_byte && utf16_mark(first_bytes_)}});
    }
    auto next_shared = shared.begin();
    auto next_unpaired = unpaired.begin();
    bool open_told = open_line_ == 0;
    for (;;) {
      const std::size_t shared_line = next_shared == shared.end() ? kNone : paired[next_shared->end - 1].line;
      const std::size_t unpaired_line = next_unpaired == unpaired.end() ? kNone : next_unpaired->line;
      const std::size_t open_line = open_told ? kNone : open_line_;
      const std::size_t first = std::min({shared_line, unpaired_line, open_line});
      if (first == kNone) break;
      if (first == shared_line) {
        holders.clear();
        for (std::size_t at = next_shared->begin; at < next_shared->end; ++at) {
          holders.push_back({paired[at].old_name, paired[at].line});
        }
        tell({.kind = FindingKind::shared_new,
              .line = first,
              .name = paired[next_shared->begin].new_name,
              .holders = holders});
        ++next_shared;
      } else if (first == unpaired_line) {
        tell({.kind = FindingKind::no_new, .line = first, .name = next_unpaired->old_name});
        ++next_unpaired;
      } else {
        tell({.kind = FindingKind::left_open, .line = first, .name = open_group_});
        open_told = true;
      }
      flush();
    }
    flush();
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  /// An old designator given again after it was paired, until the next record tells whether it
  /// replaces its pair: the line it is given on, and the line of its old record before.
  struct Repeat {
    std::size_t line;
    std::size_t before;
  };

  /// An old designator as the end of the check sees it: its new one, and the line of the record
  /// that gave that (or, with no new one, the line of its latest old record).
  struct Designator {
    std::string_view old_name;
    std::string_view new_name;
    std::size_t line;
    std::uint64_t order = 0;  // the new designator's first bytes, to order most of them by
  };

  /// The designators from `begin` to `end` of the paired ones, sorted, that share a new one.
  struct Shared {
    std::size_t begin;
    std::size_t end;
  };

  /// Hands the parser the part of the text a run reads.
  template <class Parse>
  void read(std::string_view text, Parse parse) {
    if (text.empty()) return;
    empty_ = false;
    if (!saw_cr_) saw_cr_ = text.find('\r') != std::string_view::npos;
    parse(text);
  }

  /// What follows the 0x1A that ended the file: whether text does, and how many lines.
  void look_past_the_end(std::string_view text) {
    if (text.empty()) return;
    if (!eof_followed_) eof_followed_ = text.find_first_not_of(kNoText) != std::string_view::npos;
    const std::size_t first_line_end = text.find('\n');
    if (line_ends_after_ == 0) {
      rest_of_line_ = rest_of_line_ ||
                      text.substr(0, first_line_end).find_first_not_of(kNoText) != std::string_view::npos;
    }
    line_ends_after_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    last_line_has_bytes_ = text.back() != '\n';
  }

  /// Closes the open record: a designator that holds a space or a tab is told at its line.
  void close_record(std::string_view name, bool is_new) {
    ++records_;
    record_open_ = false;
    if (name.find_first_of(" \t") != std::string_view::npos) {
      tell({.kind = FindingKind::blank_in_designator, .line = record_line_, .name = name, .is_new = is_new});
    }
  }

  /// Tells a finding now where nothing may come before it, or holds it back until flush does.
  void tell(const Finding& finding) {
    if (stopped_) return;
    if (!record_open_ && !repeat_ && held_.empty()) {
      send(finding);
    } else {
      held_.emplace_back(finding);
    }
  }

  void send(const Finding& finding) {
    ++findings_;
    stopped_ = !sink_.take(finding);
  }

  /// Tells the findings held back, in line order, unless a record that may come before some of
  /// them is still open.
  void flush() {
    if (!record_open_ && !repeat_) flush_before(kNone);
  }

  /// Tells the findings held back on lines before `line`, in line order, and holds the rest.
  void flush_before(std::size_t line) {
    if (held_.empty()) return;
    std::stable_sort(held_.begin(), held_.end(),
                     [](const HeldFinding& a, const HeldFinding& b) { return a.line() < b.line(); });
    auto told = held_.begin();
    for (; told != held_.end() && told->line() < line && !stopped_; ++told) send(told->get());
    held_.erase(held_.begin(), stopped_ ? held_.end() : told);
  }

  /// The first eight bytes of `name` as a big-endian number, zero-padded: numbers that differ
  /// order their names as the names themselves do, without a look at the names' bytes.
  static std::uint64_t order_of(std::string_view name) {
    std::uint64_t order = 0;
    for (std::size_t at = 0; at < 8; ++at) {
      order = order << 8 | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0U);
    }
    return order;
  }

  /// Why a file without records has none, where that can be told.
  [[nodiscard]] NoRecordReason no_record_reason() const {
    if (text_ended_ && eof_followed_) return NoRecordReason::eof_byte;
    if (empty_) return NoRecordReason::empty;
    if (utf32_mark(first_bytes_)) return NoRecordReason::utf32;
    if (line_ == 1 && saw_cr_) return NoRecordReason::cr_alone;  // no LF at all: one line
    return NoRecordReason::unknown;
  }

  /// Sorts `paired` by new designator, and gives each run of two or more that share one, in the
  /// order of the line of the last record that gave it.
  static std::vector<Shared> shared_of(std::vector<Designator>& paired) {
    std::sort(paired.begin(), paired.end(), [](const Designator& a, const Designator& b) {
      if (a.order != b.order) return a.order < b.order;
      return a.new_name != b.new_name ? a.new_name < b.new_name : a.line < b.line;
    });
    std::vector<Shared> shared;
    for (std::size_t begin = 0; begin < paired.size();) {
      std::size_t end = begin + 1;
      while (end < paired.size() && paired[end].new_name == paired[begin].new_name) ++end;
      if (end - begin > 1) shared.push_back({begin, end});
      begin = end;
    }
    std::sort(shared.begin(), shared.end(), [&paired](const Shared& a, const Shared& b) {
      return paired[a.end - 1].line < paired[b.end - 1].line;
    });
    return shared;
  }

  FindingSink& sink_;
  Pairing<Checker> pairing_;
  Entries entries_;
  std::string old_name_;  // the current old designator, once the text it was found in has gone
  std::optional<Repeat> repeat_;
  std::vector<HeldFinding> held_;  // findings not yet told, in the order found
  std::string first_bytes_;        // the file's first bytes
  std::string title_tail_;         // the title's last bytes so far
  std::string open_group_;         // the group open at the end, if one is
  // Where the parser is: the line being classed (the title is line 1), the first line of the
  // latest record; and what it has seen.
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::size_t records_ = 0;
  std::size_t open_line_ = 0;
  std::size_t pairs_ = 0;
  std::size_t findings_ = 0;
  // The first 0x1A: its line (0: none yet), and the line ends after it.
  std::size_t eof_line_ = 0;
  std::size_t line_ends_after_ = 0;
  bool eof_byte_ends_input_;
  bool record_open_ = false;  // the latest record is still open
  bool empty_ = true;         // the text a run reads has none
  bool saw_cr_ = false;       // that text has a CR
  // Whether text follows the first 0x1A, whether it ended what is read, and what follows it
  // there: text on its own line, bytes after the last line end.
  bool eof_followed_ = false;
  bool text_ended_ = false;
  bool rest_of_line_ = false;
  bool last_line_has_bytes_ = false;
  bool stopped_ = false;
};

}  // namespace

struct RecordCheck::State {
  State(FindingSink& sink, bool eof_byte_ends_input, const ParserTuning& tuning)
      : parser(tuning, sink, eof_byte_ends_input) {}
  BasicRecordParser<Checker> parser;
};

RecordCheck::RecordCheck(FindingSink& sink, bool eof_byte_ends_input, const ParserTuning& tuning)
    : state_(std::make_unique<State>(sink, eof_byte_ends_input, tuning)) {}
RecordCheck::~RecordCheck() = default;

void RecordCheck::bytes(std::string_view raw) { state_->parser.observer().bytes(raw); }
void RecordCheck::text(std::string_view text) {
  state_->parser.observer().text(text, [this](std::string_view part) { state_->parser.parse(part); });
}
void RecordCheck::finish() {
  if (stopped()) return;
  state_->parser.finish();
  state_->parser.observer().tell_the_end();
}
void RecordCheck::interrupted() { state_->parser.observer().interrupted(); }
bool RecordCheck::stopped() const { return state_->parser.observer().stopped(); }
std::size_t RecordCheck::pairs() const { return state_->parser.observer().pairs(); }
std::size_t RecordCheck::findings() const { return state_->parser.observer().findings(); }

CheckResult check_records(std::FILE* in, bool eof_byte_ends_input, FindingSink& sink) {
  CheckResult result;
  try {
    RecordCheck check(sink, eof_byte_ends_input);
    // All the file is read, past a 0x1A that ends what a run reads: the check tells what follows.
    result.read = read_text(
        in, false, [&check](std::string_view raw) { check.bytes(raw); },
        [&check](std::string_view text) { check.text(text); },
        [&check](std::string_view text) {
          check.text(text);
          check.finish();
        });
    if (result.read == ReadResult::read_error) check.interrupted();
    result.stopped = check.stopped();
    result.pairs = check.pairs();
    result.findings = check.findings();
  } catch (const std::bad_alloc&) {
    result.read = ReadResult::out_of_memory;
  }
  return result;
}

}  // namespace tolvane
