// The ring walk of QelNearestTileIterator: offsets in a fixed order, the first group with an
// accepted tile decides, the nearest tile centre within it wins.
#include "simulation/kernel/QelNearestTileIterator.h"

#include "simulation/kernel/QelMap.h"

// Candidates are tested as whole tiles through the caller's handler, and distances are taken from
// the exact start position to each tile centre. Offsets in one group are equally far from the
// start tile, so where startPos lies inside its tile picks the winner: from (2.3, 5.5), tile (1,
// 5) at about 0.64 beats (3, 5) at about 1.44. The handler gets startPos itself for the start tile
// but the centre for ring tiles.
bool QelNearestTileIterator::FindTile(QelContext* context, const QelVector2& startPos, int radiusToIterate,
                                      QelVector2& resultPos, bool includeStartPos) const {
    const int bx = QelMap::Floor(startPos.x);
    const int bz = QelMap::Floor(startPos.z);
    const QelVector2 base(static_cast<float>(bx), static_cast<float>(bz));
    if (includeStartPos && m_CheckTileHandler(context, startPos)) {
        resultPos = base;
        return true;
    }
    // Written while startPos is still needed by check, so the caller must pass two different
    // objects.
    resultPos = QelVector2::zero();
    // The starting bound doubles as the mark for "nothing accepted yet".
    const QelFloat startSqrDis = QelFloat::FromScaledValue(10000000000LL);
    QelFloat minSqrDis = startSqrDis;
    const QelVector2 half(0.5f, 0.5f);

    auto check = [&](int ox, int oz) {
        const QelVector2 tile = base + QelVector2(static_cast<float>(ox), static_cast<float>(oz));
        const QelVector2 centre = tile + half;
        if (!m_CheckTileHandler(context, centre)) return;
        const QelFloat d = (startPos - centre).sqrMagnitude();
        // Strictly less, so on a tie the tile tried first stays.
        if (d < minSqrDis) {
            minSqrDis = d;
            resultPos = tile;
        }
    };

    for (int i = 1; i <= radiusToIterate; ++i) {
        for (int j = 0; j <= i; ++j) {
            if (j == 0) {
                check(i, 0);
                check(-i, 0);
                check(0, i);
                check(0, -i);
            } else if (j < i) {
                const int order[8][2] = {{i, j}, {i, -j}, {-i, j}, {-i, -j}, {j, i}, {-j, i}, {j, -i}, {-j, -i}};
                for (const auto& o : order) check(o[0], o[1]);
            } else {
                check(i, i);
                check(-i, i);
                check(i, -i);
                check(-i, -i);
            }
            if (minSqrDis < startSqrDis) return true;
        }
    }
    resultPos = base;
    return false;
}
