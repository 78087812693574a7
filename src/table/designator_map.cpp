#include "table/designator_map.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tolvane {

namespace {

constexpr std::size_t kFirstIndexSize = 64;
constexpr std::size_t kMinDeadBytesToCompact = std::size_t{64} * 1024;

// Designators are short, and the reader hashes one per record: a word-at-a-time multiply-xor
// hash with a full final mix costs a few instructions where a general byte hash costs dozens.
std::uint64_t mix(std::uint64_t value) {
  value ^= value >> 31;
  value *= 0x7fb5d329728ea185ULL;
  value ^= value >> 27;
  value *= 0x81dadef4bc2dd44dULL;
  return value ^ (value >> 33);
}

std::uint64_t load(const char* at, std::size_t size) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, size);
  return word;
}

// Up to eight bytes as one word, in at most two loads that may overlap and without a loop or a
// call. Every byte lands in the word, so two runs of the same length are equal exactly when
// their words are.
std::uint64_t short_word(const char* at, std::size_t size) {
  if (size >= 4) return load(at, 4) | load(at + size - 4, 4) << 32;
  if (size == 0) return 0;
  return std::uint64_t{static_cast<unsigned char>(at[0])} |
         std::uint64_t{static_cast<unsigned char>(at[size / 2])} << 8 |
         std::uint64_t{static_cast<unsigned char>(at[size - 1])} << 16;
}

std::uint64_t hash_of(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ left;
  for (; left > 8; at += 8, left -= 8) hash = mix(hash ^ load(at, 8));
  return mix(hash ^ short_word(at, left));
}

// Copies `from` to `to`; short designators in a few fixed-size moves rather than a call.
void copy_bytes(char* to, std::string_view from) {
  const std::size_t size = from.size();
  if (size > 8) {
    std::memcpy(to, from.data(), size);
  } else if (size >= 4) {
    std::memcpy(to, from.data(), 4);
    std::memcpy(to + size - 4, from.data() + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// Most designators are short; memcmp on a few bytes of varying length spends its time on
// mispredicted branches.
bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= 8) return short_word(a.data(), a.size()) == short_word(b.data(), b.size());
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

std::uint32_t checked_length(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("designator too long");
  }
  return static_cast<std::uint32_t>(text.size());
}

// The key's first eight bytes as a big-endian number, zero-padded: numbers that differ order
// their keys as the keys themselves do (a short key's padding sorts it before its extensions).
std::uint64_t prefix_of(std::string_view key) {
  std::uint64_t prefix = 0;
  for (std::size_t at = 0; at < 8; ++at) {
    prefix <<= 8;
    if (at < key.size()) prefix |= static_cast<unsigned char>(key[at]);
  }
  return prefix;
}

}  // namespace

std::size_t DesignatorMap::slot_for(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = tag_of(hash);
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const Slot& held = slots_[slot];
    if (held.entry == 0) return slot;
    if (held.tag == tag && same_bytes(key_of(entries_[held.entry - 1]), key)) return slot;
  }
}

std::uint64_t DesignatorMap::append_bytes(std::string_view text) {
  const std::uint64_t offset = bytes_.size();
  bytes_.append(text);
  return offset;
}

std::uint64_t DesignatorMap::hash(std::string_view old_name) { return hash_of(old_name); }

const void* DesignatorMap::lookup_address(std::uint64_t key_hash, int depth) const {
  if (slots_.empty()) return nullptr;
  const Slot& home = slots_[static_cast<std::size_t>(key_hash) & (slots_.size() - 1)];
  if (depth == 0) return &home;
  if (home.entry == 0 || home.tag != tag_of(key_hash)) return nullptr;
  const Entry& entry = entries_[home.entry - 1];
  if (depth == 1) return &entry;
  return bytes_.data() + entry.key_offset;
}

void StoreQueue::add(std::string_view old_name, std::string_view new_name) {
  if (count_ == kLength) store_oldest();
  const std::uint64_t hash = DesignatorMap::hash(old_name);
  at(first_ + count_) = Pending{old_name, new_name, hash};
  ++count_;
  // Each queued store moves one step further along its chain of loads as the queue advances.
  prefetch(map_.lookup_address(hash, 0));
  if (count_ > kLength / 3) prefetch(map_.lookup_address(at(first_ + count_ - 1 - kLength / 3).hash, 1));
  if (count_ > 2 * kLength / 3)
    prefetch(map_.lookup_address(at(first_ + count_ - 1 - 2 * kLength / 3).hash, 2));
}

void StoreQueue::flush() {
  while (count_ > 0) store_oldest();
}

void StoreQueue::store_oldest() {
  const Pending& oldest = at(first_);
  map_.store(oldest.old_name, oldest.new_name, oldest.hash);
  ++first_;
  --count_;
}

void DesignatorMap::store(std::string_view old_name, std::string_view new_name, std::uint64_t key_hash) {
  const std::uint32_t new_length = checked_length(new_name);
  // Keep the index at most half full, so probe runs stay short.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow_index();

  const std::size_t slot = slot_for(old_name, key_hash);
  if (slots_[slot].entry == 0) {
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
    slots_[slot] = Slot{static_cast<std::uint32_t>(entries_.size()), tag_of(key_hash)};
    return;
  }

  Entry& entry = entries_[slots_[slot].entry - 1];
  if (new_length <= entry.value_length) {
    // Reuse the old value's bytes; any tail it leaves is dead.
    copy_bytes(bytes_.data() + entry.value_offset, new_name);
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
  const std::uint32_t held = slots_[slot_for(old_name, hash_of(old_name))].entry;
  if (held == 0) return std::nullopt;
  return value_of(entries_[held - 1]);
}

void DesignatorMap::grow_index() {
  std::vector<Slot> bigger(std::max(kFirstIndexSize, slots_.size() * 2), Slot{0, 0});
  slots_.swap(bigger);
  // The keys are distinct, so each goes to the first empty slot of its run. Hashes are made a
  // few entries ahead, so that the slot each lands in is fetched by the time it is needed.
  constexpr std::size_t kAhead = 16;
  std::uint64_t hashes[kAhead];
  const std::size_t mask = slots_.size() - 1;
  const auto hash_ahead = [&](std::size_t index) {
    if (index >= entries_.size()) return;
    hashes[index % kAhead] = hash_of(key_of(entries_[index]));
    prefetch(&slots_[static_cast<std::size_t>(hashes[index % kAhead]) & mask]);
  };
  for (std::size_t index = 0; index < kAhead; ++index) hash_ahead(index);
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    const std::uint64_t key_hash = hashes[index % kAhead];
    hash_ahead(index + kAhead);
    std::size_t slot = static_cast<std::size_t>(key_hash) & mask;
    while (slots_[slot].entry != 0) slot = (slot + 1) & mask;
    slots_[slot] = Slot{static_cast<std::uint32_t>(index + 1), tag_of(key_hash)};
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

std::vector<DesignatorMap::Sorted> DesignatorMap::sorted_entries() const {
  std::vector<Sorted> order(entries_.size());
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    order[index] = {prefix_of(key_of(entries_[index])), static_cast<std::uint32_t>(index)};
  }
  sort_by_key(order.data(), order.data() + order.size(), 0);
  return order;
}

// A radix sort on the prefixes' bytes, most significant first and in place, which needs no
// second array and touches each element once per byte that tells keys apart. Small ranges, and
// ranges whose prefixes are all equal, are left to a comparison sort on the whole keys:
// std::string_view compares through char_traits<char>, which orders bytes as unsigned char and
// puts a proper prefix first.
void DesignatorMap::sort_by_key(Sorted* first, Sorted* last, int byte) const {
  constexpr std::ptrdiff_t kSmall = 64;
  const auto less = [this](const Sorted& a, const Sorted& b) { return key_less(a, b); };
  for (;; ++byte) {
    if (last - first <= kSmall || byte == 8) {
      std::sort(first, last, less);
      return;
    }
    const int shift = 56 - 8 * byte;
    const auto digit = [shift](const Sorted& sorted) { return (sorted.prefix >> shift) & 0xff; };
    std::size_t count[256] = {};
    for (const Sorted* at = first; at != last; ++at) ++count[digit(*at)];
    if (count[digit(*first)] == static_cast<std::size_t>(last - first)) continue;  // one digit for all

    // Deal every element into its digit's bucket by following cycles of displaced elements.
    Sorted* bucket_end[256];
    Sorted* next[256];
    Sorted* bucket_begin = first;
    for (std::size_t d = 0; d < 256; ++d) {
      next[d] = bucket_begin;
      bucket_begin += count[d];
      bucket_end[d] = bucket_begin;
    }
    for (std::size_t d = 0; d < 256; ++d) {
      while (next[d] != bucket_end[d]) {
        Sorted moving = *next[d];
        for (std::size_t its = digit(moving); its != d; its = digit(moving)) std::swap(moving, *next[its]++);
        *next[d]++ = moving;
      }
    }
    Sorted* begin = first;
    for (std::size_t d = 0; d < 256; ++d) {
      if (count[d] > 1) sort_by_key(begin, bucket_end[d], byte + 1);
      begin = bucket_end[d];
    }
    return;
  }
}

}  // namespace tolvane
