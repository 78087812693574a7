#include "reader/check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/pairing.h"
#include "reader/read_loop.h"
#include "reader/record_parser.h"
#include "table/designator_map.h"

namespace tolvane {

namespace {

/// The check's table: the run's, with the line of each entry's latest record beside it.
using Entries = BasicDesignatorMap<RecordLine>;

/// Whether `first` (a file's first bytes) begins with a UTF-32 byte order mark, either order.
bool utf32_mark(std::string_view first) {
  return first.substr(0, 4) == std::string_view("\xff\xfe\0\0", 4) ||
         first.substr(0, 4) == std::string_view("\0\0\xfe\xff", 4);
}

/// Follows the parser's records as a run pairs them, keeping the numbers of the lines they stand
/// on, and tells what it finds on the spot; what only the end of the file tells is left to
/// tell_the_end.
class Checker {
 public:
  using Old = std::optional<std::string_view>;  // the old designator itself; none before any
  static constexpr bool kEmptyOldFirst = false;  // the first new record before any old is told

  explicit Checker(FindingSink& sink) : sink_(sink) {}

  /// The file's next bytes, before they are made text: its first ones tell a UTF-32 file.
  void bytes(std::string_view raw) {
    if (first_bytes_.size() < 4) first_bytes_.append(raw.substr(0, 4 - first_bytes_.size()));
  }
  /// The text of those bytes, before the parser takes it.
  void text(std::string_view text) {
    empty_ = empty_ && text.empty();
    if (!saw_cr_) saw_cr_ = text.find('\r') != std::string_view::npos;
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
    if (!tail.empty() && tail.back() == '\\') tell({.kind = FindingKind::title_ends_in_backslash, .line = 1});
    if (by_line_end) ++line_;
  }
  void line_ended() { ++line_; }
  void record_begins() { record_line_ = line_; }
  // Closing backslashes that blanks follow: the line is plain, not the closing line it looks like.
  void plain_line(std::string_view line) {
    if (line.back() != ' ' && line.back() != '\t') return;
    const std::size_t last = line.find_last_not_of(" \t");
    if (last == std::string_view::npos || last < 1) return;
    if (line[last] == '\\' && line[last - 1] == '\\') {
      tell({.kind = FindingKind::blanks_after_backslashes, .line = line_});
    }
  }
  void old_record(std::string_view name) {
    ++records_;
    pairing_.old_record(*this, name);
  }
  void new_record(std::string_view name) {
    ++records_;
    pairing_.new_record(*this, name);
  }
  /// Copies the current old designator out of the text.
  void text_leaving() {
    if (Old& current = pairing_.current()) keep(*current, old_name_);
  }
  void ended(std::optional<std::string_view> open_group) {
    lines_ = line_;
    if (open_group) {
      open_group_.assign(*open_group);
      open_line_ = record_line_;
    }
  }

  // What the pairing tells.
  Old old_designator(std::string_view name) {
    const Entries::Entry entry = entries_.entry(name);
    if (entry.new_name.empty()) entry.extra.line = record_line_;  // not paired yet: where it was given
    return name;
  }
  Old new_before_old(std::string_view new_name) {
    tell({.kind = FindingKind::new_before_old, .line = record_line_, .name = new_name});
    return std::string_view();
  }
  void pair(const Old& old_designator, std::string_view new_name) {
    const Entries::Entry entry = entries_.entry(*old_designator);
    if (!entry.new_name.empty()) {  // paired before: a new designator is never empty
      if (entry.new_name == new_name) return;  // the same pair again replaces nothing
      tell({.kind = FindingKind::replaced,
            .line = record_line_,
            .name = new_name,
            .old_name = *old_designator,
            .earlier = entry.new_name,
            .earlier_line = entry.extra.line});
    }
    entry.extra.line = record_line_;
    entries_.set_new_name(entry, new_name);
  }
  void pairs_nothing() { tell({.kind = FindingKind::names_nothing, .line = record_line_}); }

  /// Tells what only the end of the file shows, once the parser has finished.
  void tell_the_end() {
    std::vector<Designator> paired;
    std::vector<Designator> unpaired;
    paired.reserve(entries_.size());
    entries_.for_each_entry([&](std::string_view old_name, std::string_view new_name, const RecordLine& given) {
      if (!new_name.empty()) {
        paired.push_back({old_name, new_name, given.line, order_of(new_name)});
      } else {
        unpaired.push_back({old_name, {}, given.line});
      }
    });
    pairs_ = paired.size();
    tell_shared(paired);
    std::sort(unpaired.begin(), unpaired.end(),
              [](const Designator& a, const Designator& b) { return a.line < b.line; });
    for (const Designator& entry : unpaired) {
      tell({.kind = FindingKind::no_new, .line = entry.line, .name = entry.old_name});
    }
    if (records_ == 0) tell({.kind = FindingKind::no_record, .reason = no_record_reason()});
    if (open_line_ != 0) tell({.kind = FindingKind::left_open, .line = open_line_, .name = open_group_});
  }

 private:
  void tell(const Finding& finding) {
    if (stopped_) return;
    ++findings_;
    stopped_ = !sink_.take(finding);
  }

  /// Why a file without records has none, where that can be told.
  [[nodiscard]] NoRecordReason no_record_reason() const {
    if (empty_) return NoRecordReason::empty;
    if (utf32_mark(first_bytes_)) return NoRecordReason::utf32;
    if (lines_ == 1 && saw_cr_) return NoRecordReason::cr_alone;  // no LF at all: one line
    return NoRecordReason::unknown;
  }

  /// An old designator as the end of the check sees it: its new one, and the line of the record
  /// that gave that (or, with no new one, the line of its latest old record).
  struct Designator {
    std::string_view old_name;
    std::string_view new_name;
    std::size_t line;
    std::uint64_t order = 0;  // the new designator's first bytes, to order most of them by
  };

  /// The first eight bytes of `name` as a big-endian number, zero-padded: numbers that differ
  /// order their names as the names themselves do, without a look at the names' bytes.
  static std::uint64_t order_of(std::string_view name) {
    std::uint64_t order = 0;
    for (std::size_t at = 0; at < 8; ++at) {
      order = order << 8 | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0U);
    }
    return order;
  }

  /// One finding for each new designator that two or more old ones hold, on the line of the last
  /// record that gave it, the findings in line order.
  void tell_shared(std::vector<Designator>& paired) {
    std::sort(paired.begin(), paired.end(), [](const Designator& a, const Designator& b) {
      if (a.order != b.order) return a.order < b.order;
      return a.new_name != b.new_name ? a.new_name < b.new_name : a.line < b.line;
    });
    struct Shared {
      std::size_t begin;
      std::size_t end;
    };
    std::vector<Shared> shared;
    for (std::size_t begin = 0; begin < paired.size();) {
      std::size_t end = begin + 1;
      while (end < paired.size() && paired[end].new_name == paired[begin].new_name) ++end;
      if (end - begin > 1) shared.push_back({begin, end});
      begin = end;
    }
    const auto last_line = [&paired](const Shared& group) { return paired[group.end - 1].line; };
    std::sort(shared.begin(), shared.end(),
              [&last_line](const Shared& a, const Shared& b) { return last_line(a) < last_line(b); });
    std::vector<Holder> holders;
    for (const Shared& group : shared) {
      holders.clear();
      for (std::size_t at = group.begin; at < group.end; ++at) holders.push_back({paired[at].old_name, paired[at].line});
      tell({.kind = FindingKind::shared_new, .line = last_line(group), .name = paired[group.begin].new_name, .holders = holders});
    }
  }

  FindingSink& sink_;
  Pairing<Checker> pairing_;
  Entries entries_;
  std::string old_name_;  // the current old designator, once the text it was found in has gone
  // The file as a whole: its first bytes, whether it has any text, and whether a CR was seen.
  std::string first_bytes_;
  bool empty_ = true;
  bool saw_cr_ = false;
  // Where the parser is: the line being classed (the title is line 1), the first line of the
  // latest record, and the title's last bytes so far.
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::string title_tail_;
  std::size_t records_ = 0;
  std::size_t lines_ = 0;
  std::string open_group_;
  std::size_t open_line_ = 0;
  std::size_t pairs_ = 0;
  std::size_t findings_ = 0;
  bool stopped_ = false;
};

}  // namespace

struct RecordCheck::State {
  State(FindingSink& sink, const ParserTuning& tuning) : parser(tuning, sink) {}
  BasicRecordParser<Checker> parser;
};

RecordCheck::RecordCheck(FindingSink& sink, const ParserTuning& tuning)
    : state_(std::make_unique<State>(sink, tuning)) {}
RecordCheck::~RecordCheck() = default;

void RecordCheck::bytes(std::string_view raw) { state_->parser.observer().bytes(raw); }
void RecordCheck::text(std::string_view text) {
  state_->parser.observer().text(text);
  if (!stopped()) state_->parser.parse(text);
}
void RecordCheck::finish() {
  if (stopped()) return;
  state_->parser.finish();
  state_->parser.observer().tell_the_end();
}
bool RecordCheck::stopped() const { return state_->parser.observer().stopped(); }
std::size_t RecordCheck::pairs() const { return state_->parser.observer().pairs(); }
std::size_t RecordCheck::findings() const { return state_->parser.observer().findings(); }

CheckResult check_records(std::FILE* in, bool eof_byte_ends_input, FindingSink& sink) {
  CheckResult result;
  try {
    RecordCheck check(sink);
    result.read = read_text(
        in, eof_byte_ends_input, [&check](std::string_view raw) { check.bytes(raw); },
        [&check](std::string_view text) { check.text(text); },
        [&check](std::string_view text) {
          check.text(text);
          check.finish();
        });
    result.stopped = check.stopped();
    result.pairs = check.pairs();
    result.findings = check.findings();
  } catch (const std::bad_alloc&) {
    result.read = ReadResult::out_of_memory;
  }
  return result;
}

}  // namespace tolvane
