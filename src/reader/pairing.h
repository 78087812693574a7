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
///   `bool stands_for_one(const Table::Old& old)`: whether `old` stands for an old designator;
///     `Table::Old{}` stands for the one that new records pair with before any old record, where
///     the table says so, and otherwise for none yet;
///   `Table::Old new_before_old(std::string_view new_name)`: the first new record before any old
///     one, where Old{} stands for none; what it gives stands for the empty old designator;
///   `void pair(const Table::Old& old_designator, std::string_view new_name)`: a pair made;
///   `void pairs_nothing()`: a new record without a name.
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
    if (!table.stands_for_one(current_)) current_ = table.new_before_old(name);
    table.pair(current_, name);
  }

  /// What stands for the old designator that new ones pair with now.
  Old& current() { return current_; }

 private:
  Old current_{};
};

}  // namespace tolvane
