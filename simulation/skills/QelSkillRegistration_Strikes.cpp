// Skill id -> skill logic and unit logic for the area, projectile, single-target, passive and
// item-aura skills.
#include "simulation/skills/QelSkillRegistration_Strikes.h"

#include "simulation/skills/QelSkillRegistration_Entries.h"
#include "simulation/skills/QelSkills_Area.h"
#include "simulation/skills/QelSkills_Passive.h"
#include "simulation/skills/QelSkills_Projectile.h"
#include "simulation/skills/QelSkills_SingleTarget.h"

using QelSkillRegistrationEntries::Skill;
using QelSkillRegistrationEntries::Unit;

// Connects skill ids to the logic that runs their brains, then connects some of the same ids to
// the logic of the units that cast them. The two kinds of entry go to separate factory calls, so a
// skill may have either one or both. QelRegisterSkillLogic runs this after its own entries and
// before the catalogue group.
void QelRegisterSkillLogic_Strikes() {
    Skill<QelBrainLogic_Skill_BladeFury>(eSkillId::BladeFury);
    Skill<QelBrainLogic_Skill_CallDown>(eSkillId::CallDown);
    // Both strikes of CallDown use one logic class but keep separate ids, because Strike creates
    // each debuff by id and takes radius and damage from that id's row.
    Skill<QelBrainLogic_Skill_CallDownDebuff>(eSkillId::CallDownDebuff1);
    Skill<QelBrainLogic_Skill_CallDownDebuff>(eSkillId::CallDownDebuff2);
    Skill<QelBrainLogic_Skill_GhostShip>(eSkillId::GhostShip);
    Skill<QelBrainLogic_Skill_IllusoryOrb>(eSkillId::IllusoryOrb);
    Skill<QelBrainLogic_Skill_Illuminate>(eSkillId::Illuminate);
    Skill<QelBrainLogic_Skill_Doom>(eSkillId::Doom);

    Skill<QelBrainLogic_Skill_Assassinate>(eSkillId::Assassinate);
    Skill<QelBrainLogic_Skill_ChainFrost>(eSkillId::ChainFrost);
    Skill<QelBrainLogic_Skill_HeatSeekingMissile>(eSkillId::HeatSeekingMissile);
    Skill<QelBrainLogic_Skill_HeatSeekingMissileBullet>(eSkillId::HeatSeekingMissileBullet);
    Skill<QelBrainLogic_Skill_ElecBolt>(eSkillId::ItemElectricityBolt);

    Skill<QelBrainLogic_Skill_ChaosBolt>(eSkillId::ChaosBolt);
    Skill<QelBrainLogic_Skill_ChaosBoltDebuff>(eSkillId::ChaosBoltDebuff);
    Skill<QelBrainLogic_Skill_LagunaBlade>(eSkillId::LagunaBlade);
    Skill<QelBrainLogic_Skill_BurrowStrike>(eSkillId::BurrowStrike);
    Skill<QelBrainLogic_Skill_ItemRefresh>(eSkillId::ItemRefresh);

    Skill<QelBrainLogic_Skill_Marksmanship>(eSkillId::Marksmanship);
    Skill<QelBrainLogic_Skill_Refraction>(eSkillId::Refraction);
    Skill<QelBrainLogic_Skill_OrbAura>(eSkillId::ItemOrbAura);

    Unit<QelBrainLogic_Unit_BladeFury>(eSkillId::BladeFury);
    Unit<QelBrainLogic_Unit_Assassinate>(eSkillId::Assassinate);
    Unit<QelBrainLogic_Unit_ChainFrost>(eSkillId::ChainFrost);
    Unit<QelBrainLogic_Unit_ChaosBolt>(eSkillId::ChaosBolt);
    Unit<QelBrainLogic_Unit_BurrowStrike>(eSkillId::BurrowStrike);
    // ManaBreak and MoonGlaive get a unit logic here but no skill logic in this function, unlike
    // the other ids in this block.
    Unit<QelBrainLogic_Unit_ManaBreak>(eSkillId::ManaBreak);
    Unit<QelBrainLogic_Unit_MoonGlaive>(eSkillId::MoonGlaive);
    Unit<QelBrainLogic_Unit_Refraction>(eSkillId::Refraction);
}
