// Which pairs a file's records make: the one statement of the rule, for the run that stores the
// pairs and the check that follows them.
#pragma once

#include <optional>
#include <string_view>

namespace tolvane {

/// Pairs each new designator with the latest old one, or with the empty old designator before
/// any; a new record of backslashes alone, which has no name, pairs nothing. What a pair does to
/// the table (it replaces any earlier pair of its old designator) is the table's.
///
/// `Table` is told what the records make:
///   `Table::Old old_designator(std::string_view name)`: an old record named `name`; what it gives
///     stands for that old designator in the pairs that follow;
///   `Table::Old new_before_old(std::string_view new_name)`: the first new record before any old
///     one; what it gives stands for the empty old designator;
///   `void pair(Table::Old& old_designator, std::string_view new_name)`: a pair made;
///   `void pairs_nothing()`: a new record without a name.
template <class Table>
class Pairing {
 public:
  using Old = typename Table::Old;

  explicit Pairing(Table& table) : table_(table) {}

  /// An old record named `name` (never empty: an old record's line holds more than backslashes).
  void old_record(std::string_view name) { current_ = table_.old_designator(name); }

  /// A new record named `name`: empty for a record of backslashes alone.
  void new_record(std::string_view name) {
    if (name.empty()) {
      table_.pairs_nothing();
      return;
    }
    if (!current_) current_ = table_.new_before_old(name);
    table_.pair(*current_, name);
  }

  /// What stands for the old designator that new ones pair with now, if there is one yet.
  std::optional<Old>& current() { return current_; }

 private:
  Table& table_;
  std::optional<Old> current_;
};

}  // namespace tolvane
