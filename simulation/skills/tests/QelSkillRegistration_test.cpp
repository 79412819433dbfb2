// The skill id -> logic table for the auras, buffs and plain row-driven buffs, and the ids that
// have no logic at all.
#include <gtest/gtest.h>

#include <typeinfo>

#include "simulation/kernel/QelSingleton.h"
#include "simulation/skills/QelSkillRegistration.h"
#include "simulation/skills/QelSkills_AuraBuff.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace {

// Checks which logic object the factory hands out for aura, buff and plain buff ids, and that some
// ids yield none. Expected pointers come from QelSingleton through the helper, so a row passes
// only if the factory returns that very instance. The table is registered twice before any lookup,
// and the closing casts check the base interfaces of two logics.
template <typename TLogic>
QelBrainLogic* The() {
    return &QelSingleton<TLogic>::Instance();
}

TEST(QelSkillRegistration, MapsEachSkillIdToItsLogicSingleton) {
    QelRegisterSkillLogic();
    QelRegisterSkillLogic();  // idempotent
    struct Case {
        eSkillId id;
        QelBrainLogic* logic;
    };
    // Several ids may share one singleton: Hex and ShamanHex both give the Hex logic, and the five
    // rows from VoodooDisarm to ShurikenTossDebuff all give the plain Buff logic. For the nullptr
    // rows the lookup itself must return null, including for 999, which is cast from a bare
    // number.
    const Case cases[] = {
        {eSkillId::Bloodlust, The<QelBrainLogic_Skill_Bloodlust>()},
        {eSkillId::Fervor, The<QelBrainLogic_Skill_Fervor>()},
        {eSkillId::Hex, The<QelBrainLogic_Skill_Hex>()},
        {eSkillId::ShamanHex, The<QelBrainLogic_Skill_Hex>()},
        {eSkillId::BerserkersCall, The<QelBrainLogic_Skill_BerserkersCall>()},
        {eSkillId::ArcaneAura, The<QelBrainLogic_Skill_ArcaneAura>()},
        {eSkillId::CorrosiveHaze, The<QelBrainLogic_Skill_CorrosiveHaze>()},
        {eSkillId::ChemicalRage, The<QelBrainLogic_Skill_ChemicalRage>()},
        {eSkillId::VoodooDisarm, The<QelBrainLogic_Skill_Buff>()},
        {eSkillId::FacelessNaturalResist, The<QelBrainLogic_Skill_Buff>()},
        {eSkillId::ItemCleave, The<QelBrainLogic_Skill_Buff>()},
        {eSkillId::PlasmaFieldDebuff, The<QelBrainLogic_Skill_Buff>()},
        {eSkillId::ShurikenTossDebuff, The<QelBrainLogic_Skill_Buff>()},
        {eSkillId::None, nullptr},
        {eSkillId::MoonGlaive, nullptr},
        {eSkillId::ManaBreak, nullptr},
        {eSkillId::GachaWinner, nullptr},
        {static_cast<eSkillId>(999), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelAIBrainFactory::GetSkillLogic(c.id), c.logic) << static_cast<int>(c.id);
    }
    // The helper returns a QelBrainLogic pointer, so these casts test the runtime type: Hex must
    // also be a cast logic and Buff a buff logic.
    EXPECT_NE(dynamic_cast<QelSkillCastLogic*>(The<QelBrainLogic_Skill_Hex>()), nullptr);
    EXPECT_NE(dynamic_cast<QelSkillBuffLogic*>(The<QelBrainLogic_Skill_Buff>()), nullptr);
}

}  // namespace
