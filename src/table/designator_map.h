// The map from old reference designators to new ones that one run builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

/// Old designator -> new designator, with unique keys ordered byte-wise as unsigned bytes
/// (a proper prefix sorts first: R10 before R2, U1 before U1A).
///
/// Built for many stores and for large tables: one open-addressing array of slots, each holding
/// its old and its new designator in place when they are eight bytes or shorter, as most are, so
/// that a store reads and writes a single slot. Longer designators live in a byte arena that the
/// slot points into. The order is made only when the table is walked. Replacing a value many
/// times does not grow memory without bound.
class DesignatorMap {
 public:
  /// Stores `new_name` under `old_name`, replacing any value stored there before.
  /// Throws std::bad_alloc or std::length_error when the table cannot grow.
  void store(std::string_view old_name, std::string_view new_name);

  /// An old designator and its new one, as views that store_batch reads before it returns.
  struct Pair {
    std::string_view old_name;
    std::string_view new_name;
  };

  /// Stores each pair in turn, as store() would. A large table's slots lie far apart in memory;
  /// a batch asks for all of its slots before it needs the first, rather than waiting for each.
  void store_batch(std::span<const Pair> pairs);

  /// The number of distinct old designators stored.
  [[nodiscard]] std::size_t size() const { return size_; }

  /// The new designator stored under `old_name`, if any.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view old_name) const;

  /// Calls `visit(old_name, new_name)` for every entry in ascending key order; stops early and
  /// returns false as soon as `visit` returns false. Throws std::bad_alloc if the order cannot
  /// be allocated.
  template <class Visit>
  bool for_each_in_order(Visit&& visit) const {
    const std::vector<Sorted> order = sorted_slots();
    for (std::size_t at = 0; at < order.size(); ++at) {
      prefetch_ahead(order, at);
      const Slot& slot = slots_[order[at].index];
      if (!visit(key_of(slot), value_of(slot))) return false;
    }
    return true;
  }

 private:
  /// The longest designator a slot holds in place.
  static constexpr std::size_t kInPlace = 8;

  /// A designator of up to kInPlace bytes is held in a word whose bytes in memory are the
  /// designator's, zero-padded; a longer one as its offset in the arena.
  struct Slot {
    std::uint64_t key;
    std::uint64_t value;
    std::uint32_t key_length;  // the key's length + 1; 0 marks an empty slot
    std::uint32_t value_length;
  };

  static bool has_long_key(const Slot& slot) { return slot.key_length > kInPlace + 1; }
  [[nodiscard]] std::string_view key_of(const Slot& slot) const {
    return view(slot.key, slot.key_length - 1);
  }
  [[nodiscard]] std::string_view value_of(const Slot& slot) const {
    return view(slot.value, slot.value_length);
  }
  /// The designator held in `word` (in place, or as an arena offset) of `length` bytes.
  [[nodiscard]] std::string_view view(const std::uint64_t& word, std::size_t length) const {
    if (length <= kInPlace) return {reinterpret_cast<const char*>(&word), length};  // NOLINT: its bytes
    return {bytes_.data() + word, length};
  }

  /// store() for a key and value of up to kInPlace bytes, the key given as its word; probes from
  /// slot `at`. The index must have room for one more key.
  void store_short(std::uint64_t key, std::size_t key_size, std::size_t at, std::string_view new_name);
  /// store() for designators of any length.
  void store_any(std::string_view old_name, std::string_view new_name);
  /// The slot where probing for a key with this hash starts: the hash's top bits.
  [[nodiscard]] std::size_t home(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash >> shift_);
  }
  /// The slot holding `key`, or the empty slot where it belongs.
  [[nodiscard]] std::size_t slot_for(std::string_view key) const;
  /// Sets the slot's value, in place or in the arena; strong guarantee if the arena cannot grow.
  void set_value(Slot& slot, std::string_view value);
  /// Appends `text` to the arena and returns its offset.
  std::uint64_t append_bytes(std::string_view text);
  void grow();
  /// Compacts the arena once replaced values fill most of it.
  void compact_if_worth_it();
  void compact_arena();

  /// A slot's place in the order: its key's first eight bytes as a big-endian number (which
  /// settles most comparisons without a look at the key) and its index.
  struct Sorted {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  [[nodiscard]] std::vector<Sorted> sorted_slots() const;
  [[nodiscard]] bool key_less(const Sorted& a, const Sorted& b) const {
    return a.prefix != b.prefix ? a.prefix < b.prefix : key_of(slots_[a.index]) < key_of(slots_[b.index]);
  }

  /// Asks for the slots and arena bytes that a walk in `order` needs a few steps after `at`: the
  /// walk visits the slots in scattered order, and a visitor that writes each row to a file would
  /// otherwise wait for every one of those loads in turn.
  void prefetch_ahead(const std::vector<Sorted>& order, std::size_t at) const;

  std::vector<Slot> slots_;     // linear probing; the size is zero or a power of two
  std::size_t size_ = 0;        // slots in use
  int shift_ = 0;               // a hash's top bits, 64 - shift_ of them, place its key's slot
  std::size_t grow_at_ = 0;     // the size that makes the slots grow: three quarters of them, so
                                // that runs of full slots stay short
  std::string bytes_;           // long keys and values, plus replaced values not yet reclaimed
  std::size_t dead_bytes_ = 0;  // bytes of replaced values still in the arena
};

}  // namespace tolvane
