#include "table/designator_map.h"

#include <gtest/gtest.h>

#include <algorithm>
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
