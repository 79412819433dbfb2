// The projectile record: target list, shooter and skill lookups, and the stream form.
#include "simulation/state/QelBrainData_Ammo.h"

#include <stdexcept>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelContext.h"

// Keeps the list of brains a projectile has hit, finds its player in the current frame and the
// rows of its shooter and skill through the const data, and streams the flight values. The shooter
// and skill lookups need the record to have const data, while the player lookup gives null without
// it.
void QelDynamicBrainStruct_Ammo::AddTargetToList(const QelBrainData* brain) {
    QelDebug::Assert(m_TargetBrainList.has_value(), "AddTargetToList: the projectile has no target list");
    QelBrainInfo info;
    info.Set(brain);
    m_TargetBrainList->push_back(info);
}

bool QelDynamicBrainStruct_Ammo::ContainsTargetInList(const QelBrainData* brain) const {
    if (!m_TargetBrainList || brain == nullptr || !brain->m_ConstData) return false;
    const int64_t id = brain->BrainId();
    for (const QelBrainInfo& entry : *m_TargetBrainList) {
        // The slot is not compared, so a reference taken as id 7, Unit, slot 3 still matches unit
        // 7 in slot 5; skill 7 does not match.
        if (static_cast<int64_t>(entry.m_BrainId) == id && entry.m_TypeAI == brain->TypeAI()) return true;
    }
    return false;
}

QelBrainData_Player* QelBrainData_Ammo::PlayerBrain() const {
    return QelBrainCast<QelBrainData_Player>(m_DynamicStruct.m_PlayerBrain.Get(Context()));
}

const std::shared_ptr<QelBrainConstData>& QelBrainData_Ammo::ShooterConst() const {
    return m_ConstData->m_SpawnStruct.m_Parent;
}

const TableUnit::TableUnitData* QelBrainData_Ammo::ShooterData() const {
    const std::shared_ptr<QelBrainConstData>& shooter = ShooterConst();
    if (!shooter) return nullptr;
    // The pointer form of any_cast gives null for an empty value or another type instead of
    // throwing; on success it points at the stored row pointer, hence the second dereference
    // below.
    const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&shooter->m_InputStruct.m_ConfigData);
    return row ? *row : nullptr;
}

const TableSkillData* QelBrainData_Ammo::SkillData() const {
    const QelSpawnStruct& spawn = m_ConstData->m_SpawnStruct;
    if (spawn.m_IdInMyClass == 0) return nullptr;
    return ConfigLibInterface::Instance().GetSkillData(static_cast<eSkillId>(spawn.m_IdInMyClass), spawn.m_Level);
}

void QelBrainData_Ammo::ReadDynamicFromStream(QelReadStream& r) {
    QelDynamicBrainStruct_Ammo& d = m_DynamicStruct;
    // The order must stay that of WriteDynamicToStream, so a change to one goes into both.
    d.m_TargetBrain.ReadFromStream(r);
    d.m_TargetPosition = r.ReadSmallQelVector2();
    d.m_Duration = r.ReadSmallQelFloat();
    d.m_Timer = r.ReadSmallQelFloat();
}

void QelBrainData_Ammo::WriteDynamicToStream(QelWriteStream& w) const {
    const QelDynamicBrainStruct_Ammo& d = m_DynamicStruct;
    d.m_TargetBrain.WriteToStream(w);
    w.WriteSmallQelVector2(d.m_TargetPosition);
    w.WriteSmallQelFloat(d.m_Duration);
    w.WriteSmallQelFloat(d.m_Timer);
}

int32_t QelBrainData_Ammo::HashDynamic(int32_t) const {
    // A loop that hashes a frame's brains has to leave this kind out.
    throw std::logic_error("QelBrainData_Ammo: projectiles are never hashed");
}

namespace {
// The context makes records of this class for the kind once this file is linked in.
const bool kRecordClassRegistered = (QelContext::RegisterBrainRecordClass<QelBrainData_Ammo>(eQelAIType::Ammo), true);
}  // namespace
