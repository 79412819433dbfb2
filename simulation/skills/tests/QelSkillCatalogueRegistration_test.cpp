// The skill id -> logic table of the bursts, line, summon, control, synergy and lasting-area
// skills, and the unit logics of the shuriken and the dash under their skill ids.
#include <gtest/gtest.h>

#include "simulation/kernel/QelSingleton.h"
#include "simulation/skills/QelSkillRegistration.h"
#include "simulation/skills/QelSkills_Burst.h"
#include "simulation/skills/QelSkills_Control.h"
#include "simulation/skills/QelSkills_Lasting.h"
#include "simulation/skills/QelSkills_Line.h"
#include "simulation/skills/QelSkills_Summon.h"
#include "simulation/skills/QelSkills_Synergy.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace {

// Checks the factory's lookup by skill id after registration. The test calls
// QelRegisterSkillLogic, then asks QelAIBrainFactory for the logic of each listed id and compares
// the pointer with the one the helper takes from QelSingleton. Addresses are compared, not types,
// so a second instance of the right class would fail as well. Registration has to come before the
// lookups, because they read what it stored.
template <typename TLogic>
QelBrainLogic* The() {
    return &QelSingleton<TLogic>::Instance();
}

TEST(QelSkillCatalogueRegistration, MapsEachSkillIdToItsLogicSingleton) {
    QelRegisterSkillLogic();
    struct Case {
        eSkillId id;
        QelBrainLogic* logic;
    };
    // An id and its logic class need not share a name, so a new row should be taken from the
    // registration and not guessed: HomunculiSpellShield goes to SynergyHomunculi and
    // TemplarHolyProtect to SynergyKnight. Skills and their follow-up debuffs, such as WildAxes
    // and WildAxesDebuff, have separate logics.
    const Case cases[] = {
        {eSkillId::PlasmaField, The<QelBrainLogic_Skill_PlasmaField>()},
        {eSkillId::Ravage, The<QelBrainLogic_Skill_Ravage>()},
        {eSkillId::RequiemOfSouls, The<QelBrainLogic_Skill_RequiemOfSouls>()},
        {eSkillId::ScreamOfPain, The<QelBrainLogic_Skill_ScreamOfPain>()},
        {eSkillId::WhirlingDeath, The<QelBrainLogic_Skill_WhirlingDeath>()},
        {eSkillId::PowerShot, The<QelBrainLogic_Skill_PowerShot>()},
        {eSkillId::ShurikenToss, The<QelBrainLogic_Skill_ShurikenToss>()},
        {eSkillId::WaveForm, The<QelBrainLogic_Skill_WaveForm>()},
        {eSkillId::WildAxes, The<QelBrainLogic_Skill_WildAxes>()},
        {eSkillId::WildAxesDebuff, The<QelBrainLogic_Skill_WildAxesDebuff>()},
        {eSkillId::PlagueWard, The<QelBrainLogic_Skill_PlagueWard>()},
        {eSkillId::RemoteMines, The<QelBrainLogic_Skill_RemoteMines>()},
        {eSkillId::Toss, The<QelBrainLogic_Skill_Toss>()},
        {eSkillId::ViperStrike, The<QelBrainLogic_Skill_ViperStrike>()},
        {eSkillId::WalrusPunch, The<QelBrainLogic_Skill_WalrusPunch>()},
        {eSkillId::HomunculiSpellShield, The<QelBrainLogic_Skill_SynergyHomunculi>()},
        {eSkillId::TemplarHolyProtect, The<QelBrainLogic_Skill_SynergyKnight>()},
        {eSkillId::MidnightPulse, The<QelBrainLogic_Skill_MidnightPulse>()},
        {eSkillId::StaticStorm, The<QelBrainLogic_Skill_StaticStorm>()},
        {eSkillId::SmokeScreen, The<QelBrainLogic_Skill_SmokeScreen>()},
        {eSkillId::StoneGaze, The<QelBrainLogic_Skill_StoneGaze>()},
        {eSkillId::StoneGazeDebuff, The<QelBrainLogic_Skill_StoneGazeDebuff>()},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, each
        // with its numeric id.
        EXPECT_EQ(QelAIBrainFactory::GetSkillLogic(c.id), c.logic) << static_cast<int>(c.id);
    }
    // These two unit ids must come back unchanged as their own key, which means neither is folded
    // onto a key shared with other units.
    EXPECT_EQ(QelAIBrainFactory::UnitLogicKey(1023), 1023);
    EXPECT_EQ(QelAIBrainFactory::UnitLogicKey(1017), 1017);
}

}  // namespace
