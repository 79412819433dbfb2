// Skill id -> skill logic, and the unit logics that belong to single skills.
#include "simulation/skills/QelSkillRegistration.h"

#include "simulation/skills/QelSkillRegistration_Catalogue.h"
#include "simulation/skills/QelSkillRegistration_Entries.h"
#include "simulation/skills/QelSkillRegistration_Strikes.h"
#include "simulation/skills/QelSkills_AuraBuff.h"
#include "simulation/state/QelLogicRegistration.h"

using QelSkillRegistrationEntries::Skill;
using QelSkillRegistrationEntries::Unit;

// Hands the brain factory its logic for each skill id in three steps: the buff and passive skills
// here, then the strike group, then the catalogue group. Each entry passes the address of a
// singleton, so one logic object serves all brains of its skill and anything that changes during a
// cast has to live in the brain data.
void QelRegisterSkillLogic() {
    Skill<QelBrainLogic_Skill_Bloodlust>(eSkillId::Bloodlust);
    Skill<QelBrainLogic_Skill_Fervor>(eSkillId::Fervor);
    Skill<QelBrainLogic_Skill_Hex>(eSkillId::Hex);
    Skill<QelBrainLogic_Skill_BerserkersCall>(eSkillId::BerserkersCall);
    Skill<QelBrainLogic_Skill_ArcaneAura>(eSkillId::ArcaneAura);
    Skill<QelBrainLogic_Skill_CorrosiveHaze>(eSkillId::CorrosiveHaze);
    Skill<QelBrainLogic_Skill_ChemicalRage>(eSkillId::ChemicalRage);
    // ShamanHex reuses the logic type of Hex, so both ids share one instance and can differ only
    // through their data.
    Skill<QelBrainLogic_Skill_Hex>(eSkillId::ShamanHex);

    // Synergy, item and secondary buffs whose whole effect is their row.
    for (eSkillId id : {eSkillId::VoodooDisarm, eSkillId::ElfEvasion, eSkillId::HumanLivingArmor,
                        eSkillId::FelineScaleArmor, eSkillId::BerserkerFrenzy, eSkillId::UndeadHorror,
                        eSkillId::RangerTalent, eSkillId::MageMagicVulnerable, eSkillId::AngelSelfHeal,
                        eSkillId::GuardianFortifiedArmor, eSkillId::BeastWildPower, eSkillId::FacelessNaturalResist,
                        eSkillId::ItemMute, eSkillId::ItemDaggerJump, eSkillId::ItemCleave, eSkillId::PlasmaFieldDebuff,
                        eSkillId::RavageDebuff, eSkillId::GhostShipDebuff, eSkillId::RequiemOfSoulsDebuff,
                        eSkillId::WalrusPunchDebuff, eSkillId::ChainFrostDebuff, eSkillId::BurrowStrikeDebuff,
                        eSkillId::AssassinateDebuff, eSkillId::ShurikenTossDebuff}) {
        Skill<QelBrainLogic_Skill_Buff>(id);
    }

    // A unit logic is keyed by the number of its skill id, so Fervor and ArcaneAura each have two
    // entries, one per kind of logic.
    Unit<QelBrainLogic_Unit_Fervor>(eSkillId::Fervor);
    Unit<QelBrainLogic_Unit_ArcaneAura>(eSkillId::ArcaneAura);

    QelRegisterSkillLogic_Strikes();
    QelRegisterSkillLogic_Catalogue();
    // Comes last, so the part is marked only once both groups have returned.
    QelLogicRegistration::Mark(eQelLogicPart::Skills);
}
