// The idle states most skills share (timed buff, damage over time, channelled line, dash, one
// projectile) and the dying states that keep a finished skill brain for 1 s or 5 s.
#pragma once

#include "simulation/state/QelAIPureLogicState.h"

class QelBrainData_Skill;
class QelBrainData_Unit;

// Base of every skill idle state.
class QelStateLogic_SkillIdle : public QelAIPureLogicState {};

// Lasts the row's Duration; ends early when the holder is gone or dead.
class QelStateLogic_SkillIdle_Buff : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

// A buff on its holder that deals a quarter of a DamageRange roll every 5 frames.
class QelStateLogic_SkillIdle_Dot : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

// A band of the last 0.5 s of travel sweeping Radius forward from the spawn point over Duration;
// every targetable opponent inside is hit once.
class QelStateLogic_SkillIdle_Channel : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    virtual void DoDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) = 0;
};

// The caster dashes to the target point at DashSpeed, hitting each opponent it passes once.
class QelStateLogic_SkillIdle_Dash : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    virtual void OnTargetDamage(QelBrainData_Skill&, QelBrainData_Unit&) {}
};

// Fires one projectile from the caster at the target, then ends.
class QelStateLogic_SkillIdle_CreateBulletThenDie : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_SkillDie_1s : public QelStateLogic_Destroy {
public:
    bool ShouldDelBrain(const QelBrainData& brain) const override;
};

class QelStateLogic_SkillDie_5s : public QelStateLogic_Destroy {
public:
    bool ShouldDelBrain(const QelBrainData& brain) const override;
};
