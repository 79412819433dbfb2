// Finds the tile nearest to a position that passes a caller's test, ring by ring around it.
#pragma once

#include <functional>
#include <utility>

#include "simulation/kernel/QelVector2.h"

class QelContext;

class QelNearestTileIterator {
public:
    using CheckTileHandler = std::function<bool(QelContext* context, const QelVector2& position)>;

    explicit QelNearestTileIterator(CheckTileHandler handler) : m_CheckTileHandler(std::move(handler)) {}

    // resultPos gets the corner of the accepted tile; with includeStartPos the start position itself
    // is tried first. On failure resultPos is the start tile and the result false.
    bool FindTile(QelContext* context, const QelVector2& startPos, int radiusToIterate, QelVector2& resultPos,
                  bool includeStartPos) const;

private:
    CheckTileHandler m_CheckTileHandler;
};
