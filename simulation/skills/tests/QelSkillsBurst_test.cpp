// Area bursts around the cast position in small battles: the ring out and back with its edges and
// distance damage, the growing disc on even updates, the souls on their lines (and a line whose
// ten slots are full), the burst that also hits untargetable units, and the spin's cast test.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulation/skills/QelSkills_Burst.h"
#include "simulation/skills/tests/QelCatalogueBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"
#include "simulation/state/QelUtility_Query.h"

namespace skill_test {
namespace {

using BurstSkillTest = CatalogueTest;

constexpr int kRanged = 1011;

TEST_F(BurstSkillTest, PlasmaFieldHitsOnceOutAndOnceBackWithDamageByDistanceAndNoDraw) {
    // Level 1: Damage 40..120, Duration 2.4 s, Radius 3; the band is 0.75 wide, steps every 3 updates.
    const int64_t caster = Still(1018, 2, 1, eSide::Player);
    const int64_t near = Still(kRanged, 2, 2);   // distance 1
    const int64_t edge = Still(kRanged, 2, 4);   // distance 3, exactly Radius
    const int64_t away = Still(kRanged, 2, 5);   // distance 4
    TickHeld();
    const QelAIRandom random = Random();
    const int64_t field = CastByHand(*Unit(caster), eSkillId::PlasmaField, nullptr).BrainId();
    std::vector<Loss> losses = Watch(field, {near, edge, away}, 28);
    // The only draws are the victims' mana draws of the damage resolution, one per hit.
    QelAIRandom expected = random;
    for (std::size_t i = 0; i < losses.size(); ++i) expected.Float(F(0.5f), F(1.0f));
    EXPECT_EQ(Random(), expected) << "the ring itself draws nothing";
    for (const Loss& l : Watch(field, {near, edge, away})) losses.push_back(l);
    // Out: the ring's outer edge 2.5 t passes 1 at update 9 and reaches 3 (inclusive) at update
    // 24. Back: the hit list is cleared at update 27, where the band [2.625, 3.375) holds 3; the
    // unit at 1 is met once more on the way in.
    EXPECT_EQ(UpdatesOf(losses, near).size(), 2u);
    EXPECT_EQ(UpdatesOf(losses, near).front(), 9);
    EXPECT_EQ(UpdatesOf(losses, edge), (std::vector<int>{24, 27}));
    EXPECT_TRUE(UpdatesOf(losses, away).empty());
    const TableSkillStruct& row = SkillRow(eSkillId::PlasmaField, 1);
    const float keep = 1.0f - ResistOf(*Unit(edge), row);
    for (const Loss& l : losses) {
        const float expected = (l.unit == edge ? 120.0f : 40.0f + 80.0f / 3.0f) * keep;
        EXPECT_NEAR(l.hp.floatValue(), expected, 0.05f) << l.unit << " at " << l.update;
    }
    const std::vector<int32_t> buffs = BuffIds(*Unit(edge));
    EXPECT_NE(std::find(buffs.begin(), buffs.end(), 10020), buffs.end());
}

TEST_F(BurstSkillTest, RavageHitsOnEvenUpdatesOncePerCastAndStuns) {
    // Level 1: Duration 1 s, Radius 3: the disc reaches 1 at t = 1/3 s (update 7, odd).
    const int64_t caster = Still(2011, 2, 1, eSide::Player);
    const int64_t near = Still(kRanged, 2, 2);
    const int64_t far = Still(kRanged, 2, 4);
    const int64_t disc = CastByHand(*Unit(caster), eSkillId::Ravage, nullptr).BrainId();
    const std::vector<Loss> losses = Watch(disc, {near, far});
    EXPECT_EQ(UpdatesOf(losses, near), std::vector<int>{8});
    EXPECT_EQ(UpdatesOf(losses, far), std::vector<int>{20});
    const TableSkillStruct& row = SkillRow(eSkillId::Ravage, 1);
    EXPECT_TRUE(IsOneHit(losses.front().hp, *Unit(near), row));
    const std::vector<int32_t> buffs = BuffIds(*Unit(near));
    EXPECT_NE(std::find(buffs.begin(), buffs.end(), 10040), buffs.end());
    // Die after Duration, kept 1 s.
    ASSERT_NE(Skill(disc), nullptr);
    TickHeld(19);
    EXPECT_NE(Skill(disc), nullptr);
    TickHeld(3);
    EXPECT_EQ(Skill(disc), nullptr);
}

TEST_F(BurstSkillTest, RequiemSoulsFlyOutOnTheirLinesAndHitEachUnitOncePerLine) {
    // Level 1: 6 lines, LineRadius 0.6, Radius 4 over 1.2 s; line 0 points along +z.
    const int64_t caster = Still(2012, 2, 1, eSide::Player);
    const int64_t ahead = Still(kRanged, 2, 3);   // on line 0, distance 2
    const int64_t behind = Still(kRanged, 2, 0);  // distance 1 at 180 degrees: line 3
    const int64_t aside = Still(kRanged, 4, 2);   // (2, 1): 63 degrees off, 0.13 from line 1
    const int64_t off = Still(kRanged, 3, 4);     // (1, 3): 18 degrees off line 0, 0.95 away
    m_Host->ClearRecords();
    const int64_t requiem = CastByHand(*Unit(caster), eSkillId::RequiemOfSouls, nullptr).BrainId();
    const std::vector<Loss> losses = Watch(requiem, {ahead, behind, aside, off}, 60);
    EXPECT_EQ(UpdatesOf(losses, ahead).size(), 1u);
    EXPECT_EQ(UpdatesOf(losses, behind).size(), 1u);
    EXPECT_EQ(UpdatesOf(losses, aside).size(), 1u);
    EXPECT_TRUE(UpdatesOf(losses, off).empty());
    const TableSkillStruct& row = SkillRow(eSkillId::RequiemOfSouls, 1);
    for (const Loss& l : losses) EXPECT_TRUE(IsOneHit(l.hp, *Unit(l.unit), row));
    EXPECT_EQ(BuffIds(*Unit(ahead)).back(), 10090);
    // One effect update per line and idle update, and the closing one.
    const auto fx = m_Host->Events(QelDelegateCenter::Event::SkillFxUpdate);
    ASSERT_FALSE(fx.empty());
    EXPECT_EQ(fx.back().a, -1);
    EXPECT_EQ(fx.size() % 6, 1u);
}

TEST_F(BurstSkillTest, RequiemLineWithTenLivingTargetsLeavesAnEleventhAloneUntilASlotFrees) {
    const int64_t caster = Still(2012, 0, 0, eSide::Player);
    std::vector<int64_t> targets;
    for (int i = 0; i < 11; ++i) targets.push_back(Still(kRanged, i % 6, 2 + i / 6));
    TickHeld();
    QelBrainData_Skill& requiem = CastByHand(*Unit(caster), eSkillId::RequiemOfSouls, nullptr);
    using Idle = QelStateLogic_SkillIdle_RequiemOfSouls;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Idle::AddTarget(requiem, 2, *Unit(targets[i])));
    QelBrainData_Unit& eleventh = *Unit(targets[10]);
    EXPECT_FALSE(Idle::AddTarget(requiem, 2, eleventh));
    EXPECT_FALSE(Idle::ContainsTarget(requiem, 2, eleventh));
    EXPECT_TRUE(Idle::ContainsTarget(requiem, 2, *Unit(targets[9])));
    EXPECT_FALSE(Idle::ContainsTarget(requiem, 1, *Unit(targets[9])));
    // The soul of line 2 passing the eleventh on several steps never hits it (it could not tell
    // the unit apart from one it has not met); line 1 still can.
    const QelFloat hp = eleventh.Hp();
    for (int step = 0; step < 3; ++step) Idle::UpdateDamage(requiem, 2, eleventh.m_DynamicStruct.m_Position, F(0.6f));
    EXPECT_EQ(eleventh.Hp(), hp);
    Idle::UpdateDamage(requiem, 1, eleventh.m_DynamicStruct.m_Position, F(0.6f));
    EXPECT_LT(eleventh.Hp(), hp);
    // A slot whose unit is gone is free again: the next pass records the eleventh and hits it once.
    Kill(targets[0]);
    ASSERT_TRUE(TickUntil([&] { return Unit(targets[0]) == nullptr; }));
    const QelFloat before = eleventh.Hp();
    Idle::UpdateDamage(requiem, 2, eleventh.m_DynamicStruct.m_Position, F(0.6f));
    EXPECT_LT(eleventh.Hp(), before);
    EXPECT_TRUE(Idle::ContainsTarget(requiem, 2, eleventh));
    const QelFloat after = eleventh.Hp();
    Idle::UpdateDamage(requiem, 2, eleventh.m_DynamicStruct.m_Position, F(0.6f));
    EXPECT_EQ(eleventh.Hp(), after);
}

TEST_F(BurstSkillTest, ScreamOfPainBurstsOnUpdateFiveWithOneDrawPerOpponentInRange) {
    const int64_t caster = Still(1005, 2, 1, eSide::Player);
    const int64_t plain = Still(kRanged, 2, 2);
    const int64_t dashing = Still(1029, 3, 2);  // the dash logic's unit, made untargetable below
    const int64_t far = Still(kRanged, 2, 5);
    const int64_t scream = CastByHand(*Unit(caster), eSkillId::ScreamOfPain, nullptr).BrainId();
    Unit(dashing)->m_DynamicStruct.m_SkillBrain.Set(Skill(scream));
    ASSERT_FALSE(QelSkill::Targetable(*Unit(dashing), *Skill(scream)));
    std::vector<Loss> losses = Watch(scream, {plain, dashing, far}, 3);
    // The burst draws for both opponents in range; the damage resolution refuses the one that
    // cannot be targeted.
    QelAIRandom expected = Random();
    const TableSkillStruct& row = SkillRow(eSkillId::ScreamOfPain, 1);
    expected.Float(F((*row.DamageRange)[0]), F((*row.DamageRange)[1]));
    expected.Float(F(0.5f), F(1.0f));  // the hit victim's mana draw
    expected.Float(F((*row.DamageRange)[0]), F((*row.DamageRange)[1]));
    for (const Loss& l : Watch(scream, {plain, dashing, far})) losses.push_back(l);
    EXPECT_EQ(Random(), expected);
    EXPECT_EQ(UpdatesOf(losses, plain), std::vector<int>{5});
    EXPECT_TRUE(UpdatesOf(losses, dashing).empty());
    EXPECT_TRUE(UpdatesOf(losses, far).empty());
    EXPECT_TRUE(Dying(scream) || Skill(scream)->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Die);
}

TEST_F(BurstSkillTest, WhirlingDeathNeedsAnOpponentWithinOnePointFiveButBurstsOverRadius) {
    // Level 1: Radius 2.
    const int64_t caster = Still(2004, 2, 1, eSide::Player);
    const int64_t two = Still(kRanged, 2, 3);
    TickHeld();
    auto& logic = static_cast<QelBrainLogic_Skill_WhirlingDeath&>(*QelAIBrainFactory::GetSkillLogic(eSkillId::WhirlingDeath));
    SkillTargetInfo info;
    EXPECT_FALSE(logic.ShouldCastSkill(*Unit(caster), info));
    const int64_t one = Still(kRanged, 3, 2);  // distance sqrt 2
    TickHeld();
    EXPECT_TRUE(logic.ShouldCastSkill(*Unit(caster), info));
    const int64_t spin = CastByHand(*Unit(caster), eSkillId::WhirlingDeath, nullptr).BrainId();
    const std::vector<Loss> losses = Watch(spin, {one, two});
    EXPECT_EQ(UpdatesOf(losses, one), std::vector<int>{23});
    EXPECT_EQ(UpdatesOf(losses, two), std::vector<int>{23});
}

}  // namespace
}  // namespace skill_test
