#include "table/designator_map.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tolvane {

// One open-addressing array of slots, each holding its old and its new designator in place when
// they are eight bytes or shorter (the Slot). Longer designators live in a byte arena that the
// slot points into; replaced values are left there as dead bytes until they fill most of it, and
// the arena is then compacted.

namespace {

// The longest designator a slot holds in place.
constexpr std::size_t kInPlace = 8;

// For the few helpers of the common store that the compiler would otherwise leave as calls.
#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_INLINE [[gnu::always_inline]] inline
#else
#define TOLVANE_INLINE inline
#endif

// Asks the processor to start loading `address` into cache; a hint that changes nothing.
TOLVANE_INLINE void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#endif
}

constexpr std::size_t kFirstSize = 64;
constexpr std::size_t kMinDeadBytesToCompact = std::size_t{64} * 1024;

// Designators are short, and the reader stores one per record: a word-at-a-time multiply-xor
// hash with a full final mix costs a few instructions where a general byte hash costs dozens.
TOLVANE_INLINE std::uint64_t mix(std::uint64_t value) {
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

TOLVANE_INLINE std::uint64_t byte_at(const char* at, std::size_t index) {
  return static_cast<unsigned char>(at[index]);
}

// Four bytes with the first in the low bits, whatever the byte order (one load where it is
// little-endian).
TOLVANE_INLINE std::uint64_t little_endian32(const char* at) {
  return byte_at(at, 0) | byte_at(at, 1) << 8 | byte_at(at, 2) << 16 | byte_at(at, 3) << 24;
}

std::uint64_t byteswap(std::uint64_t word) {
  word = (word & 0x00ff00ff00ff00ffULL) << 8 | (word >> 8 & 0x00ff00ff00ff00ffULL);
  word = (word & 0x0000ffff0000ffffULL) << 16 | (word >> 16 & 0x0000ffff0000ffffULL);
  return word << 32 | word >> 32;
}

// Up to eight bytes as the word whose bytes in memory are those bytes, zero-padded: in at most
// two loads that may overlap, without a loop or a call, and reading no byte past the text.
TOLVANE_INLINE std::uint64_t in_place(const char* at, std::size_t size) {
  std::uint64_t word = 0;  // byte i in bits 8i to 8i + 7
  if (size >= 4) {
    word = little_endian32(at) | little_endian32(at + size - 4) << (8 * (size - 4));
  } else if (size > 0) {
    word = byte_at(at, 0) | byte_at(at, size / 2) << (8 * (size / 2)) |
           byte_at(at, size - 1) << (8 * (size - 1));
  }
  if constexpr (std::endian::native == std::endian::little) return word;
  return byteswap(word);
}

// The first eight bytes of a word made by in_place, as a big-endian number.
std::uint64_t big_endian(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return byteswap(word);
  return word;
}

// A short key's hash, for its slot's place taken from the top bits: one multiply spreads every
// bit of the word upwards, and folding the high half down first lets the last bytes move more
// than the top few bits.
TOLVANE_INLINE std::uint64_t hash_short(std::uint64_t word, std::size_t size) {
  return (word ^ word >> 32 ^ size * 0x9e3779b97f4a7c15ULL) * 0xd6e8feb86659fd93ULL;
}

std::uint64_t hash_long(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ left;
  for (; left > 8; at += 8, left -= 8) hash = mix(hash ^ load(at, 8));
  return mix(hash ^ load(at, left));
}

// The length as a slot holds it; the key's is one more, so the longest either may be is one
// short of the field's range.
std::uint32_t checked_length(std::string_view text) {
  if (text.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("designator too long");
  return static_cast<std::uint32_t>(text.size());
}

// The key's first eight bytes as a big-endian number, zero-padded: numbers that differ order
// their keys as the keys themselves do (a short key's padding sorts it before its extensions).
std::uint64_t prefix_of(std::string_view key) {
  return big_endian(in_place(key.data(), std::min(key.size(), std::size_t{8})));
}

}  // namespace

template <class Extra>
BasicDesignatorMap<Extra>::BasicDesignatorMap() = default;
template <class Extra>
BasicDesignatorMap<Extra>::~BasicDesignatorMap() = default;

// The slot where probing for a key with this hash starts: the hash's top bits.
template <class Extra>
std::size_t BasicDesignatorMap<Extra>::home(std::uint64_t hash) const {
  return static_cast<std::size_t>(hash >> shift_);
}

// The designator held in `word` (in place, or as an arena offset) of `length` bytes.
template <class Extra>
std::string_view BasicDesignatorMap<Extra>::view(const std::uint64_t& word, std::size_t length) const {
  if (length <= kInPlace) return {reinterpret_cast<const char*>(&word), length};  // NOLINT: its bytes
  return {bytes_.data() + word, length};
}
template <class Extra>
std::string_view BasicDesignatorMap<Extra>::key_of(const Slot& slot) const {
  return view(slot.key, slot.key_length - 1);
}
template <class Extra>
std::string_view BasicDesignatorMap<Extra>::value_of(const Slot& slot) const {
  return view(slot.value, slot.value_length);
}

// The one probe: from slot `at` on, the first slot that is empty or holds a key `matches`
// accepts. The slots always have an empty one, so it ends.
template <class Extra>
template <class Matches>
TOLVANE_INLINE std::size_t BasicDesignatorMap<Extra>::probe(std::size_t at, Matches matches) const {
  const std::size_t mask = slots_.size() - 1;
  while (!matches(slots_[at]) && slots_[at].key_length != 0) at = (at + 1) & mask;
  return at;
}

// The slot holding `key`, or the empty slot where it belongs.
template <class Extra>
std::size_t BasicDesignatorMap<Extra>::slot_for(std::string_view key) const {
  const auto length = static_cast<std::uint32_t>(key.size() + 1);
  if (key.size() <= kInPlace) {
    // A short key is equal exactly when its length and its word are.
    const std::uint64_t word = in_place(key.data(), key.size());
    return probe(home(hash_short(word, key.size())),
                 [length, word](const Slot& held) { return held.key_length == length && held.key == word; });
  }
  return probe(home(hash_long(key)), [this, key, length](const Slot& held) {
    return held.key_length == length && std::memcmp(bytes_.data() + held.key, key.data(), key.size()) == 0;
  });
}

template <class Extra>
std::uint64_t BasicDesignatorMap<Extra>::append_bytes(std::string_view text) {
  const std::uint64_t offset = bytes_.size();
  bytes_.append(text);
  return offset;
}

// The common case, in one piece: a short key found or placed, probing from `at`, and a short
// value set in place. The index has room for one more key.
template <class Extra>
TOLVANE_INLINE void BasicDesignatorMap<Extra>::store_short(std::uint64_t key, std::size_t key_size,
                                                           std::size_t at, std::string_view new_name) {
  const auto key_length = static_cast<std::uint32_t>(key_size + 1);
  Slot& slot = slots_[probe(
      at, [key, key_length](const Slot& held) { return held.key_length == key_length && held.key == key; })];
  if (slot.key_length == 0) {
    slot = Slot{key, 0, key_length, 0, {}};
    ++size_;
  } else if (slot.value_length > kInPlace) {
    set_value(slot, new_name);
    compact_if_worth_it();
    return;
  }
  slot.value = in_place(new_name.data(), new_name.size());
  slot.value_length = static_cast<std::uint32_t>(new_name.size());
}

template <class Extra>
void BasicDesignatorMap<Extra>::store(std::string_view old_name, std::string_view new_name) {
  const Pair pair{old_name, new_name};
  store_batch({&pair, 1});
}

template <class Extra>
void BasicDesignatorMap<Extra>::store_batch(std::span<const Pair> pairs) {
  // Room for the whole batch first, so that no slot moves between its fetch and its store.
  while (size_ + pairs.size() > grow_at_) grow();
  // Each pair's slot is asked for before the first store, so that a table larger than the caches
  // waits for its slots together rather than one at a time; a table that fits in the nearest cache
  // gains nothing from it, at the cost of an instruction a store. Taking the pairs a batch at a
  // time also saves the reader instructions per line. Measured by bench/run.sh, the table-heavy
  // time and the read-heavy instructions per line (bench/README.md has the figures).
  constexpr std::size_t kAhead = 32;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  for (std::size_t first = 0; first < pairs.size(); first += kAhead) {
    const std::size_t count = std::min(kAhead, pairs.size() - first);
    std::uint64_t keys[kAhead];
    std::size_t homes[kAhead];
    for (std::size_t i = 0; i < count; ++i) {
      const Pair& pair = pairs[first + i];
      homes[i] = kNone;
      if (pair.old_name.size() > kInPlace || pair.new_name.size() > kInPlace) continue;
      keys[i] = in_place(pair.old_name.data(), pair.old_name.size());
      homes[i] = home(hash_short(keys[i], pair.old_name.size()));
      prefetch(&slots_[homes[i]]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Pair& pair = pairs[first + i];
      if (homes[i] == kNone) {
        store_any(pair.old_name, pair.new_name);
      } else {
        store_short(keys[i], pair.old_name.size(), homes[i], pair.new_name);
      }
    }
  }
}

// Any key and value, found or placed through slot_for; the batch has made room for the key.
template <class Extra>
void BasicDesignatorMap<Extra>::store_any(std::string_view old_name, std::string_view new_name) {
  const std::uint32_t key_length = checked_length(old_name) + 1;
  Slot& slot = slots_[slot_for(old_name)];
  if (slot.key_length == 0) {
    Slot fresh{};
    fresh.key =
        old_name.size() <= kInPlace ? in_place(old_name.data(), old_name.size()) : append_bytes(old_name);
    fresh.key_length = key_length;
    set_value(fresh, new_name);
    slot = fresh;
    ++size_;
  } else {
    set_value(slot, new_name);
  }
  // Only once the slot is in place: compacting moves every long designator.
  compact_if_worth_it();
}

template <class Extra>
void BasicDesignatorMap<Extra>::compact_if_worth_it() {
  if (dead_bytes_ > kMinDeadBytesToCompact && dead_bytes_ > bytes_.size() / 2) compact_arena();
}

template <class Extra>
void BasicDesignatorMap<Extra>::set_value(Slot& slot, std::string_view value) {
  const std::uint32_t length = checked_length(value);
  const bool was_long = slot.value_length > kInPlace;
  if (length <= kInPlace) {
    if (was_long) dead_bytes_ += slot.value_length;
    slot.value = in_place(value.data(), length);
  } else if (was_long && length <= slot.value_length) {
    // Reuse the old value's bytes; any tail it leaves is dead.
    std::memcpy(bytes_.data() + slot.value, value.data(), length);
    dead_bytes_ += slot.value_length - length;
  } else {
    slot.value = append_bytes(value);
    if (was_long) dead_bytes_ += slot.value_length;
  }
  slot.value_length = length;
}

template <class Extra>
typename BasicDesignatorMap<Extra>::Entry BasicDesignatorMap<Extra>::entry(std::string_view old_name) {
  const std::uint32_t key_length = checked_length(old_name) + 1;
  if (size_ + 1 > grow_at_) grow();
  const std::size_t at = slot_for(old_name);
  Slot& slot = slots_[at];
  if (slot.key_length == 0) {
    Slot fresh{};
    fresh.key =
        old_name.size() <= kInPlace ? in_place(old_name.data(), old_name.size()) : append_bytes(old_name);
    fresh.key_length = key_length;
    slot = fresh;
    ++size_;
  }
  return {value_of(slot), slot.extra, at};
}

template <class Extra>
void BasicDesignatorMap<Extra>::set_new_name(const Entry& entry, std::string_view new_name) {
  set_value(slots_[entry.slot], new_name);
  compact_if_worth_it();
}

template <class Extra>
void BasicDesignatorMap<Extra>::for_each_entry(
    const std::function<void(std::string_view, std::string_view, const Extra&)>& visit) const {
  for (const Slot& slot : slots_) {
    if (slot.key_length != 0) visit(key_of(slot), value_of(slot), slot.extra);
  }
}

template <class Extra>
std::optional<std::string_view> BasicDesignatorMap<Extra>::find(std::string_view old_name) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[slot_for(old_name)];
  if (slot.key_length == 0) return std::nullopt;
  return value_of(slot);
}

template <class Extra>
void BasicDesignatorMap<Extra>::grow() {
  const std::size_t count = std::max(kFirstSize, slots_.size() * 2);
  std::vector<Slot> bigger(count, Slot{});
  bigger.swap(slots_);
  grow_at_ = count / 4 * 3;
  shift_ = 64 - std::countr_zero(count);
  // The keys are distinct, so each goes to the first empty slot from its home on.
  for (const Slot& held : bigger) {
    if (held.key_length == 0) continue;
    const std::size_t length = held.key_length - 1;
    const std::uint64_t hash = length <= kInPlace ? hash_short(held.key, length) : hash_long(key_of(held));
    slots_[probe(home(hash), [](const Slot&) { return false; })] = held;
  }
}

template <class Extra>
void BasicDesignatorMap<Extra>::compact_arena() {
  std::string live;
  live.reserve(bytes_.size() - dead_bytes_);
  for (Slot& slot : slots_) {
    if (slot.key_length > kInPlace + 1) {
      const std::uint64_t offset = live.size();
      live.append(key_of(slot));
      slot.key = offset;
    }
    if (slot.value_length > kInPlace) {
      const std::uint64_t offset = live.size();
      live.append(value_of(slot));
      slot.value = offset;
    }
  }
  bytes_.swap(live);
  dead_bytes_ = 0;
}

namespace {

// A slot's place in the order: its key's first eight bytes as a big-endian number (which settles
// most comparisons without a look at the key) and its index.
struct Sorted {
  std::uint64_t prefix;
  // cppcheck-suppress unusedStructMember ; read in for_each_in_order, which cppcheck, a template's, skips
  std::size_t index;  // as wide as the padding leaves room for anyway
};

}  // namespace

template <class Extra>
bool BasicDesignatorMap<Extra>::for_each_in_order(
    const std::function<bool(std::string_view, std::string_view)>& visit) const {
  std::vector<Sorted> order;
  order.reserve(size_);
  for (std::size_t index = 0; index < slots_.size(); ++index) {
    const Slot& slot = slots_[index];
    if (slot.key_length == 0) continue;
    const std::uint64_t prefix =
        slot.key_length > kInPlace + 1 ? prefix_of(key_of(slot)) : big_endian(slot.key);
    order.push_back({prefix, index});
  }
  // std::string_view compares through char_traits<char>, which orders bytes as unsigned char and
  // puts a proper prefix first. (A radix sort on the prefixes gained nothing measurable here.)
  std::sort(order.begin(), order.end(), [this](const Sorted& a, const Sorted& b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix : key_of(slots_[a.index]) < key_of(slots_[b.index]);
  });
  // The walk visits the slots in scattered order: a slot is asked for well ahead, and the arena
  // bytes of a long designator once its slot has arrived, so that the walk does not wait on each.
  // Measured by bench/run.sh on the table-heavy file, by user time: the write calls dominate
  // wall time (bench/README.md has the figures).
  constexpr std::size_t kSlotsAhead = 16;
  constexpr std::size_t kBytesAhead = 4;
  for (std::size_t at = 0; at < order.size(); ++at) {
    if (at + kSlotsAhead < order.size()) prefetch(&slots_[order[at + kSlotsAhead].index]);
    if (at + kBytesAhead < order.size()) {
      const Slot& ahead = slots_[order[at + kBytesAhead].index];
      if (ahead.key_length > kInPlace + 1) prefetch(bytes_.data() + ahead.key);
      if (ahead.value_length > kInPlace) prefetch(bytes_.data() + ahead.value);
    }
    const Slot& slot = slots_[order[at].index];
    if (!visit(key_of(slot), value_of(slot))) return false;
  }
  return true;
}

template class BasicDesignatorMap<NoExtra>;
template class BasicDesignatorMap<RecordLines>;

}  // namespace tolvane
