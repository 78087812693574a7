// The run's observer of the parser: stores the pairs a file's records make in the table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reader/held_name.h"
#include "reader/pairing.h"
#include "reader/record_parser.h"
#include "table/designator_map.h"

namespace tolvane {

/// Stores the pairs the records make in a DesignatorMap, a batch at a time, so that the map can
/// fetch a batch's slots together. Names stay views into the parser's text until it goes away.
class PairStore {
 public:
  using Old = std::string_view;  // the old designator itself
  static constexpr bool kEmptyOldFirst = true;

  explicit PairStore(DesignatorMap& map) : map_(map) {}

  // What the parser tells. Only records matter here: the rest costs nothing.
  void title_part(std::string_view /*part*/) {}
  void title_ended(bool /*by_line_end*/) {}
  void line_ended() {}
  void record_begins() {}
  void plain_line(std::string_view /*line*/, std::string_view /*record*/) {}
  void old_record(std::string_view name) { pairing_.old_record(*this, name); }
  void new_record(std::string_view name) { pairing_.new_record(*this, name); }
  void ended(std::optional<std::string_view> /*open_group*/) {}
  /// Makes the stores queued so far, and copies the current old designator out of the text.
  void text_leaving() {
    store_pending();
    keep(pairing_.current(), old_name_);
  }

  // What the pairing tells.
  Old old_designator(std::string_view name) { return name; }
  void pair(const Old& old_designator, std::string_view new_name) {
    pending_[pending_count_++] = {old_designator, new_name};
    if (pending_count_ == kBatch) store_pending();
  }
  void pairs_nothing() {}

 private:
  void store_pending() {
    map_.store_batch({pending_, pending_count_});
    pending_count_ = 0;
  }

  static constexpr std::size_t kBatch = 32;
  DesignatorMap& map_;
  Pairing<PairStore> pairing_;
  DesignatorMap::Pair pending_[kBatch] = {};  // views, valid until text_leaving
  std::size_t pending_count_ = 0;
  std::string old_name_;  // the current old designator, once the text it was found in has gone
};

/// The run's parser.
using RecordParser = BasicRecordParser<PairStore>;

}  // namespace tolvane
