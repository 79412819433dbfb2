// Skill id -> skill logic and unit logic for the burst, line, summon, control, synergy and
// lasting-area skills.
#include "simulation/skills/QelSkillRegistration_Catalogue.h"

#include "simulation/skills/QelSkillRegistration_Entries.h"
#include "simulation/skills/QelSkills_Burst.h"
#include "simulation/skills/QelSkills_Control.h"
#include "simulation/skills/QelSkills_Lasting.h"
#include "simulation/skills/QelSkills_Line.h"
#include "simulation/skills/QelSkills_Summon.h"
#include "simulation/skills/QelSkills_Synergy.h"

using QelSkillRegistrationEntries::Skill;
using QelSkillRegistrationEntries::Unit;

// Makes one factory entry per skill id and, where a skill also changes how its unit behaves, a
// second entry for the unit logic under the same id. The function keeps no state of its own; it
// only passes singleton addresses on, and QelRegisterSkillLogic calls it before marking the skills
// part.
void QelRegisterSkillLogic_Catalogue() {
    Skill<QelBrainLogic_Skill_PlasmaField>(eSkillId::PlasmaField);
    Skill<QelBrainLogic_Skill_Ravage>(eSkillId::Ravage);
    Skill<QelBrainLogic_Skill_RequiemOfSouls>(eSkillId::RequiemOfSouls);
    Skill<QelBrainLogic_Skill_ScreamOfPain>(eSkillId::ScreamOfPain);
    Skill<QelBrainLogic_Skill_WhirlingDeath>(eSkillId::WhirlingDeath);

    Skill<QelBrainLogic_Skill_PowerShot>(eSkillId::PowerShot);
    Skill<QelBrainLogic_Skill_ShurikenToss>(eSkillId::ShurikenToss);
    Skill<QelBrainLogic_Skill_WaveForm>(eSkillId::WaveForm);
    Skill<QelBrainLogic_Skill_WildAxes>(eSkillId::WildAxes);
    // This debuff has a logic class of its own and therefore its own entry beside WildAxes;
    // StoneGazeDebuff below is handled the same way.
    Skill<QelBrainLogic_Skill_WildAxesDebuff>(eSkillId::WildAxesDebuff);
    Unit<QelBrainLogic_Unit_ShurikenToss>(eSkillId::ShurikenToss);
    Unit<QelBrainLogic_Unit_WaveForm>(eSkillId::WaveForm);

    Skill<QelBrainLogic_Skill_PlagueWard>(eSkillId::PlagueWard);
    Skill<QelBrainLogic_Skill_RemoteMines>(eSkillId::RemoteMines);

    Skill<QelBrainLogic_Skill_Toss>(eSkillId::Toss);
    Skill<QelBrainLogic_Skill_ViperStrike>(eSkillId::ViperStrike);
    Skill<QelBrainLogic_Skill_WalrusPunch>(eSkillId::WalrusPunch);

    // Class and id names differ in this pair: SynergyHomunculi serves HomunculiSpellShield and
    // SynergyKnight serves TemplarHolyProtect, so search by id when tracing either skill.
    Skill<QelBrainLogic_Skill_SynergyHomunculi>(eSkillId::HomunculiSpellShield);
    Skill<QelBrainLogic_Skill_SynergyKnight>(eSkillId::TemplarHolyProtect);

    Skill<QelBrainLogic_Skill_MidnightPulse>(eSkillId::MidnightPulse);
    Skill<QelBrainLogic_Skill_StaticStorm>(eSkillId::StaticStorm);
    Skill<QelBrainLogic_Skill_SmokeScreen>(eSkillId::SmokeScreen);
    Skill<QelBrainLogic_Skill_StoneGaze>(eSkillId::StoneGaze);
    Skill<QelBrainLogic_Skill_StoneGazeDebuff>(eSkillId::StoneGazeDebuff);
}
