// Tile access of the board grid and the jump search over it.
#include "simulation/kernel/QelMap.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"

// ---- QelMap ----------------------------------------------------------------------------------

namespace {

// Keeps a board as one array of tile values, row after row, and finds jump paths across it. The
// map's CalculatePath marks the unit's tile and passes its grid position to the path finder, which
// reads the tiles through a pointer to its map. A search works in rounds, one more jump in each,
// and leaves a jump count and a path per tile. The two result getters only read these, so a search
// has to run first, and the next one overwrites the paths they point to. Results share the tiles'
// indices, so a new map size requires Resize.
std::size_t TileCount(int sizeX, int sizeZ) {
    QelDebug::Assert(sizeX > 0 && sizeZ > 0 && sizeX <= 1024 && sizeZ <= 1024,
                     [&] { return "QelMap size " + std::to_string(sizeX) + " x " + std::to_string(sizeZ); });
    return static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeZ);
}

}  // namespace

// TileCount checks the size before the tile vector is allocated. The class must keep declaring
// m_PathFinding after the sizes, because its constructor calls Resize, which reads them through
// this pointer.
QelMap::QelMap(int sizeX, int sizeZ)
    : m_Map(TileCount(sizeX, sizeZ), 0), m_SizeX(sizeX), m_SizeZ(sizeZ), m_PathFinding(this) {}

// The path finder is built anew on this map; a memberwise copy would keep pointing at the other
// map.
QelMap::QelMap(const QelMap& other)
    : m_Map(other.m_Map), m_SizeX(other.m_SizeX), m_SizeZ(other.m_SizeZ), m_PathFinding(this) {}

QelMap& QelMap::operator=(const QelMap& other) {
    if (this == &other) return *this;
    const bool resized = m_SizeX != other.m_SizeX || m_SizeZ != other.m_SizeZ;
    m_Map = other.m_Map;
    m_SizeX = other.m_SizeX;
    m_SizeZ = other.m_SizeZ;
    // Resize reads the sizes through the map, so it has to follow their assignment. With equal
    // sizes, the results of the last search stay until CalculatePath runs again.
    if (resized) m_PathFinding.Resize();
    return *this;
}

int32_t QelMap::GetMapPoint(int x, int z) const {
    // The coordinates are checked one by one because a wrong x can still give a valid index: on a
    // map 8 wide, (8, 0) would land on (0, 1).
    QelDebug::Assert(x >= 0 && x < m_SizeX, "");
    QelDebug::Assert(z >= 0 && z < m_SizeZ, "");
    return m_Map[static_cast<std::size_t>(GridToArrayIndex(x, z))];
}

void QelMap::SetMapPoint(int x, int z, int32_t v) {
    QelDebug::Assert(x >= 0 && x < m_SizeX, "");
    QelDebug::Assert(z >= 0 && z < m_SizeZ, "");
    m_Map[static_cast<std::size_t>(GridToArrayIndex(x, z))] = v;
}

void QelMap::SetMapPoint(int index, int32_t v) {
    QelDebug::Assert(index >= 0 && static_cast<std::size_t>(index) < m_Map.size(), "");
    m_Map[static_cast<std::size_t>(index)] = v;
}

// Flooring sends -0.5 to -1, which fails the assertion, where plain truncation would have written
// to row or column 0.
void QelMap::SetMapPoint(const QelVector2& pos, int32_t v) { SetMapPoint(Floor(pos.x), Floor(pos.z), v); }

void QelMap::ClearMapPoint(int32_t v) {
    for (int32_t& tile : m_Map)
        if (tile == v) tile = 0;
}

bool QelMap::InsideMap(int gridX, int gridZ) const {
    return gridX >= 0 && gridX < m_SizeX && gridZ >= 0 && gridZ < m_SizeZ;
}

bool QelMap::InsideMap(const QelVector2& pos) const { return InsideMap(Floor(pos.x), Floor(pos.z)); }

void QelMap::CalculatePath(int32_t id, const QelVector2& position, int random) {
    // Clearing comes first so that the unit's former tile doesn't block its own search. The mark
    // set afterwards replaces whatever the start tile held and remains after the search.
    ClearMapPoint(id);
    const int gx = Floor(position.x);
    const int gz = Floor(position.z);
    SetMapPoint(gx, gz, id);
    m_PathFinding.CalculatePath(gx, gz, random);
}

void QelMap::Clear() { std::fill(m_Map.begin(), m_Map.end(), 0); }

void QelMap::CopyFrom(const QelMap& src) {
    QelDebug::Assert(src.m_SizeX == m_SizeX && src.m_SizeZ == m_SizeZ,
                     "QelMap CopyFrom needs a map of the same size");
    m_Map = src.m_Map;
}

// ---- QelPathFinding ----------------------------------------------------------------------------

QelPathFinding::QelPathFinding(const QelMap* map) : m_Map(map) { Resize(); }

void QelPathFinding::Resize() {
    const std::size_t tiles = static_cast<std::size_t>(m_Map->SizeX()) * static_cast<std::size_t>(m_Map->SizeZ());
    // The reserve loop has to come after this, since copying an empty vector doesn't copy its
    // capacity.
    m_Result.assign(tiles, Info{});
    // Paths hold at most one tile per jump: reserving once keeps every search allocation-free.
    for (Info& info : m_Result) info.m_Path.reserve(QelConstants::PATHFINDING_JUMP_MAX);
    m_JumpLength1List.clear();
}

const QelPathFinding::Info& QelPathFinding::GetInfo(int index) const {
    QelDebug::Assert(index >= 0 && static_cast<std::size_t>(index) < m_Result.size(), "");
    return m_Result[static_cast<std::size_t>(index)];
}

// Lists the tiles one jump away from (x, z): straight runs of up to MOVE_MAX_STRAIGHT tiles, each
// ending at the first occupied tile or the border, and single diagonal steps. The list is a shared
// buffer that each call overwrites.
void QelPathFinding::FillLength1(int x, int z) {
    m_JumpLength1List.clear();
    const QelMap& map = *m_Map;
    const int sizeX = map.SizeX();
    const int sizeZ = map.SizeZ();
    auto open = [&](int tx, int tz) { return tx >= 0 && tx < sizeX && tz >= 0 && tz < sizeZ && map.IsFree(tx, tz); };
    static constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& dir : kStraight) {
        for (int step = 1; step <= QelConstants::MOVE_MAX_STRAIGHT; ++step) {
            const int tx = x + dir[0] * step;
            const int tz = z + dir[1] * step;
            if (!open(tx, tz)) break;
            m_JumpLength1List.push_back(map.GridToArrayIndex(tx, tz));
        }
    }
    if (std::min(sizeX, sizeZ) < 2) return;
    static constexpr int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const auto& dir : kDiagonal) {
        const int tx = x + dir[0];
        const int tz = z + dir[1];
        if (!open(tx, tz)) continue;
        // A diagonal step needs one of the two tiles beside it free: (2, 2) to (3, 3) needs (2, 3)
        // or (3, 2). Both lie inside the map because the start and the target do, so IsFree needs
        // no bounds check here.
        if (map.IsFree(x, tz) || map.IsFree(tx, z)) m_JumpLength1List.push_back(map.GridToArrayIndex(tx, tz));
    }
}

int QelPathFinding::GridLength(const Info& info) const {
    // Infinite means the length hasn't been stored, so it is summed from the path. The path omits
    // the start tile, so the first leg isn't counted: (2, 0), (3, 1) gives 1 + 1 = 2.
    if (info.m_GridLength != Infinite) return info.m_GridLength;
    int length = 0;
    for (std::size_t i = 1; i < info.m_Path.size(); ++i) {
        const QelMap::Grid a = m_Map->ArrayIndexToGrid(info.m_Path[i - 1]);
        const QelMap::Grid b = m_Map->ArrayIndexToGrid(info.m_Path[i]);
        length += std::abs(a.x - b.x) + std::abs(a.z - b.z);
    }
    return length;
}

// Tries to extend the path of tile c by one jump to each tile FillLength1 lists. A target with a
// higher count takes the new path; one already reached in this round changes only if the new path
// is shorter on the grid.
void QelPathFinding::Stretch(int c, int jumpCount) {
    Info& from = m_Result[static_cast<std::size_t>(c)];
    if (from.m_JumpLength != jumpCount - 1) return;
    const QelMap::Grid cg = m_Map->ArrayIndexToGrid(c);
    FillLength1(cg.x, cg.z);
    for (const int t : m_JumpLength1List) {
        Info& to = m_Result[static_cast<std::size_t>(t)];
        if (jumpCount < to.m_JumpLength) {
            to.m_JumpLength = jumpCount;
            // Bit n records that some tile was reached with n jumps, which lets CalculatePath stop
            // early. The shift is defined only while jumpCount is below the bit width of unsigned.
            m_Reached |= 1u << jumpCount;
            to.m_GridLength = Infinite;
            to.m_Path = from.m_Path;
            to.m_Path.push_back(t);
        } else if (jumpCount == to.m_JumpLength) {
            const int oldLength = GridLength(to);
            // back() has an element here: rounds start at 2, so the tile jumped from was reached
            // by at least one jump.
            const QelMap::Grid last = m_Map->ArrayIndexToGrid(from.m_Path.back());
            const QelMap::Grid tg = m_Map->ArrayIndexToGrid(t);
            const int newLength = GridLength(from) + std::abs(last.x - tg.x) + std::abs(last.z - tg.z);
            // On equal lengths the path found first stays, so the scan order of CalculatePath
            // decides such ties.
            if (newLength < oldLength) {
                to.m_GridLength = newLength;
                to.m_Path = from.m_Path;
                to.m_Path.push_back(t);
            }
        }
    }
}

void QelPathFinding::CalculatePath(int gridX, int gridZ, int random) {
    const QelMap& map = *m_Map;
    QelDebug::Assert(map.InsideMap(gridX, gridZ), "");
    for (Info& info : m_Result) {
        info.m_JumpLength = Infinite;
        info.m_GridLength = Infinite;
        // clear() keeps the capacity that Resize reserved.
        info.m_Path.clear();
    }
    // The start has zero jumps and an empty path, so GetResult returns an empty vector for it and
    // not null.
    m_Result[static_cast<std::size_t>(map.GridToArrayIndex(gridX, gridZ))].m_JumpLength = 0;
    FillLength1(gridX, gridZ);
    m_Reached = 0;
    for (const int t : m_JumpLength1List) {
        Info& info = m_Result[static_cast<std::size_t>(t)];
        info.m_JumpLength = 1;
        info.m_Path.push_back(t);
        m_Reached |= 1u << 1;
    }

    static constexpr int kSideOrders[4][4] = {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 3, 2, 4}, {4, 2, 3, 1}};
    // The double remainder also folds negative draws into 0..3: -1 becomes 3 and 6 becomes 2, the
    // order 1, 3, 2, 4.
    const int(&order)[4] = kSideOrders[((random % 4) + 4) % 4];
    const int sizeX = map.SizeX();
    const int sizeZ = map.SizeZ();
    const int maxDelta = std::min(sizeX, sizeZ) - 1;

    // A round stretches only from the tiles the round before reached: once a round reaches none,
    // no later one can reach any.
    auto stretch = [this](int c, int jumpCount) {
        if (m_Result[static_cast<std::size_t>(c)].m_JumpLength == jumpCount - 1) Stretch(c, jumpCount);
    };
    for (int jumpCount = 2; jumpCount < QelConstants::PATHFINDING_JUMP_MAX; ++jumpCount) {
        if ((m_Reached & (1u << (jumpCount - 1))) == 0) break;
        for (int delta = 1; delta <= maxDelta; ++delta) {
            for (const int side : order) {
                switch (side) {
                    case 1:
                    case 2: {
                        const int z = side == 1 ? gridZ - delta : gridZ + delta;
                        // This break leaves only the switch, so the remaining sides of the ring
                        // are still scanned.
                        if (z < 0 || z >= sizeZ) break;
                        const int xEnd = std::min(sizeX - 1, gridX + delta);
                        for (int x = std::max(0, gridX - delta); x <= xEnd; ++x)
                            stretch(map.GridToArrayIndex(x, z), jumpCount);
                        break;
                    }
                    default: {
                        // The columns leave out both end rows, which belong to the rows.
                        const int x = side == 3 ? gridX - delta : gridX + delta;
                        if (x < 0 || x >= sizeX) break;
                        const int zEnd = std::min(sizeZ - 1, gridZ + delta);
                        for (int z = std::max(0, gridZ - delta) + 1; z < zEnd; ++z)
                            stretch(map.GridToArrayIndex(x, z), jumpCount);
                        break;
                    }
                }
            }
        }
    }
}

// Null means outside the map or not reached. A tile occupied during the search is null too, apart
// from the start, because FillLength1 lists only free tiles.
const std::vector<int>* QelPathFinding::GetResult(int gridX, int gridZ) const {
    if (!m_Map->InsideMap(gridX, gridZ)) return nullptr;
    const Info& info = m_Result[static_cast<std::size_t>(m_Map->GridToArrayIndex(gridX, gridZ))];
    return info.m_JumpLength < Infinite ? &info.m_Path : nullptr;
}

// Finds the tile to shoot from: the lowest jump count with a tile in range of the target wins, and
// within that count the tile nearest the shooter. Level 0 is the search's start, so if that
// qualifies the result is an empty path.
const std::vector<int>* QelPathFinding::GetResultWithShootRange(int shooterX, int shooterZ, int dstX, int dstZ,
                                                                QelFloat shootRange) const {
    const QelFloat r2 = shootRange * shootRange;
    QelFloat best = QelFloat::FromScaledValue(10000000);
    // Decides ties in distance: an even sum lets a later index replace an earlier one, an odd sum
    // keeps the first. Shooter (1, 2) and target (4, 4) add up to 11, so the lowest index wins.
    const bool evenSum = ((static_cast<int64_t>(shooterX) + shooterZ + dstX + dstZ) % 2) == 0;
    const QelVector2 target(static_cast<float>(dstX), static_cast<float>(dstZ));
    const QelVector2 shooter(static_cast<float>(shooterX), static_cast<float>(shooterZ));
    const int tiles = static_cast<int>(m_Result.size());
    for (int level = 0; level < QelConstants::PATHFINDING_JUMP_MAX; ++level) {
        int answer = -1;
        for (int j = 0; j < tiles; ++j) {
            if (m_Result[static_cast<std::size_t>(j)].m_JumpLength != level) continue;
            const QelMap::Grid g = m_Map->ArrayIndexToGrid(j);
            const QelVector2 tile(static_cast<float>(g.x), static_cast<float>(g.z));
            const QelFloat c = (tile - target).sqrMagnitude();
            const QelFloat e = (tile - shooter).sqrMagnitude();
            // Squared distances avoid a root: range 2.5 gives 6.25, so a tile off by (2, 1) with 5
            // is in range and one off by (2, 2) with 8 is not. The initial best also acts as a
            // ceiling on the distance to the shooter.
            if (c <= r2 && (e < best || (e == best && evenSum))) {
                best = e;
                answer = j;
            }
        }
        if (answer >= 0) return &m_Result[static_cast<std::size_t>(answer)].m_Path;
    }
    return nullptr;
}
