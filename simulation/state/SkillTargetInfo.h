// The target a unit chose for its next cast: a unit, a point on the board, or nothing. Kept in the
// unit's record, so it is snapshotted and hashed with the unit.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelVector2.h"
#include "simulation/state/QelBrainInfo.h"

struct SkillTargetInfo {
    enum class TargetType : uint8_t { None = 0, Unit = 1, Position = 2 };

    TargetType m_TargetType = TargetType::None;
    QelBrainInfo m_TargetUnit;
    QelVector2 m_TargetPosition;

    TargetType InfoType() const { return m_TargetType; }
    const QelBrainInfo& TargetUnit() const { return m_TargetUnit; }
    const QelVector2& TargetPosition() const { return m_TargetPosition; }

    // Refers to the unit (the empty reference for none); kind Unit; the point is kept.
    void SetTargetUnit(const QelBrainData* unit) {
        m_TargetUnit.Set(unit);
        m_TargetType = TargetType::Unit;
    }
    // Stores the point; kind Position; the reference is kept.
    void SetTargetPosition(const QelVector2& point) {
        m_TargetPosition = point;
        m_TargetType = TargetType::Position;
    }
    // Kind None, empty reference, point (0, 0).
    void Clear() { *this = SkillTargetInfo{}; }

    // The kind as a byte, the reference, then the point.
    int32_t CombineHash(int32_t hash) const;

    bool operator==(const SkillTargetInfo& o) const {
        return m_TargetType == o.m_TargetType && m_TargetUnit == o.m_TargetUnit && m_TargetPosition == o.m_TargetPosition;
    }
};
