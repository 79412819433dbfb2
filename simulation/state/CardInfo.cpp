// The desync-hash fold of a card.
#include "simulation/state/CardInfo.h"

#include "simulation/kernel/QelCombineHash.h"

int32_t CardInfo::CombineHash(int32_t hash) const {
    hash = QelCombineHash::CombineHashShort(hash, m_Id);
    return QelCombineHash::CombineHashShort(hash, m_Lv);
}
