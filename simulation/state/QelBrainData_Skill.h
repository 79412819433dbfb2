// The record of one cast skill, buff, aura or synergy effect, and the questions a unit asks the
// logic of each skill brain that acts on it as a buff.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/TableSkill.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelStorageKeeping.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainInfo.h"

class QelBrainData_Player;
class QelBrainData_Skill;
class QelBrainData_Unit;

struct QelDynamicBrainStruct_Skill {
    QelBrainInfo m_TargetBrain;  // the unit the skill acts on; for a buff, the unit carrying it
    QelBrainInfo m_PlayerBrain;  // the player the skill belongs to
    QelStorageKeepingList<QelBrainInfo> m_TargetBrainList;  // brains already affected, in order
    QelVector2 m_TargetPosition;
    QelVector2 m_Direction;  // the spell-shield buff keeps its remaining charge in x
    QelFloat m_Duration;     // raw -10000 (-1) means endless

    const std::optional<std::vector<QelBrainInfo>>& TargetBrainList() const { return m_TargetBrainList; }
    // Appends a reference to the brain; the list must exist (a failed assertion otherwise).
    void AddTargetToList(const QelBrainData* brain);
    // True when an entry carries the brain's id and kind; a missing list contains nothing.
    bool ContainsTargetInList(const QelBrainData* brain) const;
};

class QelBrainData_Skill final : public QelBrainDataOf<QelDynamicBrainStruct_Skill, TableSkillData> {
public:
    static constexpr eQelAIType kRecordClass = eQelAIType::Skill;
    QelBrainData_Skill() : QelBrainDataOf<QelDynamicBrainStruct_Skill, TableSkillData>(kRecordClass) {}

    // Const data of the brain that cast the skill (the spawn record's parent); may be null.
    const std::shared_ptr<QelBrainConstData>& CasterConst() const;
    // m_PlayerBrain resolved in the current frame.
    QelBrainData_Player* PlayerBrain() const;
    QelBrainLogic* SkillLogic() const { return Logic(); }

    // A new empty target list.
    void Init() override;
    // Room for the brains an aura affects over a long fight (up to 80 seen in a match).
    void ReserveForCopies() override { m_DynamicStruct.m_TargetBrainList.ReserveStorage(128); }
    // Target, player, each target-list entry (none when the list is null), target position,
    // direction and duration.
    int32_t HashDynamic(int32_t hash) const override;
    // The skill has no stream form: both throw std::logic_error.
    void ReadDynamicFromStream(QelReadStream& r) override;
    void WriteDynamicToStream(QelWriteStream& w) const override;
};

// What a unit asks the logic of a skill brain in its buff list. Every skill logic offers these
// answers; the defaults read the skill brain's own row (a float column through the number's float
// constructor). Logics that do not offer them are answered by these defaults.
class QelSkillBuffLogic {
public:
    virtual ~QelSkillBuffLogic() = default;

    virtual QelFloat GetBuffDamageScale(const QelBrainData_Skill& skill);
    virtual QelFloat GetBuffSpeedScale(const QelBrainData_Skill& skill);
    virtual QelFloat GetBuffDamageTakenScale(const QelBrainData_Skill& skill, const QelBrainConstData* attacker,
                                             eQelDamageElementType damageType);
    virtual bool GetBuffStun(const QelBrainData_Skill& skill);
    virtual bool GetBuffMute(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual QelFloat GetBuffCleave(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual bool GetBuffDisarm(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual bool GetBuffStaticPosition(const QelBrainData_Skill& skill);
    virtual QelFloat GetBuffPhysicResistAmount(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual QelFloat GetBuffMagicResistAmount(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual QelFloat GetBuffEvasionRate(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual QelFloat GetBuffHpRec(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);
    virtual QelFloat GetBuffMiss(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder);

    // The buff answers of a skill brain's logic: the logic itself when it offers them, else the
    // row defaults.
    static QelSkillBuffLogic& Of(QelBrainLogic* logic);
};
