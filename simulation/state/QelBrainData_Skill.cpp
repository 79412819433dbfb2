// The skill record: target list, lookups, desync-hash fold, and the row defaults of the buff
// answers.
#include "simulation/state/QelBrainData_Skill.h"

#include <stdexcept>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"

namespace {

// Entries are matched by brain id together with kind, never by record address, so another record
// of the same brain still counts as listed. The scan is linear and stops at the first match.
bool ListContains(const std::optional<std::vector<QelBrainInfo>>& list, const QelBrainData* brain) {
    // The const data is checked before BrainId and TypeAI are asked; a null brain, or one without
    // const data, counts as not listed.
    if (!list || brain == nullptr || !brain->m_ConstData) return false;
    const int64_t id = brain->BrainId();
    const eQelAIType kind = brain->TypeAI();
    for (const QelBrainInfo& entry : *list) {
        // Both ids are compared as 64-bit values. The kind has to agree as well, so an equal id on
        // a brain of another kind is no match.
        if (static_cast<int64_t>(entry.m_BrainId) == id && entry.m_TypeAI == kind) return true;
    }
    return false;
}

// Null means the skill has no table row. RowValue, RowFlag and GetBuffStun turn that into zero or
// false, so a skill without a row acts as a buff with no effect.
const TableSkillStruct* RowOf(const QelBrainData_Skill& skill) {
    const TableSkillData* row = skill.TableConfig();
    return row ? &row->Ref() : nullptr;
}

// The column is passed as a pointer to member, so each float answer below only names its field. A
// missing row gives zero, which is neutral for callers that add the answer and also for those that
// multiply by 1 plus it.
QelFloat RowValue(const QelBrainData_Skill& skill, float TableSkillStruct::*column) {
    const TableSkillStruct* row = RowOf(skill);
    return row ? QelFloat(row->*column) : QelFloat();
}

// The row test comes first, and && stops there when the row is missing, so the column is not read
// through a null pointer.
bool RowFlag(const QelBrainData_Skill& skill, bool TableSkillStruct::*column) {
    const TableSkillStruct* row = RowOf(skill);
    return row != nullptr && row->*column;
}

}  // namespace

// ---- target lists -------------------------------------------------------------------------

void QelDynamicBrainStruct_Skill::AddTargetToList(const QelBrainData* brain) {
    // Init creates the list, so a call before Init fails here. Nothing filters duplicates: adding
    // a brain twice leaves two entries, and HashDynamic folds both. A caller that wants one entry
    // per brain asks ContainsTargetInList first.
    QelDebug::Assert(m_TargetBrainList.has_value(), "AddTargetToList: the skill has no target list");
    QelBrainInfo info;
    info.Set(brain);
    m_TargetBrainList->push_back(info);
}

bool QelDynamicBrainStruct_Skill::ContainsTargetInList(const QelBrainData* brain) const {
    return ListContains(m_TargetBrainList, brain);
}

// ---- record -------------------------------------------------------------------------------

const std::shared_ptr<QelBrainConstData>& QelBrainData_Skill::CasterConst() const {
    return m_ConstData->m_SpawnStruct.m_Parent;
}

QelBrainData_Player* QelBrainData_Skill::PlayerBrain() const {
    return QelBrainCast<QelBrainData_Player>(m_DynamicStruct.m_PlayerBrain.Get(Context()));
}

// Room for the brains a skill usually affects, taken now so that its ticks do not allocate for them.
void QelBrainData_Skill::Init() { m_DynamicStruct.m_TargetBrainList.emplace().reserve(8); }

int32_t QelBrainData_Skill::HashDynamic(int32_t hash) const {
    const QelDynamicBrainStruct_Skill& d = m_DynamicStruct;
    // Each step takes the hash so far and returns the next one, so the order of the folds is part
    // of the result. Keep it fixed wherever hashes are compared.
    hash = d.m_TargetBrain.CombineHash(hash);
    hash = d.m_PlayerBrain.CombineHash(hash);
    // A missing list and an empty one both fold nothing, so the hash does not tell them apart.
    if (d.m_TargetBrainList) {
        for (const QelBrainInfo& entry : *d.m_TargetBrainList) hash = entry.CombineHash(hash);
    }
    hash = QelCombineHash::CombineHashVector(hash, d.m_TargetPosition);
    hash = QelCombineHash::CombineHashVector(hash, d.m_Direction);
    return QelCombineHash::CombineHashLong(hash, d.m_Duration.i());
}

void QelBrainData_Skill::ReadDynamicFromStream(QelReadStream&) {
    throw std::logic_error("QelBrainData_Skill: ReadDynamicFromStream is not implemented");
}

void QelBrainData_Skill::WriteDynamicToStream(QelWriteStream&) const {
    throw std::logic_error("QelBrainData_Skill: WriteDynamicToStream is not implemented");
}

// ---- buff answers -------------------------------------------------------------------------

QelFloat QelSkillBuffLogic::GetBuffDamageScale(const QelBrainData_Skill& skill) {
    return RowValue(skill, &TableSkillStruct::BuffDamageScale);
}
QelFloat QelSkillBuffLogic::GetBuffSpeedScale(const QelBrainData_Skill& skill) {
    return RowValue(skill, &TableSkillStruct::BuffSpeedScale);
}
// The attacker and the damage element stay unnamed because the row default is the same for every
// hit. A logic that overrides this answer can make it depend on them.
QelFloat QelSkillBuffLogic::GetBuffDamageTakenScale(const QelBrainData_Skill& skill, const QelBrainConstData*,
                                                     eQelDamageElementType) {
    return RowValue(skill, &TableSkillStruct::BuffDamageTakenScale);
}
bool QelSkillBuffLogic::GetBuffStun(const QelBrainData_Skill& skill) {
    // BuffStun is an eStunType rather than a bool, so it cannot go through RowFlag; a kind other
    // than None counts as a stun.
    const TableSkillStruct* row = RowOf(skill);
    return row != nullptr && row->BuffStun != eStunType::None;
}
bool QelSkillBuffLogic::GetBuffMute(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowFlag(skill, &TableSkillStruct::BuffMute);
}
QelFloat QelSkillBuffLogic::GetBuffCleave(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowValue(skill, &TableSkillStruct::BuffCleave);
}
bool QelSkillBuffLogic::GetBuffDisarm(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowFlag(skill, &TableSkillStruct::BuffDisarm);
}
// Unlike the mute and disarm answers, this one gets no holder, so an override can judge by the
// skill record alone.
bool QelSkillBuffLogic::GetBuffStaticPosition(const QelBrainData_Skill& skill) {
    return RowFlag(skill, &TableSkillStruct::BuffStaticPosition);
}
QelFloat QelSkillBuffLogic::GetBuffPhysicResistAmount(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowValue(skill, &TableSkillStruct::BuffPhysicResist);
}
QelFloat QelSkillBuffLogic::GetBuffMagicResistAmount(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowValue(skill, &TableSkillStruct::BuffMagicResist);
}
QelFloat QelSkillBuffLogic::GetBuffEvasionRate(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowValue(skill, &TableSkillStruct::BuffEvasion);
}
QelFloat QelSkillBuffLogic::GetBuffHpRec(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowValue(skill, &TableSkillStruct::BuffHpRec);
}
QelFloat QelSkillBuffLogic::GetBuffMiss(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return RowValue(skill, &TableSkillStruct::BuffMiss);
}

// The unit's buff walk calls this for each live buff, so the caller always has an object to ask
// and needs no null check of its own.
QelSkillBuffLogic& QelSkillBuffLogic::Of(QelBrainLogic* logic) {
    // One shared object serves every skill whose logic offers no answers. It is built on the first
    // call and lives until the program ends, so the class must not keep per-skill state; the skill
    // is passed into each question instead.
    static QelSkillBuffLogic rowDefaults;
    if (auto* answers = QelBrainLogic::As<QelSkillBuffLogic>(logic)) return *answers;
    return rowDefaults;
}

namespace {
// The context makes records of this class for the kind once this file is linked in.
const bool kRecordClassRegistered = (QelContext::RegisterBrainRecordClass<QelBrainData_Skill>(eQelAIType::Skill), true);
}  // namespace
