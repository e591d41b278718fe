// The bound on kept code: entries go least recently used first, whichever of the two limits they would pass.
#include "engine/core/bounded_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

std::vector<std::string> kept(BoundedCache<int>& cache, const std::vector<std::string>& keys) {
    std::vector<std::string> found;
    for (const std::string& key : keys) {
        if (cache.find(key) != nullptr) found.push_back(key);
    }
    return found;
}

TEST(BoundedCache, LetsTheLeastRecentlyUsedGoWhenEntriesRunOut) {
    BoundedCache<int> cache(3, 1000);
    cache.put("a", 1, 10);
    cache.put("b", 2, 10);
    cache.put("c", 3, 10);
    ASSERT_NE(cache.find("a"), nullptr);  // now b is the oldest
    cache.put("d", 4, 10);
    EXPECT_EQ(kept(cache, {"a", "b", "c", "d"}), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(*cache.find("d"), 4);
    EXPECT_EQ(cache.bytes(), 30u);
}

TEST(BoundedCache, LetsAsManyGoAsTheBytesNeed) {
    BoundedCache<int> cache(10, 100);
    cache.put("a", 1, 40);
    cache.put("b", 2, 40);
    cache.put("c", 3, 20);
    cache.put("d", 4, 50);  // a and b must go
    EXPECT_EQ(kept(cache, {"a", "b", "c", "d"}), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(cache.bytes(), 70u);

    cache.put("huge", 5, 101);  // larger than the bound: nothing else goes
    EXPECT_EQ(cache.find("huge"), nullptr);
    EXPECT_EQ(cache.size(), 2u);
}

TEST(BoundedCache, ReplacingAnEntryCountsItsBytesOnce) {
    BoundedCache<int> cache(2, 100);
    cache.put("a", 1, 60);
    cache.put("a", 2, 70);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), 70u);
    EXPECT_EQ(*cache.find("a"), 2);
    cache.remove("a");
    cache.remove("absent");
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(BoundedCache, AnEntryThatGrowsMakesRoomOrGoes) {
    BoundedCache<int> cache(10, 100);
    cache.put("a", 1, 30);
    cache.put("b", 2, 30);
    cache.put("c", 3, 30);
    EXPECT_TRUE(cache.recount("a", 50));  // a is used now, and b, the oldest then, must go
    EXPECT_EQ(kept(cache, {"a", "b", "c"}), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(cache.bytes(), 80u);

    EXPECT_TRUE(cache.recount("c", 10));
    EXPECT_EQ(cache.bytes(), 60u);
    EXPECT_FALSE(cache.recount("c", 101));
    EXPECT_FALSE(cache.recount("absent", 1));
    EXPECT_EQ(kept(cache, {"a", "c"}), (std::vector<std::string>{"a"}));
    EXPECT_EQ(cache.bytes(), 50u);
}

}  // namespace
}  // namespace kiv
