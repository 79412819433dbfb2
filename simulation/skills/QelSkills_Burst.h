// Area bursts around the point of the cast: the growing and shrinking ring, the growing disc, the
// souls flying out on lines, and the two single bursts (one at once, one after a spin).
#pragma once

#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- ring ---------------------------------------------------------------------------------

// A ring grows to Radius in the first half of Duration and shrinks back in the second, hitting
// each opponent once per direction; the damage runs from the low end of DamageRange at the centre
// to the high end at Radius.
class QelStateLogic_SkillIdle_PlasmaField : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
    static void TargetTakeDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target, QelFloat distance);
};
class QelBrainLogic_Skill_PlasmaField : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_PlasmaField> {};

// ---- disc ---------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_Ravage : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_Ravage : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Ravage> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};

// ---- souls --------------------------------------------------------------------------------

// "Line" souls fly from the centre to Radius over Duration in evenly spaced directions; each hits
// every opponent it passes once. The hit list holds ten slots per line.
class QelStateLogic_SkillIdle_RequiemOfSouls : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
    static void InitTargetList(QelBrainData_Skill& skill, int32_t lines);
    static void UpdateDamage(QelBrainData_Skill& skill, int32_t line, const QelVector2& position, QelFloat radius);
    static bool ContainsTarget(const QelBrainData_Skill& skill, int32_t line, const QelBrainData_Unit& target);
    // False when the line's ten slots all hold living units (the target is then not recorded).
    static bool AddTarget(QelBrainData_Skill& skill, int32_t line, const QelBrainData_Unit& target);
};
class QelBrainLogic_Skill_RequiemOfSouls : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_RequiemOfSouls> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};

// ---- single bursts ------------------------------------------------------------------------

class QelStateLogic_SkillIdle_ScreamOfPain : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ScreamOfPain : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ScreamOfPain> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};

class QelStateLogic_SkillIdle_WhirlingDeath : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_WhirlingDeath : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_WhirlingDeath> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // Only with a targetable opponent within 1.5 of the caster.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
