// The record reader's parser: turns the text of a record file, in pieces, into pairs.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "table/designator_map.h"

namespace tolvane {

struct ParserTuning;  // what tests tune: reader/parser_tuning.h

/// What a watched parser found on one line: a record closed (its line is its first line, where its
/// designator stands), or a plain line that ends in blanks. `text` is the record's designator
/// (empty for a new record of backslashes alone) or the line.
struct RecordEvent {
  enum class Kind : unsigned char { old_record, new_record, blank_ended_line };
  Kind kind;
  std::string_view text;
  std::size_t line;
};

/// What a parser that is watched tells as it goes, for a check of the file, with the numbers of
/// the lines (the title is line 1). Views are valid during the call.
class RecordObserver {
 public:
  /// The title has ended; `ends_in_backslash` if its last byte (before a CR LF) is a backslash.
  virtual void title_ended(bool ends_in_backslash) = 0;
  /// The next events, in line order, a batch at a time: an observer that looks each record up
  /// can ask for what it will need before it needs the first.
  virtual void take(std::span<const RecordEvent> events) = 0;
  /// The text has ended after `lines` lines; `open_group` names a group still open, and
  /// `open_line` is its line (0: none open).
  virtual void ended(std::size_t lines, std::string_view open_group, std::size_t open_line) = 0;

 protected:
  RecordObserver() = default;
  ~RecordObserver() = default;
  RecordObserver(const RecordObserver&) = default;
  RecordObserver& operator=(const RecordObserver&) = default;
};

/// Turns the text of a record file, fed in pieces cut anywhere, into pairs in a DesignatorMap.
/// (FileText makes the text of the file's bytes.)
///
/// Lines end at LF; a CR right before an LF is not part of its line, any other CR is. The first
/// line is skipped. Each later line of three or more bytes is classed by its last three: two
/// trailing backslashes close a group naming an old designator, three or more close one naming a
/// new designator, anything else (a plain line) opens or extends a group. A group is named by the
/// first token of the line that opened it. Lines shorter than three bytes are ignored. Memory
/// stays bounded by the designators held, however long a line is.
///
/// A parser that is `kWatched` stores no pairs: it tells a RecordObserver what it finds instead.
/// The parser that is not pays nothing for that.
template <bool kWatched>
class BasicRecordParser {
 public:
  /// A parser that stores the pairs it finds in `map` (RecordParser).
  explicit BasicRecordParser(DesignatorMap& map);
  /// The same, with the settings a test chose.
  BasicRecordParser(DesignatorMap& map, const ParserTuning& tuning);
  /// A parser that tells `observer` what it finds (WatchedRecordParser).
  explicit BasicRecordParser(RecordObserver& observer);

  /// Takes the next piece of text. It need stay valid only until parse returns: a name the parser
  /// still holds then is copied before it returns. Throws std::bad_alloc or std::length_error when
  /// the table cannot grow.
  void parse(std::string_view text);

  /// Marks the end of the text: a last line without a line end is taken as it stands.
  void finish();

 private:
  /// A designator the parser holds on to: a view into the text being parsed, so that most
  /// records cost no copy, copied into storage of its own before that text goes away.
  class HeldName {
   public:
    void set(std::string_view name);
    [[nodiscard]] std::string_view get() const;
    /// Makes the name independent of the text it was found in.
    void keep();

   private:
    std::string_view view_;
    std::string own_;
  };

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
  /// Makes the stores queued so far; tells the events, if watched.
  void store_pending();
  /// Queues an event for the observer.
  void tell(RecordEvent::Kind kind, std::string_view text, std::size_t line);
  /// Makes the queued stores and copies the names held, before the text they lie in goes away.
  void copy_held_names();
  /// Adds `text` to the line whose end has not arrived yet, shrinking it as it grows.
  void hold_unfinished(std::string_view text);
  /// Drops what cannot matter from the middle of the unfinished line.
  void shrink_unfinished();
  /// Tells the observer whether the title ends in a backslash; `by_line_end` where an LF ended it.
  void end_title(bool by_line_end);

  DesignatorMap* map_ = nullptr;        // where pairs are stored, unless watched
  RecordObserver* observer_ = nullptr;  // who is told, if watched
  // Stores are queued and made a batch at a time, so that the map can fetch a batch's slots
  // together; the names are views, valid until copy_held_names.
  static constexpr std::size_t kBatch = 32;
  DesignatorMap::Pair pending_[kBatch] = {};
  std::size_t pending_count_ = 0;
  std::size_t first_shrink_;
  bool vector_scan_;
  bool in_first_line_ = true;
  std::string unfinished_;  // the line read so far whose end has not arrived yet
  std::size_t shrink_at_;   // size of unfinished_ at which it is next shrunk
  bool group_open_ = false;
  HeldName group_name_;  // first token of the open group's opening line
  HeldName old_name_;    // the current old designator; empty before the first one (unwatched)
  // Kept only when watched: the events not yet told (views, valid until copy_held_names), the
  // number of the line being classed, the line of the open group's first line, and the title's
  // last bytes so far.
  RecordEvent events_[kBatch] = {};
  std::size_t event_count_ = 0;
  std::size_t line_ = 1;
  std::size_t group_line_ = 0;
  std::string title_tail_;
};

using RecordParser = BasicRecordParser<false>;
using WatchedRecordParser = BasicRecordParser<true>;
extern template class BasicRecordParser<false>;
extern template class BasicRecordParser<true>;

}  // namespace tolvane
