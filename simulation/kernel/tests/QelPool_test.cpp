// Singletons, pools, memo tables and the one-frame lending ring.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelCacheDictionary.h"
#include "simulation/kernel/QelDataCache.h"
#include "simulation/kernel/QelOneFrameDataCache.h"
#include "simulation/kernel/QelSingleton.h"

namespace {

// Exercises object reuse: what comes back from a second request, whether it is the same object,
// and whether its old contents survive. Identity is checked by comparing addresses, and leftover
// contents are planted on purpose to show when a reset happens. The counter here is the payload
// for the singleton test, where its default of 0 reveals a newly made instance.
struct Counter {
    int value = 0;
};

TEST(QelSingleton, SameInstanceUntilReleased) {
    Counter& a = QelSingleton<Counter>::Instance();
    a.value = 5;
    EXPECT_EQ(&QelSingleton<Counter>::Instance(), &a);
    QelSingleton<Counter>::ReleaseInstance();
    // The value is compared, not the address, because a new instance may be allocated where the
    // old one was.
    EXPECT_EQ(QelSingleton<Counter>::Instance().value, 0);
    // Releasing again keeps this instance from leaking into later users of the same singleton
    // type.
    QelSingleton<Counter>::ReleaseInstance();
}

TEST(QelDataCache, SparesAreReusedAndReset) {
    QelDictionaryIntIntCache pool;
    auto d = pool.GenerateData(false);
    ASSERT_NE(d, nullptr);
    (*d)[3] = 4;
    // Ownership moves into the pool below, so the plain pointer is kept only to recognise the
    // object when it returns.
    auto* raw = d.get();
    pool.Enqueue(d);
    EXPECT_EQ(d, nullptr);  // the caller's reference is cleared
    auto again = pool.GenerateData(true);
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());

    QelListShortCache lists;
    auto l = lists.GenerateData(false);
    l->push_back(7);
    lists.Enqueue(l);
    // The returned temporary owns the list and destroys it at the end of the statement, so this
    // spare does not go back to the pool.
    EXPECT_EQ(lists.GenerateData(false)->size(), 1u);  // not reset when not asked
    std::unique_ptr<std::vector<int16_t>> none;
    lists.Enqueue(none);                               // an empty entry gives a new object
    EXPECT_NE(lists.GenerateData(false), nullptr);
}

TEST(QelCacheDictionary, HandlerRunsOncePerKeyEvenForEmptyResults) {
    std::map<std::string, int> calls;
    // The handler writes to the call map by reference, so the map is declared first and outlives
    // the cache.
    QelCacheDictionary<std::string, std::vector<int>> cache([&](const std::string& key) {
        ++calls[key];
        return key == "none" ? std::vector<int>{} : std::vector<int>{1, 2};
    });
    EXPECT_TRUE(cache.GetValue("none").empty());
    // A stored empty result must count as a hit; testing for emptiness instead of key presence
    // would run the handler twice.
    EXPECT_TRUE(cache.GetValue("none").empty());
    EXPECT_EQ(cache.GetValue("a").size(), 2u);
    EXPECT_EQ(cache.GetValue("a").size(), 2u);
    EXPECT_EQ(calls["none"], 1);
    EXPECT_EQ(calls["a"], 1);
    cache.Clear();
    cache.GetValue("a");
    EXPECT_EQ(calls["a"], 2);
}

TEST(QelOneFrameListCache, LendsEachListOncePerFrameTime) {
    QelOneFrameListCache<int> cache;
    const QelFloat t1(1.0f), t2(1.05f);
    std::vector<std::vector<int>*> first;
    for (int i = 0; i < 3; ++i) {
        std::vector<int>& l = cache.LendMeDataForOneFrame(t1);
        EXPECT_TRUE(l.empty());
        l.push_back(i);  // left behind for the next borrower
        first.push_back(&l);
    }
    EXPECT_EQ(cache.EntryCount(), 3u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    for (int i = 0; i < 3; ++i) {
        std::vector<int>& l = cache.LendMeDataForOneFrame(t2);
        EXPECT_EQ(&l, first[static_cast<std::size_t>(i)]) << i;  // same lists, same ring order
        EXPECT_TRUE(l.empty());
    }
    EXPECT_EQ(cache.EntryCount(), 3u);
    // All three lists are already lent at t2, so a fourth request must add an entry instead of
    // handing one out twice.
    std::vector<int>& fourth = cache.LendMeDataForOneFrame(t2);
    EXPECT_EQ(cache.EntryCount(), 4u);
    for (auto* l : first) EXPECT_NE(&fourth, l);
}

}  // namespace
