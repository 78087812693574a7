#include "table/designator_map.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tolvane {

namespace {

constexpr std::size_t kFirstIndexSize = 64;
constexpr std::size_t kMinDeadBytesToCompact = 64 * 1024;

std::size_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::uint32_t checked_length(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("designator too long");
  }
  return static_cast<std::uint32_t>(text.size());
}

}  // namespace

std::size_t DesignatorMap::slot_for(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0 || key_of(entries_[held - 1]) == key) return slot;
  }
}

std::uint64_t DesignatorMap::append_bytes(std::string_view text) {
  const std::uint64_t offset = bytes_.size();
  bytes_.append(text);
  return offset;
}

void DesignatorMap::store(std::string_view old_name, std::string_view new_name) {
  const std::uint32_t new_length = checked_length(new_name);
  // Keep the index at most half full, so probe runs stay short.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow_index();

  const std::size_t slot = slot_for(old_name, hash_of(old_name));
  if (slots_[slot] == 0) {
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("too many designators");
    }
    const std::uint32_t key_length = checked_length(old_name);
    Entry entry{};
    entry.key_offset = append_bytes(old_name);
    entry.key_length = key_length;
    entry.value_offset = append_bytes(new_name);
    entry.value_length = new_length;
    entries_.push_back(entry);
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    return;
  }

  Entry& entry = entries_[slots_[slot] - 1];
  if (new_length <= entry.value_length) {
    // Reuse the old value's bytes; any tail it leaves is dead.
    std::memcpy(bytes_.data() + entry.value_offset, new_name.data(), new_length);
    dead_bytes_ += entry.value_length - new_length;
  } else {
    entry.value_offset = append_bytes(new_name);
    dead_bytes_ += entry.value_length;
  }
  entry.value_length = new_length;
  if (dead_bytes_ > kMinDeadBytesToCompact && dead_bytes_ > bytes_.size() / 2) compact_arena();
}

std::optional<std::string_view> DesignatorMap::find(std::string_view old_name) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t held = slots_[slot_for(old_name, hash_of(old_name))];
  if (held == 0) return std::nullopt;
  return value_of(entries_[held - 1]);
}

void DesignatorMap::grow_index() {
  std::vector<std::uint32_t> bigger(std::max(kFirstIndexSize, slots_.size() * 2), 0);
  slots_.swap(bigger);
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    slots_[slot_for(key_of(entries_[index]), hash_of(key_of(entries_[index])))] =
        static_cast<std::uint32_t>(index + 1);
  }
}

void DesignatorMap::compact_arena() {
  std::string live;
  live.reserve(bytes_.size() - dead_bytes_);
  for (Entry& entry : entries_) {
    const std::uint64_t key_offset = live.size();
    live.append(key_of(entry));
    const std::uint64_t value_offset = live.size();
    live.append(value_of(entry));
    entry.key_offset = key_offset;
    entry.value_offset = value_offset;
  }
  bytes_.swap(live);
  dead_bytes_ = 0;
}

std::vector<std::uint32_t> DesignatorMap::sorted_indices() const {
  std::vector<std::uint32_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  // std::string_view compares through char_traits<char>, which orders bytes as unsigned char,
  // and puts a proper prefix first.
  std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    return key_of(entries_[a]) < key_of(entries_[b]);
  });
  return order;
}

}  // namespace tolvane
