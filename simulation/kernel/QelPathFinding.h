// The jump search of a board: breadth counted in jumps (up to two tiles straight or one
// diagonally), the ring visiting order chosen by one random draw, and the melee and shooting
// answers read from the last search.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelFloat.h"

class QelMap;

class QelPathFinding {
public:
    static constexpr int Infinite = 500;

    struct Info {
        int32_t m_JumpLength = Infinite;
        int32_t m_GridLength = Infinite;
        std::vector<int> m_Path;  // landing tiles from the first jump to this tile; start excluded
    };

    explicit QelPathFinding(const QelMap* map);
    // Bound to its map: a map copy builds a search of its own.
    QelPathFinding(const QelPathFinding&) = delete;
    QelPathFinding& operator=(const QelPathFinding&) = delete;

    // Searches from (gridX, gridZ), which must lie on the map; random chooses the side order.
    void CalculatePath(int gridX, int gridZ, int random);
    // The path to a tile of the last search (empty for the start tile), or null when the tile is
    // outside the map or unreachable. The view changes with the next search.
    const std::vector<int>* GetResult(int gridX, int gridZ) const;
    // The path to the tile of the fewest jumps from which the target tile is within shootRange,
    // nearest to the shooter; null when no reachable tile is in range.
    const std::vector<int>* GetResultWithShootRange(int shooterX, int shooterZ, int dstX, int dstZ,
                                                    QelFloat shootRange) const;

    // The last search's record of one tile.
    const Info& GetInfo(int index) const;

    // Resizes the per-tile records after the map changed size.
    void Resize();

private:
    void FillLength1(int x, int z);
    void Stretch(int c, int jumpCount);
    int GridLength(const Info& info) const;

    const QelMap* m_Map;
    std::vector<Info> m_Result;
    // The tiles one jump from a tile: at most two straight steps in four directions and four
    // diagonals.
    struct Jumps {
        std::array<int, 4 * QelConstants::MOVE_MAX_STRAIGHT + 4> m_Tiles{};
        int m_Count = 0;
        const int* begin() const { return m_Tiles.data(); }
        const int* end() const { return m_Tiles.data() + m_Count; }
        void push_back(int tile) { m_Tiles[static_cast<std::size_t>(m_Count++)] = tile; }
        void clear() { m_Count = 0; }
    };
    Jumps m_JumpLength1List;
    uint32_t m_Reached = 0;  // bit j: the last search reached a tile in j jumps
};
