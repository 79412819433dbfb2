// Skills aimed at one opponent that sit on it as a timed buff: the throw to the free tile farthest
// from the target with damage on landing, the poison with a fading slow, and the delayed punch.
#pragma once

#include "simulation/kernel/QelMap.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- throw --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_Toss : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    // The free cell farthest from the target (the first in scan order among equals); x = z = -1
    // when no free cell lies at a distance above 0.
    static void FindFarthestPoint(const QelMap& map, const QelBrainData_Unit& target, int& x, int& z);
};
class QelBrainLogic_Skill_Toss : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Toss> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- poison -------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_ViperStrike : public QelStateLogic_SkillIdle_Dot {};
class QelBrainLogic_Skill_ViperStrike : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ViperStrike> {
public:
    // From "SlowStart" at the cast to "SlowEnd" at Duration, linearly.
    QelFloat GetBuffSpeedScale(const QelBrainData_Skill& skill) override;
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- punch --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_WalrusPunch : public QelStateLogic_SkillIdle_Buff {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_WalrusPunch : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_WalrusPunch> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
