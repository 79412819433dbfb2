// The level record: lookup in the current frame, initial values and its desync-hash fold.
#include "simulation/state/QelBrainData_Level.h"

#include <stdexcept>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelContext.h"

QelBrainData_Level* QelBrainData_Level::GetLevelBrain(const QelContext* context) {
    if (context == nullptr) return nullptr;
    return QelBrainCast<QelBrainData_Level>(context->LevelBrain());
}

void QelBrainData_Level::Init() { m_DynamicStruct.m_DuelDamageFactor = 0; }

int32_t QelBrainData_Level::HashDynamic(int32_t hash) const {
    const QelDynamicBrainStruct_Level& d = m_DynamicStruct;
    hash = QelCombineHash::CombineHashShort(hash, d.m_Round);
    hash = QelCombineHash::CombineHashBool(hash, d.m_IsNeutral);
    hash = QelCombineHash::CombineHashBool(hash, d.m_CheckRedundantUnits);
    hash = QelCombineHash::CombineHashShort(hash, d.m_IdleTime);
    hash = QelCombineHash::CombineHashShort(hash, d.m_RunFinishState);
    hash = QelCombineHash::CombineHashShort(hash, d.m_DuelDamageFactor);
    return QelCombineHash::CombineHashLong(hash, d.m_RunFinishTime.i());
}

void QelBrainData_Level::ReadDynamicFromStream(QelReadStream&) {
    throw std::logic_error("QelBrainData_Level: ReadDynamicFromStream is not implemented");
}

void QelBrainData_Level::WriteDynamicToStream(QelWriteStream&) const {
    throw std::logic_error("QelBrainData_Level: WriteDynamicToStream is not implemented");
}

namespace {
// The context makes records of this class for the kind once this file is linked in.
const bool kRecordClassRegistered = (QelContext::RegisterBrainRecordClass<QelBrainData_Level>(eQelAIType::Level), true);
}  // namespace
