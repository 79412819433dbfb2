// A player's board grid: one signed 32-bit value per tile (the low 32 bits of the occupying unit's
// brain id, 0 when empty; free means 0 or less), with the jump search over it.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelPathFinding.h"
#include "simulation/kernel/QelVector2.h"

class QelMap {
public:
    struct Grid {
        int32_t x = 0;
        int32_t z = 0;
    };

    QelMap(int sizeX, int sizeZ);
    // A copy takes the tiles; the search result is scratch state and starts empty.
    QelMap(const QelMap& other);
    QelMap& operator=(const QelMap& other);

    int SizeX() const { return m_SizeX; }
    int SizeZ() const { return m_SizeZ; }

    int GridToArrayIndex(int x, int z) const { return x + z * m_SizeX; }
    Grid ArrayIndexToGrid(int index) const { return Grid{index % m_SizeX, index / m_SizeX}; }

    // Tile access; a tile outside the map fails an assertion.
    int32_t GetMapPoint(int x, int z) const;
    void SetMapPoint(int x, int z, int32_t v);
    void SetMapPoint(int index, int32_t v);
    void SetMapPoint(const QelVector2& pos, int32_t v);
    // Frees every tile that holds v.
    void ClearMapPoint(int32_t v);

    bool InsideMap(int gridX, int gridZ) const;
    bool InsideMap(const QelVector2& pos) const;
    bool IsFree(int x, int z) const { return m_Map[static_cast<std::size_t>(x + z * m_SizeX)] <= 0; }

    void Clear();
    // Copies all tiles of a map of the same size.
    void CopyFrom(const QelMap& src);

    // The search core: from a tile, with the draw that orders the sides of each ring.
    void CalculatePath(int gridX, int gridZ, int random) { m_PathFinding.CalculatePath(gridX, gridZ, random); }
    // A unit's search on plain values: its id leaves every tile, is written into the tile under
    // its position (occupied during the search), and the search runs from there. The caller
    // draws `random` (one Int(0, 10000) from the owning player's generator).
    void CalculatePath(int32_t id, const QelVector2& position, int random);
    const std::vector<int>* GetMeleeResult(int dstX, int dstZ) const { return m_PathFinding.GetResult(dstX, dstZ); }
    const std::vector<int>* GetShootResult(int shooterX, int shooterZ, int dstX, int dstZ, QelFloat shootRange) const {
        return m_PathFinding.GetResultWithShootRange(shooterX, shooterZ, dstX, dstZ, shootRange);
    }
    const QelPathFinding& PathFinding() const { return m_PathFinding; }

    const std::vector<int32_t>& Tiles() const { return m_Map; }

    // floor of a fixed-point coordinate: raw / 10000 truncated, minus 1 for a negative fraction.
    static int Floor(QelFloat v) { return QelFloat::RoundDown(v); }

private:
    std::vector<int32_t> m_Map;
    int32_t m_SizeX;
    int32_t m_SizeZ;
    QelPathFinding m_PathFinding;
};
