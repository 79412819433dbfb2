// The containers that keep their storage: the flat map and set against std::map and std::set, and
// the nested flat map and the storage-keeping list against plain copies, with the storage they
// keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "simulation/kernel/QelFlatMap.h"
#include "simulation/kernel/QelStorageKeeping.h"

namespace {

using Entries = std::vector<std::pair<int64_t, int32_t>>;

TEST(QelFlatMap, KeepsTheOrderAndAnswersOfStdMapAndStdSet) {
    QelFlatMap<int64_t, int32_t> flat;
    std::map<int64_t, int32_t> plain;
    QelFlatSet<int64_t> flatSet;
    std::set<int64_t> plainSet;
    uint32_t lcg = 12345;
    auto next = [&] { return (lcg = lcg * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 2000; ++i) {
        const int64_t key = static_cast<int64_t>(next() % 64) - 20;
        switch (next() % 4) {
            case 0: flat[key] = i; plain[key] = i; break;
            case 1: EXPECT_EQ(flat.erase(key), plain.erase(key)); break;
            case 2: EXPECT_EQ(flat.count(key), plain.count(key)); break;
            case 3: EXPECT_EQ(flatSet.insert(key), plainSet.insert(key).second); break;
        }
    }
    EXPECT_EQ(Entries(flat.begin(), flat.end()), Entries(plain.begin(), plain.end()));
    EXPECT_EQ(std::vector<int64_t>(flatSet.begin(), flatSet.end()), std::vector<int64_t>(plainSet.begin(), plainSet.end()));
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(flat.find(plain.begin()->first)->second, plain.begin()->second);
    EXPECT_EQ(flat.find(1000), flat.end());
}

TEST(QelFlatMap, NestedAssignmentEqualsACopyAndKeepsTheInnerStorage) {
    using Inner = QelFlatMap<int32_t, int32_t>;
    using Map = QelFlatMap<int, Inner>;
    const Map src{{1, Inner{{1, 1}}}, {3, Inner{{3, 3}, {4, 4}}}, {6, Inner{}}};
    const std::vector<Map> destinations = {Map{}, Map{{0, Inner{{9, 9}}}, {3, Inner{{5, 5}}}, {7, Inner{}}}, src,
                                           Map{{1, Inner{}}, {2, Inner{}}, {3, Inner{}}, {4, Inner{}}, {5, Inner{}}}};
    for (Map dst : destinations) {
        dst = src;
        EXPECT_EQ(dst, src);
        EXPECT_EQ(dst.at(6).size(), 0u) << "an entry with an empty inner map stays";
    }
    // Copied over a map of the same shape, every inner map keeps its storage.
    Map dst = src;
    Map changed = src;
    changed[3][3] = 30;
    const auto* storage = &*dst.at(3).begin();
    dst = changed;
    EXPECT_EQ(&*dst.at(3).begin(), storage);
    EXPECT_EQ(dst.at(3).at(3), 30);
    EXPECT_THROW(dst.at(2), std::out_of_range);
    // Equal keys in a list: the first is kept, as std::map keeps it.
    EXPECT_EQ((Inner{{2, 1}, {1, 5}, {2, 9}}), (Inner{{1, 5}, {2, 1}}));
}

TEST(QelStorageKeepingList, AssignmentEqualsAPlainOptionalAndKeepsTheStorage) {
    using List = QelStorageKeepingList<int32_t>;
    const std::vector<std::optional<std::vector<int32_t>>> values = {
        std::nullopt, std::vector<int32_t>{}, std::vector<int32_t>{7}, std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (const auto& from : values) {
        for (const auto& to : values) {
            List dst;
            if (from) dst.emplace() = *from;
            List src;
            if (to) src.emplace() = *to;
            dst = src;
            EXPECT_EQ(static_cast<const std::optional<std::vector<int32_t>>&>(dst), to);
            List moved;
            moved = List(src);
            EXPECT_EQ(static_cast<const std::optional<std::vector<int32_t>>&>(moved), to);
        }
    }

    // The storage survives the list going absent and coming back, and a shorter copy.
    List list;
    list.emplace().assign(32, 1);
    const int32_t* storage = list->data();
    List absent;
    list = absent;
    EXPECT_FALSE(list.has_value());
    List shorter;
    shorter.emplace().assign(5, 2);
    list = shorter;
    EXPECT_EQ(list->data(), storage);
    EXPECT_EQ(*list, std::vector<int32_t>(5, 2));
    list.reset();
    EXPECT_TRUE(list.emplace().empty());
    EXPECT_EQ(list->data(), storage);
}

}  // namespace
