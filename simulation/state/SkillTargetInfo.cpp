// The desync-hash fold of a unit's cast target.
#include "simulation/state/SkillTargetInfo.h"

#include "simulation/kernel/QelCombineHash.h"

int32_t SkillTargetInfo::CombineHash(int32_t hash) const {
    hash = QelCombineHash::CombineHashByte(hash, static_cast<uint8_t>(m_TargetType));
    hash = m_TargetUnit.CombineHash(hash);
    return QelCombineHash::CombineHashVector(hash, m_TargetPosition);
}
