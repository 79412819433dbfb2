// Skills that act by themselves: the mana aura created at battle start, and the attack-speed
// passive created in its unit's Init that counts consecutive hits on one victim.
#include <gtest/gtest.h>

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"

namespace skill_test {
namespace {

using SkillPassiveTest = SkillBattleTest;

QelFloat F(float f) { return QelFloat(f); }

void StartBattle(QelBrainData_Unit& unit) {
    auto* logic = dynamic_cast<QelUnitBattleLogic*>(unit.UnitLogic());
    ASSERT_NE(logic, nullptr);
    logic->OnBattleStart(unit);
}

// No opponent on the board, so no mana comes from fighting.
TEST_F(SkillPassiveTest, ArcaneAuraGivesEveryAllyManaEachSecondAndEndsWithItsCaster) {
    const int64_t caster = Place(1019, 1, 0, 0).BrainId();
    const int64_t ally = Place(1002, 1, 5, 3).BrainId();
    Tick(1);
    for (int64_t id : {caster, ally}) StartBattle(*Unit(id));
    Tick(1);
    ASSERT_EQ(Skills(eSkillId::ArcaneAura).size(), 1u);
    const int64_t aura = Skills(eSkillId::ArcaneAura).front()->BrainId();
    EXPECT_EQ(Unit(caster)->Mp(), QelFloat());  // nothing is cast, nothing spent
    // ManaPerSecond 2 at level 1: (0.05 x 2) x 20 = 2 on idle updates 20, 40, ...
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(aura)) == 19; }, 30));
    EXPECT_EQ(Unit(ally)->Mp(), QelFloat());
    Tick();
    EXPECT_EQ(Unit(ally)->Mp(), F(2.0f));
    Tick(19);
    EXPECT_EQ(Unit(ally)->Mp(), F(2.0f));
    Tick();
    EXPECT_EQ(Unit(ally)->Mp(), F(4.0f));
    EXPECT_EQ(Unit(caster)->Mp(), QelFloat());  // a passive-skill unit takes no mana
    Kill(caster);
    Tick();
    EXPECT_EQ(Skill(aura)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
}

TEST_F(SkillPassiveTest, FervorCountsConsecutiveHitsOnOneVictimCappedInTheSpeedScale) {
    const int64_t unit = Place(1001, 1, 2, 3).BrainId();
    const int64_t a = Place(1002, 1, 2, 6, eSide::Enemy).BrainId();
    const int64_t b = Place(1002, 1, 3, 6, eSide::Enemy).BrainId();
    Tick(1);
    QelBrainData_Unit& u = *Unit(unit);
    auto* fervor = dynamic_cast<QelBrainData_Skill*>(u.m_DynamicStruct.m_SkillBrain.Get(m_Context.get()));
    ASSERT_NE(fervor, nullptr);
    EXPECT_EQ(fervor->m_ConstData->m_SpawnStruct.m_IdInMyClass, static_cast<int32_t>(eSkillId::Fervor));
    EXPECT_EQ(BuffIds(u), std::vector<int32_t>{1016});
    EXPECT_EQ(u.GetBuffSpeedScale(), F(1.0f));

    auto* logic = QelBrainLogic_Unit::Of(u);
    ASSERT_NE(logic, nullptr);
    struct Case {
        int64_t victim;
        int hits;
        std::size_t listed;
        float scale;  // BuffSpeed -0.05 per stack, StackMax 6
    };
    const Case cases[] = {{a, 3, 3, -0.15f}, {b, 1, 1, -0.05f}, {b, 7, 8, -0.3f}, {a, 1, 1, -0.05f}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.hits; ++i) logic->OnTargetDamagedByMe(*Unit(c.victim), u.m_ConstData.get(), nullptr);
        EXPECT_EQ(fervor->m_DynamicStruct.m_TargetBrainList->size(), c.listed);
        EXPECT_EQ(u.GetBuffSpeedScale(), F(1.0f) + F(c.scale));
    }
}

TEST_F(SkillPassiveTest, FervorSpeedsTheAttackStepsAsRealHitsStack) {
    const int64_t unit = Place(1001, 1, 2, 3).BrainId();
    const int64_t victim = Place(1012, 1, 2, 4, eSide::Enemy).BrainId();
    Tick(1);
    const int64_t fervor = Unit(unit)->m_DynamicStruct.m_SkillBrain.BrainId();
    auto stacks = [&] { return Skill(fervor)->m_DynamicStruct.m_TargetBrainList->size(); };
    ASSERT_TRUE(TickUntil([&] {
        QelBrainData_Unit* u = Unit(unit);
        return stacks() >= 2 && u->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Atk;
    }, 400));
    ASSERT_NE(Unit(victim), nullptr);
    // The passive sets the scale in the skill pass of the frame, after the unit's hits.
    const std::size_t n = stacks();
    EXPECT_EQ(Unit(unit)->m_StaticStruct.m_StateStruct.m_AIStepTimeScale,
              F(1.0f) + F(-0.05f) * static_cast<float>(n < 6 ? n : 6));
    EXPECT_LT(Unit(unit)->GetBuffSpeedScale(), F(1.0f));
}

}  // namespace
}  // namespace skill_test
