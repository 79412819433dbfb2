// The two synergy effects with logic of their own: the spell shield each chosen unit carries
// (armed by chance once per period until a spell uses it up) and the Templar holy protection (a
// master per player that, once per period, gives every living board unit a protection brain with
// a start spread over the period).
#pragma once

#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- spell shield -------------------------------------------------------------------------

class QelStateLogic_SkillIdle_SynergyHomunculi : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_SynergyHomunculi : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_SynergyHomunculi> {};

// ---- holy protection ----------------------------------------------------------------------

// A negative duration marks the master; a child holds the row's Duration.
class QelStateLogic_SkillIdle_SynergyKnight : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_SynergyKnight : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_SynergyKnight> {};
