// The map from old reference designators to new ones that one run builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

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
  void store(std::string_view old_name, std::string_view new_name);

  /// The number of distinct old designators stored.
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  /// The new designator stored under `old_name`, if any.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view old_name) const;

  /// Calls `visit(old_name, new_name)` for every entry in ascending key order; stops early and
  /// returns false as soon as `visit` returns false. Throws std::bad_alloc if the order cannot
  /// be allocated.
  template <class Visit>
  bool for_each_in_order(Visit&& visit) const {
    for (const std::uint32_t index : sorted_indices()) {
      const Entry& entry = entries_[index];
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

  /// The slot holding `key`, or the empty slot where it belongs.
  [[nodiscard]] std::size_t slot_for(std::string_view key, std::size_t hash) const;
  /// Appends `text` to the arena and returns its offset.
  std::uint64_t append_bytes(std::string_view text);
  void grow_index();
  void compact_arena();
  [[nodiscard]] std::vector<std::uint32_t> sorted_indices() const;

  std::string bytes_;                // every key and live value, plus replaced values not yet reclaimed
  std::size_t dead_bytes_ = 0;       // bytes of replaced values still in the arena
  std::vector<Entry> entries_;       // in order of first storage
  std::vector<std::uint32_t> slots_; // entry index + 1, or 0 for an empty slot; size is a power of two
};

}  // namespace tolvane
