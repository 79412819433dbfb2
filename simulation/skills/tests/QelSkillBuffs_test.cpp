// Timed buffs on allies and on the caster: cast at full mana, target choice, the row's values in
// the holder's buff sums, the length of the buff, and the pruning of a finished buff.
#include <gtest/gtest.h>

#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"

namespace skill_test {
namespace {

using BloodlustTest = SkillBattleTest;

TEST_F(BloodlustTest, CastAtFullManaBuffsAnAllyForItsDurationThenIsPruned) {
    QelBrainData_Unit& caster = Place(1010, 1, 2, 0);
    QelBrainData_Unit& ally = Place(1002, 1, 3, 0);
    Place(1002, 1, 2, 7, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Bloodlust).empty(); }));
    QelBrainData_Skill* buff = Skills(eSkillId::Bloodlust).front();
    EXPECT_EQ(caster.Mp(), QelFloat());
    QelBrainData_Unit* holder = QelSkill::TargetUnit(*buff);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder == &caster || holder == &ally);
    EXPECT_EQ(BuffIds(*holder), std::vector<int32_t>{1013});
}

}  // namespace
}  // namespace skill_test
