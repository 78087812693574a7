// The map from old reference designators to new ones that one run builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

/// Asks the processor to start loading `address` into cache; a hint that changes nothing. (It is
/// called where the address is used: GCC takes a function that only prefetches for one without
/// effects, and drops calls to it.)
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#endif
}

/// Old designator -> new designator, with unique keys ordered byte-wise as unsigned bytes
/// (a proper prefix sorts first: R10 before R2, U1 before U1A).
///
/// Built for large tables: keys and values live in one byte arena, looked up through an
/// open-addressing hash index; the order is made only when the table is walked. Overhead is
/// a few dozen bytes per entry beyond the designators' own bytes, and replacing a value many
/// times does not grow memory without bound.
class DesignatorMap {
 public:
  /// Stores `new_name` under `old_name`, replacing any value stored there before.
  /// Throws std::bad_alloc or std::length_error when the table cannot grow.
  void store(std::string_view old_name, std::string_view new_name) {
    store(old_name, new_name, hash(old_name));
  }

  /// As store(old_name, new_name), given `key_hash` = hash(old_name).
  void store(std::string_view old_name, std::string_view new_name, std::uint64_t key_hash);

  /// The hash of an old designator, for store() and lookup_address().
  [[nodiscard]] static std::uint64_t hash(std::string_view old_name);

  /// What a store under a key with this hash reads, one step further along the chain of loads
  /// with each `depth`: 0 its index slot, 1 its entry, 2 its key's bytes. A later step can be
  /// told only from the earlier one's memory, so it is worth asking for once that memory has
  /// had time to arrive. nullptr where the chain ends early.
  [[nodiscard]] const void* lookup_address(std::uint64_t key_hash, int depth) const;

  /// The number of distinct old designators stored.
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  /// The new designator stored under `old_name`, if any.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view old_name) const;

  /// Calls `visit(old_name, new_name)` for every entry in ascending key order; stops early and
  /// returns false as soon as `visit` returns false. Throws std::bad_alloc if the order cannot
  /// be allocated.
  template <class Visit>
  bool for_each_in_order(Visit&& visit) const {
    const std::vector<Sorted> order = sorted_entries();
    for (std::size_t at = 0; at < order.size(); ++at) {
      prefetch_ahead(order, at);
      const Entry& entry = entries_[order[at].index];
      if (!visit(key_of(entry), value_of(entry))) return false;
    }
    return true;
  }

 private:
  struct Entry {
    std::uint64_t key_offset;
    std::uint64_t value_offset;
    std::uint32_t key_length;
    std::uint32_t value_length;
  };

  [[nodiscard]] std::string_view key_of(const Entry& entry) const {
    return {bytes_.data() + entry.key_offset, entry.key_length};
  }
  [[nodiscard]] std::string_view value_of(const Entry& entry) const {
    return {bytes_.data() + entry.value_offset, entry.value_length};
  }

  /// A slot of the hash index: the entry's index + 1 (0 for an empty slot), and the high bits of
  /// its key's hash, which settle most mismatches without touching the entry.
  struct Slot {
    std::uint32_t entry;
    std::uint32_t tag;
  };

  /// The slot holding `key`, or the empty slot where it belongs.
  [[nodiscard]] std::size_t slot_for(std::string_view key, std::uint64_t hash) const;
  /// Appends `text` to the arena and returns its offset.
  std::uint64_t append_bytes(std::string_view text);
  void grow_index();
  void compact_arena();
  /// An entry's place in the order: its key's first eight bytes as a big-endian number (which
  /// settles most comparisons without a trip to the arena) and its index.
  struct Sorted {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  [[nodiscard]] std::vector<Sorted> sorted_entries() const;
  /// Sorts [first, last), whose prefixes agree on their first `byte` bytes.
  void sort_by_key(Sorted* first, Sorted* last, int byte) const;
  [[nodiscard]] bool key_less(const Sorted& a, const Sorted& b) const {
    return a.prefix != b.prefix ? a.prefix < b.prefix : key_of(entries_[a.index]) < key_of(entries_[b.index]);
  }

  /// Asks for the entries and bytes that a walk in `order` needs a few steps after `at`. The walk
  /// visits the table in scattered order, and a visitor that writes each row to a file would
  /// otherwise wait for every one of those loads in turn.
  void prefetch_ahead(const std::vector<Sorted>& order, std::size_t at) const {
    constexpr std::size_t kEntriesAhead = 16;
    constexpr std::size_t kBytesAhead = 8;
    if (at + kEntriesAhead < order.size()) prefetch(&entries_[order[at + kEntriesAhead].index]);
    if (at + kBytesAhead < order.size()) {
      const Entry& entry = entries_[order[at + kBytesAhead].index];
      prefetch(bytes_.data() + entry.key_offset);
      prefetch(bytes_.data() + entry.value_offset);
    }
  }

  std::string bytes_;           // every key and live value, plus replaced values not yet reclaimed
  std::size_t dead_bytes_ = 0;  // bytes of replaced values still in the arena
  std::vector<Entry> entries_;  // in order of first storage
  std::vector<Slot> slots_;     // open addressing with linear probing; size is a power of two
};

/// Makes a run of stores into a DesignatorMap in the order given, but a few stores late, warming
/// each one's memory in the meantime: a large table is touched at scattered places, and one store
/// at a time would wait for each of them in turn. The views handed to add() must stay valid until
/// the store is made, at the latest when flush() returns.
class StoreQueue {
 public:
  explicit StoreQueue(DesignatorMap& map) : map_(map) {}

  /// Queues storing `new_name` under `old_name`; may make the oldest queued store.
  void add(std::string_view old_name, std::string_view new_name);

  /// Makes every queued store.
  void flush();

 private:
  struct Pending {
    std::string_view old_name;
    std::string_view new_name;
    std::uint64_t hash;
  };
  static constexpr std::size_t kLength = 16;  // a power of two

  Pending& at(std::size_t position) { return pending_[position % kLength]; }
  void store_oldest();

  DesignatorMap& map_;
  Pending pending_[kLength] = {};
  std::size_t first_ = 0;  // position of the oldest queued store
  std::size_t count_ = 0;
};

}  // namespace tolvane
