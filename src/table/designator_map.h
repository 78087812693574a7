// The map from old reference designators to new ones that one run builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

/// What a run's table keeps with each entry beside its new designator: nothing.
struct NoExtra {};

/// What a check keeps with each entry: the lines of the latest record that gave its old designator
/// and of the record that gave its new one (0: none yet).
struct RecordLines {
  std::size_t old_line = 0;
  std::size_t new_line = 0;
};

/// Old designator -> new designator, with unique keys ordered byte-wise as unsigned bytes
/// (a proper prefix sorts first: R10 before R2, U1 before U1A). Storing under a key that is
/// there replaces its value, and replacing values many times does not grow memory without
/// bound. Built for many stores and large tables; the order is made only when the table is
/// walked. Each entry may keep an `Extra` beside its value (a run's keeps none: NoExtra).
template <class Extra>
class BasicDesignatorMap {
 public:
  BasicDesignatorMap();
  ~BasicDesignatorMap();
  BasicDesignatorMap(const BasicDesignatorMap&) = delete;
  BasicDesignatorMap& operator=(const BasicDesignatorMap&) = delete;

  /// An old designator and its new one, as views that the map reads before the store returns.
  struct Pair {
    std::string_view old_name;
    std::string_view new_name;
  };

  /// Stores `new_name` under `old_name`, replacing any value stored there before.
  /// Throws std::bad_alloc or std::length_error when the table cannot grow.
  void store(std::string_view old_name, std::string_view new_name);

  /// Stores each pair in turn, as store() would, but faster in a large table: a batch asks for
  /// all of its slots before it needs the first, rather than waiting for each.
  void store_batch(std::span<const Pair> pairs);

  /// The number of distinct old designators stored.
  [[nodiscard]] std::size_t size() const { return size_; }

  /// The new designator stored under `old_name`, if any.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view old_name) const;

  /// Calls `visit(old_name, new_name)` for every entry in ascending key order; stops early and
  /// returns false as soon as `visit` returns false. Throws std::bad_alloc if the order cannot
  /// be allocated.
  bool for_each_in_order(const std::function<bool(std::string_view, std::string_view)>& visit) const;

  /// An entry as `entry` finds it: its new designator (empty where none was stored) and what is
  /// kept beside it, both valid until the map next changes.
  struct Entry {
    std::string_view new_name;
    Extra& extra;
    std::size_t slot = 0;  // where it is held
  };

  /// The entry of `old_name`, made with an empty new designator and a value-initialized Extra
  /// where there is none. Throws std::bad_alloc or std::length_error when the table cannot grow.
  Entry entry(std::string_view old_name);

  /// Stores `new_name` in `entry`, which `entry()` gave since the map last changed.
  void set_new_name(const Entry& entry, std::string_view new_name);

  /// Calls `visit(old_name, new_name, extra)` for every entry, in no particular order.
  void for_each_entry(
      const std::function<void(std::string_view, std::string_view, const Extra&)>& visit) const;

 private:
  // An old designator and its new one, each held in place when it is eight bytes or shorter, as
  // most are, so that a store reads and writes a single slot; longer ones live in the arena.
  struct Slot {
    std::uint64_t key;         // up to eight bytes in place, zero-padded; or an arena offset
    std::uint64_t value;       // likewise
    std::uint32_t key_length;  // the key's length + 1; 0 marks an empty slot
    std::uint32_t value_length;
    [[no_unique_address]] Extra extra;
  };

  void store_short(std::uint64_t key, std::size_t key_size, std::size_t at, std::string_view new_name);
  void store_any(std::string_view old_name, std::string_view new_name);
  template <class Matches>
  [[nodiscard]] std::size_t probe(std::size_t at, Matches matches) const;
  [[nodiscard]] std::size_t slot_for(std::string_view key) const;
  [[nodiscard]] std::size_t home(std::uint64_t hash) const;
  [[nodiscard]] std::string_view view(const std::uint64_t& word, std::size_t length) const;
  [[nodiscard]] std::string_view key_of(const Slot& slot) const;
  [[nodiscard]] std::string_view value_of(const Slot& slot) const;
  void set_value(Slot& slot, std::string_view value);
  std::uint64_t append_bytes(std::string_view text);
  void grow();
  void compact_if_worth_it();
  void compact_arena();

  std::vector<Slot> slots_;     // linear probing; the size is zero or a power of two
  std::size_t size_ = 0;        // slots in use
  int shift_ = 0;               // a hash's top bits, 64 - shift_ of them, place its key's slot
  std::size_t grow_at_ = 0;     // the size that makes the slots grow: three quarters of them, so
                                // that runs of full slots stay short
  std::string bytes_;           // long keys and values, plus replaced values not yet reclaimed
  std::size_t dead_bytes_ = 0;  // bytes of replaced values still in the arena
};

extern template class BasicDesignatorMap<NoExtra>;
extern template class BasicDesignatorMap<RecordLines>;

/// The run's table.
using DesignatorMap = BasicDesignatorMap<NoExtra>;

}  // namespace tolvane
