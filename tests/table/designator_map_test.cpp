#include "table/designator_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

std::vector<std::string> keys_in_order(const DesignatorMap& map) {
  std::vector<std::string> keys;
  map.for_each_in_order([&](std::string_view old_name, std::string_view) {
    keys.emplace_back(old_name);
    return true;
  });
  return keys;
}

// A slot holds a designator's length in 32 bits: one of 4 GiB or more is refused, as an old and as
// a new designator, before a byte of it is read (the view's bytes past the first are not there).
TEST(DesignatorMap, RefusesADesignatorOf4GiB) {
  if constexpr (sizeof(std::size_t) > 4) {
    const char byte = 'A';
    const std::string_view huge(&byte, std::size_t{1} << 32);
    DesignatorMap map;
    EXPECT_THROW(map.store(huge, "N"), std::length_error);
    EXPECT_THROW(map.store("R1", huge), std::length_error);
    EXPECT_EQ(map.size(), 0U);
    BasicDesignatorMap<RecordLines> lines;
    EXPECT_THROW(lines.entry(huge), std::length_error);
  }
}

TEST(DesignatorMap, OrdersKeysAsUnsignedBytesWithPrefixesFirst) {
  DesignatorMap map;
  for (const char* key : {"R2", "U1A", "R10", "\xe9", "", "R1", "U1", "r1", " R1", "R1\t"})
    map.store(key, "x");
  EXPECT_EQ(keys_in_order(map),
            (std::vector<std::string>{"", " R1", "R1", "R1\t", "R10", "R2", "U1", "U1A", "r1", "\xe9"}));
}

TEST(DesignatorMap, StoringAgainReplacesTheValue) {
  DesignatorMap map;
  map.store("U1", "short");
  map.store("U1", "a much longer value");
  EXPECT_EQ(map.find("U1"), "a much longer value");
  map.store("U1", "s");
  EXPECT_EQ(map.find("U1"), "s");
  map.store("U1", "");
  EXPECT_EQ(map.find("U1"), "");
  EXPECT_EQ(map.size(), 1U);
  EXPECT_EQ(map.find("U2"), std::nullopt);
}

TEST(DesignatorMap, KeysWithNulBytesAreDistinct) {
  DesignatorMap map;
  map.store(std::string_view("A\0B", 3), "1");
  map.store(std::string_view("A\0C", 3), "2");
  map.store("A", "3");
  EXPECT_EQ(map.size(), 3U);
  EXPECT_EQ(map.find(std::string_view("A\0C", 3)), "2");
}

// Many keys force the index to grow; many replacements force the arena to be compacted.
TEST(DesignatorMap, SurvivesGrowthAndCompaction) {
  DesignatorMap map;
  constexpr int kKeys = 20000;
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string value =
          std::string(static_cast<std::size_t>(round * 7 % 11), 'v') + std::to_string(i);
      map.store((i % 2 == 0 ? "K" : "A-LONGER-KEY-") + std::to_string(i), value);
    }
  }
  ASSERT_EQ(map.size(), static_cast<std::size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ(map.find((i % 2 == 0 ? "K" : "A-LONGER-KEY-") + std::to_string(i)),
              std::string(6, 'v') + std::to_string(i))
        << i;
  }
  const std::vector<std::string> keys = keys_in_order(map);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// Large tables are sorted by their first eight bytes first: keys that share those bytes, keys
// shorter than eight bytes and keys holding NUL or high bytes must still come out in byte order.
TEST(DesignatorMap, LargeTablesComeOutInByteOrder) {
  DesignatorMap map;
  std::vector<std::string> keys;
  unsigned state = 1;
  for (int i = 0; i < 30000; ++i) {
    state = state * 1103515245U + 12345U;
    std::string key;
    switch (state >> 29) {
      case 0:
        key = "SAME-PREFIX-" + std::to_string(state % 5000);
        break;
      case 1:
        key = "SAMEPREF" + std::to_string(state % 97);
        break;
      case 2:
        key = std::string(1, static_cast<char>(state >> 20)) + std::to_string(state % 50);
        break;
      case 3:
        key = std::string("R\0", 2) + std::to_string(state % 300);
        break;
      default:
        key = "R" + std::to_string(state % 100000);
        break;
    }
    map.store(key, "v");
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(keys_in_order(map), keys);
}

std::vector<std::pair<std::string, std::string>> pairs_in_order(const DesignatorMap& map) {
  std::vector<std::pair<std::string, std::string>> pairs;
  map.for_each_in_order([&](std::string_view old_name, std::string_view new_name) {
    pairs.emplace_back(old_name, new_name);
    return true;
  });
  return pairs;
}

// A batch stores as the same stores one at a time would, in small and large tables alike (a
// large one fetches its slots ahead), with short and long designators mixed, and with the same
// key more than once in a batch.
TEST(DesignatorMap, BatchesStoreAsSingleStoresDo) {
  std::vector<std::string> names;
  unsigned state = 7;
  for (int i = 0; i < 240000; ++i) {
    state = state * 1103515245U + 12345U;
    const unsigned pick = state >> 16;
    std::string name = (pick % 7 == 0 ? "LONG-DESIGNATOR-" : "R") + std::to_string(pick % 90000);
    names.push_back(std::move(name));
  }
  DesignatorMap one_by_one;
  DesignatorMap batched;
  std::vector<DesignatorMap::Pair> batch;
  for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
    one_by_one.store(names[i], names[i + 1]);
    batch.push_back({names[i], names[i + 1]});
    if (batch.size() == 1 + i % 97) {
      batched.store_batch(batch);
      batch.clear();
    }
  }
  batched.store_batch(batch);
  EXPECT_EQ(batched.size(), one_by_one.size());
  EXPECT_EQ(pairs_in_order(batched), pairs_in_order(one_by_one));
}

// Values of up to eight bytes live in the slot, longer ones in the arena: replacing one kind by
// the other, either way, and by a longer or shorter one of the same kind, leaves the last value.
TEST(DesignatorMap, ReplacementsMoveValuesBetweenSlotAndArena) {
  const std::string long_value = "A-VALUE-LONGER-THAN-A-SLOT";
  const std::vector<std::vector<std::string>> sequences = {
      {"short", long_value},                         // slot to arena
      {long_value, "short"},                         // arena to slot
      {long_value, "short", long_value + "-again"},  // and back
      {long_value + "-and-more", long_value},        // a shorter long value reuses the bytes
      {long_value, long_value + "-and-more"},        // a longer one does not fit them
      {"12345678", "123456789", "12345678"},         // either side of the slot's size
      {long_value, ""},
  };
  for (const std::string& key : {std::string("K1"), std::string("A-KEY-LONGER-THAN-A-SLOT")}) {
    for (const auto& values : sequences) {
      DesignatorMap map;
      map.store("OTHER", "OTHER-VALUE-IN-THE-ARENA");
      for (const std::string& value : values) map.store(key, value);
      EXPECT_EQ(map.find(key), values.back()) << key << " after " << values.size() << " values";
      EXPECT_EQ(map.find("OTHER"), "OTHER-VALUE-IN-THE-ARENA") << key;
      EXPECT_EQ(map.size(), 2U);
    }
  }
}

// Compacting the arena moves every long designator; those stored before it and never touched
// again must still read back, keys and values alike.
TEST(DesignatorMap, CompactionKeepsDesignatorsItDoesNotReplace) {
  DesignatorMap map;
  // Many, so that the compacted arena cannot hold them where they were by chance, and of every
  // length about the longest a slot holds in place (eight bytes): 2 to 3, 8, 9 and 25 to 26.
  const auto padded = [](int i, std::size_t width) {
    std::string digits = std::to_string(i);
    return std::string(width - digits.size(), '0') + digits;
  };
  const auto kept_key = [&padded](int i) {
    switch (i % 4) {
      case 0:
        return "K" + std::to_string(i);
      case 1:
        return "K8" + padded(i, 6);
      case 2:
        return "K9" + padded(i, 7);
      default:
        return "A-LONG-KEY-STORED-ONCE-" + std::to_string(i);
    }
  };
  const auto kept_value = [&padded](int i) {
    return i % 2 == 0 ? "V8" + padded(i, 6) : "A-LONG-VALUE-STORED-ONCE-" + std::to_string(i * 7919);
  };
  for (int i = 0; i < 40; ++i) map.store(kept_key(i), i % 3 == 0 ? "short" : kept_value(i));
  // Replacing one long value by ever longer ones leaves megabytes of dead bytes behind.
  std::string churn = "CHURN-";
  for (int i = 0; i < 2000; ++i) {
    churn += static_cast<char>('a' + i % 26);
    map.store("CHURN", churn);
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(map.find(kept_key(i)), i % 3 == 0 ? "short" : kept_value(i)) << i;
  EXPECT_EQ(map.find("CHURN"), churn);
  EXPECT_EQ(map.size(), 41U);
  const std::vector<std::string> keys = keys_in_order(map);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// Keys that agree on their first eight bytes are ordered by the rest; a NUL byte is a byte like
// any other, below every other one, and a key's zero padding must not make it equal to a key that
// really ends in NUL bytes.
TEST(DesignatorMap, OrdersKeysThatShareTheirFirstEightBytes) {
  using namespace std::string_literals;
  const std::vector<std::string> sorted = {
      "",           "\0"s,         "\0\0"s,         "ABCDEFG"s,     "ABCDEFG\0"s,
      "ABCDEFGH",   "ABCDEFGH\0"s, "ABCDEFGH\0\0"s, "ABCDEFGH\0A"s, "ABCDEFGHA",
      "ABCDEFGHAB", "ABCDEFGHB",   "ABCDEFGH\xff"s, "ABCDEFGI",
  };
  for (const bool reversed : {false, true}) {
    DesignatorMap map;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const std::string& key = sorted[reversed ? sorted.size() - 1 - i : i];
      map.store(key, key + "=");
    }
    EXPECT_EQ(map.size(), sorted.size());
    EXPECT_EQ(keys_in_order(map), sorted);
    for (const std::string& key : sorted) EXPECT_EQ(map.find(key), key + "=");
  }
}

// A short key is held as a zero-padded word, so "A", "A\0" and "A\0\0" share one word and
// differ only in length. Thousands of such families crowd the slots, so that keys of one word
// lie in each other's probe runs; short and long values take different store paths.
TEST(DesignatorMap, KeysThatDifferOnlyInTrailingNulBytesAreDistinct) {
  const auto key = [](int family, int nuls) {
    return std::string(1, static_cast<char>(family)) + std::string(static_cast<std::size_t>(nuls), '\0');
  };
  const auto value = [](int family, int nuls) {
    return (nuls % 2 == 0 ? "v" : "a-value-too-long-for-a-slot-") + std::to_string(family * 10 + nuls);
  };
  DesignatorMap map;
  for (int nuls = 0; nuls < 8; ++nuls) {
    for (int family = 1; family < 256; ++family) map.store(key(family, nuls), value(family, nuls));
  }
  EXPECT_EQ(map.size(), 255U * 8);
  for (int family = 1; family < 256; ++family) {
    for (int nuls = 0; nuls < 8; ++nuls)
      ASSERT_EQ(map.find(key(family, nuls)), value(family, nuls)) << family << " " << nuls;
  }
}

TEST(DesignatorMap, WalkStopsWhenTheVisitorSaysSo) {
  DesignatorMap map;
  map.store("A", "1");
  map.store("B", "2");
  int visits = 0;
  EXPECT_FALSE(map.for_each_in_order([&](std::string_view, std::string_view) { return ++visits < 1; }));
  EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace tolvane
