// Single-target control skills in small battles: the throw to the farthest free tile with its
// landing damage once, the first-in-scan-order tie, the poison's fading slow and its ticks, and the
// punch on idle update 18 with its stun.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulation/skills/QelSkills_Control.h"
#include "simulation/skills/tests/QelCatalogueBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"

namespace skill_test {
namespace {

using ControlSkillTest = CatalogueTest;

// Casts one control skill by hand at one opponent, then steps the battle and reads the result from
// the target's buffs, HP and position. Units are placed and ticked first, and the cast skill's
// brain id goes to Watch, which advances the battle and returns each HP loss with the skill update
// it fell on. Ids are looked up again after ticking. Expected values count 0.05 s per update.
constexpr int kRanged = 1011;

bool HasBuff(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(ControlSkillTest, TossThrowsTheTargetToTheFarthestFreeTileAndDamagesItOnceOnLanding) {
    // Level 1: Duration 1.5 s, FlyDuration 1 s, a stun.
    const int64_t caster = Still(1026, 2, 1, eSide::Player);
    const int64_t target = Place(kRanged, 1, 2, 3, eSide::Enemy).BrainId();
    Tick();
    const int64_t toss = CastByHand(*Unit(caster), eSkillId::Toss, Unit(target)).BrainId();
    QelBrainData_Unit& thrown = *Unit(target);
    EXPECT_TRUE(HasBuff(BuffIds(thrown), 1012));
    // From (2.5, 3.5) the farthest free tile is (5, 7).
    const QelMap& map = *m_Player->m_DynamicStruct.m_Map;
    ASSERT_TRUE(thrown.m_DynamicStruct.m_Path.has_value());
    EXPECT_EQ(*thrown.m_DynamicStruct.m_Path, std::vector<int32_t>{map.GridToArrayIndex(5, 7)});
    EXPECT_EQ(thrown.m_DynamicStruct.m_RunDuration, F(1.0f));
    // The landing tile belongs to the target from the cast on, while it is still in the air, so no
    // other unit can be given it.
    EXPECT_EQ(map.GetMapPoint(5, 7), static_cast<int32_t>(target));
    // The caster faces the landing tile, not the target's old place, and the vector is not
    // normalised: (5.5, 7.5) - (2.5, 1.5) = (3, 6).
    EXPECT_EQ(Unit(caster)->m_DynamicStruct.m_Direction, QelVector2(F(3.0f), F(6.0f)));
    const std::vector<Loss> losses = Watch(toss, {target});
    ASSERT_EQ(losses.size(), 1u);
    // FlyDuration 1 s is 20 updates of 0.05 s.
    EXPECT_GE(losses[0].update, 20) << "not before the landing";
    EXPECT_TRUE(IsOneHit(losses[0].hp, *Unit(target), SkillRow(eSkillId::Toss, 1)));
    EXPECT_EQ(Unit(target)->m_DynamicStruct.m_Position, QelVector2(F(5.5f), F(7.5f)));
}

TEST_F(ControlSkillTest, TossTakesTheFirstTileInScanOrderAmongEquallyFarOnes) {
    const int64_t target = Still(kRanged, 2, 3);
    TickHeld();
    QelBrainData_Unit& unit = *Unit(target);
    // The corner tile centres are each 2.5 away in x and 3.5 in z, so only the scan order can
    // decide.
    unit.m_DynamicStruct.m_Position = QelVector2(F(3.0f), F(4.0f));  // the four corners are equally far
    int x = 0, z = 0;
    QelStateLogic_SkillIdle_Toss::FindFarthestPoint(*m_Player->m_DynamicStruct.m_Map, unit, x, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(z, 0);
}

TEST_F(ControlSkillTest, ViperStrikeSlowFadesLinearlyAndItTicksEveryFifthUpdate) {
    // Level 1: Duration 4 s, SlowStart 0.6, SlowEnd 0.1.
    const int64_t caster = Still(1021, 2, 1, eSide::Player);
    const int64_t target = Still(kRanged, 2, 4);
    TickHeld();
    const int64_t viper = CastByHand(*Unit(caster), eSkillId::ViperStrike, Unit(target)).BrainId();
    EXPECT_TRUE(HasBuff(BuffIds(*Unit(target)), 1033));
    auto& logic = QelSkillBuffLogic::Of(Skill(viper)->SkillLogic());
    // The hand cast has already run one update, so the fade stands at 0.05 / 4 of its way: 0.6 -
    // 0.5 x 0.0125 = 0.59375.
    EXPECT_EQ(logic.GetBuffSpeedScale(*Skill(viper)), F(0.6f) + (F(0.1f) - F(0.6f)) * (F(0.05f) / F(4.0f)));
    const std::vector<Loss> losses = Watch(viper, {target}, 39);
    // One update from the cast and 39 from Watch make 40, which is 2 s of the 4 s.
    ASSERT_EQ(QelSkill::StateFrames(*Skill(viper)), 40);
    EXPECT_EQ(logic.GetBuffSpeedScale(*Skill(viper)), F(0.35f)) << "halfway: the mean of start and end";
    std::vector<int> updates;
    for (const Loss& l : losses) {
        updates.push_back(l.update);
        // Five updates cover 0.25 s, so each tick deals a quarter of the per-second damage.
        EXPECT_TRUE(IsOneHit(l.hp, *Unit(target), SkillRow(eSkillId::ViperStrike, 1), 0.25f));
    }
    EXPECT_EQ(updates, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40}));
}

TEST_F(ControlSkillTest, WalrusPunchLandsOnIdleUpdateEighteenWithItsStun) {
    // Level 1: Duration 1.5 s.
    const int64_t caster = Still(1004, 2, 1, eSide::Player);
    const int64_t target = Still(kRanged, 2, 2);
    TickHeld();
    const int64_t punch = CastByHand(*Unit(caster), eSkillId::WalrusPunch, Unit(target)).BrainId();
    // The cast alone must not stun; the buff may only come with the blow.
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(target)), 1011));
    const std::vector<Loss> losses = Watch(punch, {target});
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].update, 18);
    EXPECT_TRUE(IsOneHit(losses[0].hp, *Unit(target), SkillRow(eSkillId::WalrusPunch, 1)));
    EXPECT_TRUE(HasBuff(BuffIds(*Unit(target)), 10110));
    EXPECT_TRUE(HasBuff(BuffIds(*Unit(target)), 1011));
    // Die after Duration (update 31); kept 1 s.
    TickHeld(19);
    EXPECT_NE(Skill(punch), nullptr);
    TickHeld(3);
    EXPECT_EQ(Skill(punch), nullptr);
}

}  // namespace
}  // namespace skill_test
