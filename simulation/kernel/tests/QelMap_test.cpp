// Board grid and jump search: the empty-board jump table, crowded boards, the one-jump rules,
// melee and shooting answers, and the nearest-tile walk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "simulation/kernel/QelMap.h"
#include "simulation/kernel/QelNearestTileIterator.h"

namespace {

constexpr int kX = 6;
constexpr int kZ = 8;

std::vector<int> JumpTable(const QelMap& map) {
    std::vector<int> jumps;
    for (int z = kZ - 1; z >= 0; --z)
        for (int x = 0; x < kX; ++x) jumps.push_back(map.PathFinding().GetInfo(map.GridToArrayIndex(x, z)).m_JumpLength);
    return jumps;
}

// Every hop of a path is one legal jump over free tiles, and the path has one tile per jump.
void ExpectLegalPath(const QelMap& map, int sx, int sz, const std::vector<int>& path) {
    int px = sx, pz = sz;
    for (const int t : path) {
        const QelMap::Grid g = map.ArrayIndexToGrid(t);
        ASSERT_TRUE(map.IsFree(g.x, g.z)) << "tile " << t;
        const int dx = g.x - px, dz = g.z - pz;
        if (dx != 0 && dz != 0) {
            ASSERT_EQ(std::abs(dx), 1) << "tile " << t;
            ASSERT_EQ(std::abs(dz), 1) << "tile " << t;
            ASSERT_TRUE(map.IsFree(px, g.z) || map.IsFree(g.x, pz)) << "corner cut at tile " << t;
        } else {
            const int len = std::abs(dx) + std::abs(dz);
            ASSERT_TRUE(len == 1 || len == 2) << "tile " << t;
            if (len == 2) {
                ASSERT_TRUE(map.IsFree(px + dx / 2, pz + dz / 2)) << "jump over a unit to " << t;
            }
        }
        px = g.x;
        pz = g.z;
    }
    if (!path.empty()) {
        EXPECT_EQ(static_cast<int>(path.size()), map.PathFinding().GetInfo(path.back()).m_JumpLength);
    }
}

TEST(QelMap, EmptyBoardJumpTableFromTheCornerForEverySideOrder) {
    const std::vector<int> expected = {
        4, 4, 5, 5, 500, 500,  //
        3, 4, 4, 5, 5,   500,  //
        3, 3, 4, 4, 5,   5,    //
        2, 3, 3, 4, 4,   5,    //
        2, 2, 3, 3, 4,   4,    //
        1, 2, 2, 3, 3,   4,    //
        1, 1, 2, 2, 3,   3,    //
        0, 1, 1, 3, 3,   4,    //
    };
    for (int r = 0; r < 8; ++r) {
        QelMap map(kX, kZ);
        map.SetMapPoint(0, 0, 7);  // the unit's own tile is occupied during its search
        map.CalculatePath(0, 0, r);
        EXPECT_EQ(JumpTable(map), expected) << "r = " << r;
        EXPECT_EQ(*map.GetMeleeResult(3, 0), (std::vector<int>{7, 8, 3})) << "r = " << r;
        EXPECT_EQ(map.GetMeleeResult(5, 7), nullptr);
        // From (0, 0), target (5, 5) in range 2: the nearest tile of the fewest jumps is (4, 4).
        const std::vector<int>* shoot = map.GetShootResult(0, 0, 5, 5, QelFloat(2.0f));
        ASSERT_NE(shoot, nullptr);
        ASSERT_FALSE(shoot->empty());
        EXPECT_EQ(shoot->back(), map.GridToArrayIndex(4, 4));
        ExpectLegalPath(map, 0, 0, *shoot);
    }
}

TEST(QelMap, CentreStartReachesTheWholeBoardWithLegalPaths) {
    QelMap map(kX, kZ);
    map.SetMapPoint(2, 3, 1);
    map.CalculatePath(2, 3, 0);
    EXPECT_TRUE(map.GetMeleeResult(2, 3)->empty());  // the start tile: empty, not null
    for (int z = 0; z < kZ; ++z) {
        for (int x = 0; x < kX; ++x) {
            if (x == 2 && z == 3) continue;
            const std::vector<int>* path = map.GetMeleeResult(x, z);
            ASSERT_NE(path, nullptr) << x << "," << z;
            ExpectLegalPath(map, 2, 3, *path);
        }
    }
    // One jump: two straight each way and the four diagonals.
    for (const auto& t : std::vector<std::pair<int, int>>{{3, 3}, {4, 3}, {1, 3}, {0, 3}, {2, 4}, {2, 5},
                                                          {2, 2}, {2, 1}, {3, 4}, {1, 4}, {3, 2}, {1, 2}})
        EXPECT_EQ(map.GetMeleeResult(t.first, t.second)->size(), 1u) << t.first << "," << t.second;
}

TEST(QelMap, OneJumpRulesOnBlockedNeighbours) {
    QelMap map(kX, kZ);
    map.SetMapPoint(2, 2, 1);
    map.SetMapPoint(3, 2, 2);  // right neighbour taken: no rightward straight move at all
    map.SetMapPoint(2, 3, 3);  // up neighbour taken too: the up-right diagonal has both sides blocked
    map.CalculatePath(2, 2, 0);
    const auto jumps = [&](int x, int z) { return map.PathFinding().GetInfo(map.GridToArrayIndex(x, z)).m_JumpLength; };
    EXPECT_EQ(jumps(3, 2), 500);  // occupied tiles are never entered
    EXPECT_GT(jumps(4, 2), 1);
    EXPECT_GT(jumps(3, 3), 1);    // diagonal between two occupied orthogonal neighbours refused
    EXPECT_EQ(jumps(1, 3), 1);    // one free side is enough
    EXPECT_EQ(jumps(3, 1), 1);
    EXPECT_EQ(jumps(0, 2), 1);
    EXPECT_EQ(jumps(2, 0), 1);
}

TEST(QelMap, CrowdedBoardPathsStayLegalAndWalledTilesAreUnreachable) {
    QelMap map(kX, kZ);
    int id = 1;
    // A wall across row 4 with one gap at x = 5, some scattered units below it.
    for (int x = 0; x < 5; ++x) map.SetMapPoint(x, 4, ++id);
    for (const auto& t : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}, {4, 0}, {1, 3}})
        map.SetMapPoint(t.first, t.second, ++id);
    map.SetMapPoint(0, 1, 1);  // the unit's previous tile
    for (int r = 0; r < 4; ++r) {
        map.CalculatePath(1, QelVector2(0.9f, 0.9f), r);
        EXPECT_EQ(map.GetMapPoint(0, 1), 0);
        EXPECT_EQ(map.GetMapPoint(0, 0), 1);
        for (int z = 0; z < kZ; ++z)
            for (int x = 0; x < kX; ++x)
                if (const std::vector<int>* path = map.GetMeleeResult(x, z)) {
                    EXPECT_TRUE(map.IsFree(x, z) || (x == 0 && z == 0));
                    ExpectLegalPath(map, 0, 0, *path);
                }
        // Above the wall only through the gap at (5, 4).
        const std::vector<int>* above = map.GetMeleeResult(5, 5);
        ASSERT_NE(above, nullptr) << "r = " << r;
        bool throughGap = false;
        for (const int t : *above) throughGap |= (t == map.GridToArrayIndex(5, 4) || t == map.GridToArrayIndex(5, 3));
        EXPECT_TRUE(throughGap);
    }

    // Close the gap: nothing above the wall is reachable, and a target up there is out of reach.
    // The unit's own search moves its id from its old tile to the one under its position.
    map.SetMapPoint(5, 4, ++id);
    map.CalculatePath(1, QelVector2(0.5f, 0.25f), 1);
    EXPECT_EQ(map.GetMapPoint(0, 0), 1);
    for (int z = 5; z < kZ; ++z)
        for (int x = 0; x < kX; ++x) EXPECT_EQ(map.GetMeleeResult(x, z), nullptr) << x << "," << z;
    EXPECT_EQ(map.GetShootResult(0, 0, 3, 7, QelFloat(1.0f)), nullptr);
    EXPECT_EQ(map.GetMeleeResult(-1, 0), nullptr);
    EXPECT_EQ(map.GetMeleeResult(0, 8), nullptr);
}

TEST(QelMap, SearchIsRepeatableAndOnlyTheSideOrderMatters) {
    QelMap map(kX, kZ);
    map.SetMapPoint(1, 1, 1);
    map.SetMapPoint(3, 4, 2);
    map.SetMapPoint(2, 2, 3);
    std::vector<std::vector<int>> first;
    for (int r : {0, 1, 2, 3, 4, 5, 6, 7, 10001}) {
        map.CalculatePath(1, 1, r);
        std::vector<int> all;
        for (int i = 0; i < kX * kZ; ++i) {
            const auto& info = map.PathFinding().GetInfo(i);
            all.push_back(info.m_JumpLength);
            all.insert(all.end(), info.m_Path.begin(), info.m_Path.end());
            all.push_back(-1);
        }
        if (r < 4) first.push_back(all);
        else EXPECT_EQ(all, first[static_cast<std::size_t>(r % 4)]) << "r = " << r;
    }
}

TEST(QelMap, ShooterAlreadyInRangeStaysAndTiesFollowTheParityRule) {
    QelMap map(kX, kZ);
    map.SetMapPoint(2, 0, 1);
    map.CalculatePath(2, 0, 0);
    const std::vector<int>* stay = map.GetShootResult(2, 0, 2, 2, QelFloat(2.0f));
    ASSERT_NE(stay, nullptr);
    EXPECT_TRUE(stay->empty());

    // Equal distances to the shooter at the same jump level: an odd coordinate sum keeps the lowest
    // tile index, an even one the highest. The target and the tile before it are occupied.
    map.SetMapPoint(2, 2, 2);
    map.SetMapPoint(2, 3, 3);
    map.CalculatePath(2, 0, 0);
    const std::vector<int>* odd = map.GetShootResult(2, 0, 2, 3, QelFloat(1.0f));  // sum 7
    ASSERT_NE(odd, nullptr);
    ASSERT_FALSE(odd->empty());
    EXPECT_EQ(odd->back(), map.GridToArrayIndex(1, 3));

    map.SetMapPoint(2, 2, 0);
    map.SetMapPoint(2, 4, 4);
    map.CalculatePath(2, 0, 0);
    const std::vector<int>* even = map.GetShootResult(2, 0, 2, 4, QelFloat(1.0f));  // sum 8
    ASSERT_NE(even, nullptr);
    ASSERT_FALSE(even->empty());
    EXPECT_EQ(even->back(), map.GridToArrayIndex(3, 4));
}

TEST(QelMap, TileAccessAndCopies) {
    QelMap map(kX, kZ);
    map.SetMapPoint(QelVector2(2.9f, 3.1f), 9);
    EXPECT_EQ(map.GetMapPoint(2, 3), 9);
    map.SetMapPoint(map.GridToArrayIndex(4, 4), 9);
    map.SetMapPoint(0, 0, -5);  // negative values count as free
    EXPECT_TRUE(map.IsFree(0, 0));
    map.ClearMapPoint(9);
    EXPECT_EQ(map.GetMapPoint(2, 3), 0);
    EXPECT_EQ(map.GetMapPoint(4, 4), 0);
    EXPECT_TRUE(map.InsideMap(QelVector2(5.9999f, 7.5f)));
    EXPECT_FALSE(map.InsideMap(QelVector2(-0.0001f, 0.0f)));  // floor of -0.0001 is -1

    EXPECT_ANY_THROW(map.GetMapPoint(6, 0));
    EXPECT_ANY_THROW(map.SetMapPoint(0, -1, 1));
    EXPECT_ANY_THROW(map.SetMapPoint(48, 1));
    EXPECT_ANY_THROW(map.CalculatePath(0, 8, 0));

    map.SetMapPoint(1, 2, 4);
    QelMap copy(kX, kZ);
    copy.CopyFrom(map);
    EXPECT_EQ(copy.Tiles(), map.Tiles());
    QelMap other = map;
    other.CalculatePath(0, 0, 0);  // the copy has its own search
    EXPECT_EQ(other.GetMeleeResult(0, 0)->size(), 0u);
    QelMap small(3, 3);
    EXPECT_ANY_THROW(small.CopyFrom(map));
}

TEST(QelNearestTileIterator, FirstAcceptedRingDecidesNearestCentreWins) {
    // Accept only tiles whose centre lies at x >= 4.
    QelNearestTileIterator it([](QelContext*, const QelVector2& p) { return p.x >= QelFloat(4.0f); });
    QelVector2 result;
    EXPECT_FALSE(it.FindTile(nullptr, QelVector2(2.2f, 3.7f), 0, result, false));
    EXPECT_EQ(result, QelVector2(2.0f, 3.0f));  // the start tile
    EXPECT_FALSE(it.FindTile(nullptr, QelVector2(2.2f, 3.7f), 1, result, false));
    EXPECT_EQ(result, QelVector2(2.0f, 3.0f));
    // Radius 2: of (4, 3), (4, 4) and (4, 2) in the first groups, (4, 3) is found at j = 0 and wins alone.
    EXPECT_TRUE(it.FindTile(nullptr, QelVector2(2.2f, 3.7f), 2, result, false));
    EXPECT_EQ(result, QelVector2(4.0f, 3.0f));
    // The start position itself when asked for and accepted.
    EXPECT_TRUE(it.FindTile(nullptr, QelVector2(4.5f, 1.25f), 3, result, true));
    EXPECT_EQ(result, QelVector2(4.0f, 1.0f));

    // Within one group the nearest centre wins: only the corner tiles of ring 1 are accepted, and
    // from (2.9, 2.9) the corner (3, 3) is the nearest of the four.
    QelNearestTileIterator corners([](QelContext*, const QelVector2& p) {
        return p.x != QelFloat(2.5f) && p.z != QelFloat(2.5f);
    });
    EXPECT_TRUE(corners.FindTile(nullptr, QelVector2(2.9f, 2.9f), 1, result, false));
    EXPECT_EQ(result, QelVector2(3.0f, 3.0f));
}

}  // namespace
