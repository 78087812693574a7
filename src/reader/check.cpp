#include "reader/check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "reader/read_loop.h"
#include "reader/record_parser.h"

namespace tolvane {

namespace {

/// Whether two designators are the same: byte by byte, as most are a few bytes long.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

/// What the table holds, or would, for one old designator.
struct Entry {
  std::string old_name;
  std::size_t old_line = 0;  // its latest old record's line; 0 for the empty designator
  bool has_new = false;
  std::string new_name{};
  std::size_t new_line = 0;  // the line of the new record that gave `new_name`
};

/// The entries by old designator, found through one open-addressing array of their indexes and
/// hashes: a lookup reads a slot and an entry, where a node-based map reads a bucket, a node and
/// its neighbours, and a check looks up every old record.
class Entries {
 public:
  /// The index of the entry for `name`, made if there is none.
  std::size_t find_or_add(std::string_view name) { return find_or_add(name, hash_of(name)); }

  /// The same, for a name whose hash_of is `hash`.
  std::size_t find_or_add(std::string_view name, std::uint64_t hash) {
    if (entries_.size() + 1 > slots_.size() / 4 * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.index == kEmpty) {
        entries_.push_back({.old_name = std::string(name)});
        slot = {hash, entries_.size() - 1};
        return slot.index;
      }
      if (slot.hash == hash && same(entries_[slot.index].old_name, name)) return slot.index;
    }
  }

  Entry& operator[](std::size_t index) { return entries_[index]; }
  [[nodiscard]] const std::vector<Entry>& all() const { return entries_; }

  /// Eight bytes at a time, each step and the end mixed by multiplying: designators are short.
  static std::uint64_t hash_of(std::string_view name) {
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ name.size();
    while (!name.empty()) {
      std::uint64_t word = 0;
      const std::size_t size = std::min(name.size(), sizeof word);
      std::memcpy(&word, name.data(), size);
      hash = (hash ^ word) * 0xbf58476d1ce4e5b9ULL;
      hash ^= hash >> 31;
      name.remove_prefix(size);
    }
    hash *= 0x94d049bb133111ebULL;
    return hash ^ hash >> 29;
  }

  /// Asks for the slot where a name with this hash is looked for first.
  void fetch_slot(std::uint64_t hash) const {
    if (!slots_.empty()) prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  /// Asks for the entry that slot holds, if it holds one: both cache lines it may span.
  void fetch_entry(std::uint64_t hash) const {
    if (slots_.empty()) return;
    const Slot& slot = slots_[hash & (slots_.size() - 1)];
    if (slot.index == kEmpty) return;
    const Entry* entry = &entries_[slot.index];
    prefetch(entry);
    prefetch(reinterpret_cast<const char*>(entry + 1) - 1);  // NOLINT: its last byte
  }

 private:
  /// A hint that changes nothing.
  static void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#endif
  }

  static constexpr std::size_t kEmpty = ~std::size_t{0};
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t index = kEmpty;
  };

  void grow() {
    std::vector<Slot> bigger(std::max<std::size_t>(64, slots_.size() * 2));
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.index == kEmpty) continue;
      std::size_t at = slot.hash & mask;
      while (bigger[at].index != kEmpty) at = (at + 1) & mask;
      bigger[at] = slot;
    }
    slots_.swap(bigger);
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

/// Follows the parser's records as a run pairs them, and tells what it finds on the spot; what
/// only the end of the file tells is left to the check's end.
class Checker final : public RecordObserver {
 public:
  explicit Checker(FindingSink& sink) : sink_(sink) {}

  void title_ended(bool ends_in_backslash) override {
    if (ends_in_backslash) tell({.kind = FindingKind::title_ends_in_backslash, .line = 1});
  }

  void take(std::span<const RecordEvent> events) override {
    // Each old record is looked up: its slot is asked for first, then its entry, so that a batch
    // waits for memory about once rather than once a record.
    std::uint64_t hashes[kMostAhead];
    const std::size_t ahead = std::min(events.size(), kMostAhead);
    for (std::size_t at = 0; at < ahead; ++at) {
      if (events[at].kind != RecordEvent::Kind::old_record) continue;
      hashes[at] = Entries::hash_of(events[at].text);
      entries_.fetch_slot(hashes[at]);
    }
    for (std::size_t at = 0; at < ahead; ++at) {
      if (events[at].kind == RecordEvent::Kind::old_record) entries_.fetch_entry(hashes[at]);
    }
    for (std::size_t at = 0; at < events.size(); ++at) {
      const RecordEvent& event = events[at];
      switch (event.kind) {
        case RecordEvent::Kind::old_record:
          ++records_;
          current_ =
              at < ahead ? entries_.find_or_add(event.text, hashes[at]) : entries_.find_or_add(event.text);
          entries_[current_].old_line = event.line;
          break;
        case RecordEvent::Kind::new_record:
          ++records_;
          new_record(event.text, event.line);
          break;
        case RecordEvent::Kind::blank_ended_line:
          blank_ended_line(event.text, event.line);
          break;
      }
    }
  }

  void ended(std::size_t lines, std::string_view open_group, std::size_t open_line) override {
    lines_ = lines;
    open_group_.assign(open_group);
    open_line_ = open_line;
  }

  /// Tells what only the end of the file shows; `reason` is why a file without records has none.
  void tell_the_end(NoRecordReason reason) {
    std::vector<const Entry*> paired;
    std::vector<const Entry*> unpaired;
    for (const Entry& entry : entries_.all()) {
      if (entry.has_new) {
        paired.push_back(&entry);
      } else {
        unpaired.push_back(&entry);
      }
    }
    pairs_ = paired.size();
    tell_shared(paired);
    std::sort(unpaired.begin(), unpaired.end(),
              [](const Entry* a, const Entry* b) { return a->old_line < b->old_line; });
    for (const Entry* entry : unpaired) {
      tell({.kind = FindingKind::no_new, .line = entry->old_line, .name = entry->old_name});
    }
    if (records_ == 0) tell({.kind = FindingKind::no_record, .reason = reason});
    if (open_line_ != 0) tell({.kind = FindingKind::left_open, .line = open_line_, .name = open_group_});
  }

  [[nodiscard]] std::size_t lines() const { return lines_; }
  [[nodiscard]] std::size_t pairs() const { return pairs_; }
  [[nodiscard]] std::size_t findings() const { return findings_; }
  [[nodiscard]] bool stopped() const { return stopped_; }

 private:
  // Closing backslashes that blanks follow: the line is plain, not the closing line it looks like.
  void blank_ended_line(std::string_view line, std::size_t number) {
    const std::size_t last = line.find_last_not_of(" \t");
    if (last == std::string_view::npos || last < 1) return;
    if (line[last] == '\\' && line[last - 1] == '\\') {
      tell({.kind = FindingKind::blanks_after_backslashes, .line = number});
    }
  }

  void new_record(std::string_view name, std::size_t line) {
    if (name.empty()) {
      tell({.kind = FindingKind::names_nothing, .line = line});
      return;
    }
    if (current_ == kNone) {
      tell({.kind = FindingKind::new_before_old, .line = line, .name = name});
      current_ = entries_.find_or_add({});
    }
    Entry& entry = entries_[current_];
    if (entry.has_new) {
      if (same(entry.new_name, name)) return;  // the same pair again replaces nothing
      tell({.kind = FindingKind::replaced,
            .line = line,
            .name = name,
            .old_name = entry.old_name,
            .earlier = entry.new_name,
            .earlier_line = entry.new_line});
    }
    entry.has_new = true;
    entry.new_name.assign(name);
    entry.new_line = line;
  }

  void tell(const Finding& finding) {
    if (stopped_) return;
    ++findings_;
    stopped_ = !sink_.take(finding);
  }

  /// One finding for each new designator that two or more old ones hold, on the line of the last
  /// record that gave it, the findings in line order.
  void tell_shared(std::vector<const Entry*>& paired) {
    std::sort(paired.begin(), paired.end(), [](const Entry* a, const Entry* b) {
      return a->new_name != b->new_name ? a->new_name < b->new_name : a->new_line < b->new_line;
    });
    struct Shared {
      std::size_t begin;
      std::size_t end;
    };
    std::vector<Shared> shared;
    for (std::size_t begin = 0; begin < paired.size();) {
      std::size_t end = begin + 1;
      while (end < paired.size() && paired[end]->new_name == paired[begin]->new_name) ++end;
      if (end - begin > 1) shared.push_back({begin, end});
      begin = end;
    }
    const auto last_line = [&paired](const Shared& group) { return paired[group.end - 1]->new_line; };
    std::sort(shared.begin(), shared.end(),
              [&last_line](const Shared& a, const Shared& b) { return last_line(a) < last_line(b); });
    std::vector<Holder> holders;
    for (const Shared& group : shared) {
      holders.clear();
      for (std::size_t at = group.begin; at < group.end; ++at)
        holders.push_back({paired[at]->old_name, paired[at]->new_line});
      tell({.kind = FindingKind::shared_new,
            .line = last_line(group),
            .name = paired[group.begin]->new_name,
            .holders = holders});
    }
  }

  static constexpr std::size_t kNone = ~std::size_t{0};
  static constexpr std::size_t kMostAhead = 64;  // events looked up ahead in a batch (parsers send 32)

  FindingSink& sink_;
  Entries entries_;
  std::size_t current_ = kNone;  // the current old designator's entry
  std::size_t records_ = 0;
  std::size_t lines_ = 0;
  std::string open_group_;
  std::size_t open_line_ = 0;
  std::size_t pairs_ = 0;
  std::size_t findings_ = 0;
  bool stopped_ = false;
};

/// Whether `first` (a file's first bytes) begins with a UTF-32 byte order mark, either order.
bool utf32_mark(std::string_view first) {
  return first.substr(0, 4) == std::string_view("\xff\xfe\0\0", 4) ||
         first.substr(0, 4) == std::string_view("\0\0\xfe\xff", 4);
}

}  // namespace

CheckResult check_records(std::FILE* in, bool eof_byte_ends_input, FindingSink& sink) {
  CheckResult result;
  try {
    bool first_bytes = true;
    bool utf32 = false;
    bool empty = true;  // no text at all
    bool saw_cr = false;
    Checker checker(sink);
    WatchedRecordParser parser(checker);
    const auto take = [&](std::string_view text) {
      empty = empty && text.empty();
      if (!saw_cr) saw_cr = text.find('\r') != std::string_view::npos;
      if (!checker.stopped()) parser.parse(text);
    };
    result.read = read_text(
        in, eof_byte_ends_input,
        [&first_bytes, &utf32](std::string_view raw) {
          if (first_bytes) utf32 = utf32_mark(raw);
          first_bytes = false;
        },
        take,
        [&](std::string_view text) {
          take(text);
          parser.finish();
        });
    if (result.read == ReadResult::ok && !checker.stopped()) {
      NoRecordReason reason = NoRecordReason::unknown;
      if (empty) {
        reason = NoRecordReason::empty;
      } else if (utf32) {
        reason = NoRecordReason::utf32;
      } else if (checker.lines() == 1 && saw_cr) {
        reason = NoRecordReason::cr_alone;  // no LF at all: one line
      }
      checker.tell_the_end(reason);
    }
    result.stopped = checker.stopped();
    result.pairs = checker.pairs();
    result.findings = checker.findings();
  } catch (const std::bad_alloc&) {
    result.read = ReadResult::out_of_memory;
  }
  return result;
}

}  // namespace tolvane
