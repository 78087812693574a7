// Which pairs a file's records make: the one statement of the rule, for the run that stores the
// pairs and the check that follows them.
#pragma once

#include <string_view>

namespace tolvane {

/// Pairs each new designator with the latest old one, or with the empty old designator before
/// any; a new record of backslashes alone, which has no name, pairs nothing. What a pair does to
/// the table (it replaces any earlier pair of its old designator) is the table's.
///
/// The table, handed to each call (so that a table that holds its pairing reaches it without a
/// pointer), is told what the records make:
///   `Table::Old old_designator(std::string_view name)`: an old record named `name`; what it gives
///     stands for that old designator in the pairs that follow;
///   `void pair(const Table::Old& old_designator, std::string_view new_name)`: a pair made;
///   `void pairs_nothing()`: a new record without a name.
/// `Table::kEmptyOldFirst` says what `Table::Old{}` stands for: where true, the empty old
/// designator, which new records before any old one pair with (a run's table); where false, none,
/// and the first new record before any old one is told as `Table::Old new_before_old(std::string_view
/// new_name)`, which gives what stands for the empty old designator (a check's).
template <class Table>
class Pairing {
 public:
  using Old = typename Table::Old;

  /// An old record named `name` (never empty: an old record's line holds more than backslashes).
  void old_record(Table& table, std::string_view name) { current_ = table.old_designator(name); }

  /// A new record named `name`: empty for a record of backslashes alone.
  void new_record(Table& table, std::string_view name) {
    if (name.empty()) {
      table.pairs_nothing();
      return;
    }
    if constexpr (!Table::kEmptyOldFirst) {
      if (current_ == Old{}) current_ = table.new_before_old(name);
    }
    table.pair(current_, name);
  }

  /// What stands for the old designator that new ones pair with now.
  Old& current() { return current_; }

 private:
  Old current_{};
};

}  // namespace tolvane
