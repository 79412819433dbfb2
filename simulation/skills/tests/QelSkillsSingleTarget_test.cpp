// Single-target, dash and item skills in small battles: the bolt's stun of drawn length and late
// damage, the blade's strike on its tenth update, the burrowing dash and the refresher item.
#include <gtest/gtest.h>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace skill_test {
namespace {

using SingleTargetSkillTest = SkillBattleTest;

constexpr int kVanillaRanged = 1011;

TEST_F(SingleTargetSkillTest, ChaosBoltStunsAtOnceForADrawnLengthAndStrikesAfterItsDelay) {
    QelBrainData_Unit& caster = Place(1033, 1, 2, 0);
    QelBrainData_Unit& target = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::ChaosBolt).empty(); }));
    // The id is kept rather than the pointer, because the bolt is looked up again after later
    // updates and may have left the battle by then.
    const int64_t boltId = Skills(eSkillId::ChaosBolt).front()->BrainId();
    Tick();
    EXPECT_EQ(BuffIds(target), std::vector<int32_t>{10240});
    EXPECT_TRUE(target.GetBuffStun());
    QelBrainData_Skill& debuff = *Skills(eSkillId::ChaosBoltDebuff).front();
    const TableSkillStruct& debuffRow = SkillRow(eSkillId::ChaosBoltDebuff, 1);
    // The length is drawn for each cast, so only its bounds can be checked here. The value itself
    // is kept in length and compared with the real end further down.
    EXPECT_GE(debuff.m_DynamicStruct.m_Duration, QelFloat(debuffRow.GetParamFloat("DurationMin")));
    EXPECT_LE(debuff.m_DynamicStruct.m_Duration, QelFloat(debuffRow.GetParamFloat("DurationMax")));
    const int64_t debuffId = debuff.BrainId();
    const QelFloat length = debuff.m_DynamicStruct.m_Duration;
    // Nine updates is one short of the strike, so the HP read next is the last value before it.
    // The following tick is the tenth update, at 10 x 0.05 s = 0.5 s.
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(boltId)) == 9; }));
    const QelFloat before = target.Hp();
    Tick();  // t = Duration 0.5 s
    EXPECT_TRUE(IsOneHit(before - target.Hp(), target, SkillRow(eSkillId::ChaosBolt, 1)));
    EXPECT_EQ(Skill(boltId)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
    // The debuff ends on the update where t passes its drawn length.
    const int ends = TickUntilSkillEnds(debuffId);
    // These two bounds pin the exact update. With a drawn length of 1.02 s the debuff must end on
    // update 21, since 1.05 is above the length and 1.00 is not. They hold only if ends counts
    // from the debuff's own start, not from this late call.
    EXPECT_GT(QelFloat(0.05f) * static_cast<float>(ends), length);
    EXPECT_LE(QelFloat(0.05f) * static_cast<float>(ends - 1), length);
}

TEST_F(SingleTargetSkillTest, LagunaBladeStrikesOnItsTenthUpdateAndIsKeptOneSecond) {
    QelBrainData_Unit& caster = Place(1037, 1, 2, 0);
    QelBrainData_Unit& target = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::LagunaBlade).empty(); }));
    const int64_t bladeId = Skills(eSkillId::LagunaBlade).front()->BrainId();
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(bladeId)) == 9; }));
    const QelFloat before = target.Hp();
    Tick();
    EXPECT_TRUE(IsOneHit(before - target.Hp(), target, SkillRow(eSkillId::LagunaBlade, 1)));
    EXPECT_EQ(Skill(bladeId)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
    // Twenty updates of 0.05 s make up the second for which the blade is kept after striking. The
    // extra one takes the count past it.
    Tick(21);
    EXPECT_EQ(Skill(bladeId), nullptr);
}

TEST_F(SingleTargetSkillTest, ChaosBoltWhoseCasterIsStunnedDealsNothingButItsDebuffRunsOn) {
    QelBrainData_Unit& caster = Place(1033, 1, 2, 0);
    QelBrainData_Unit& target = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::ChaosBolt).empty(); }));
    const int64_t boltId = Skills(eSkillId::ChaosBolt).front()->BrainId();
    // The roles are swapped here: the opponent is the source of this stun and the bolt's caster
    // receives it.
    QelAIBrainFactory::CreateBuffFromCaster(target, eSkillId::AssassinateDebuff, &caster, false);  // a stun
    const QelFloat before = target.Hp();
    // Fewer than ten updates means that the bolt ended before the one on which it would have
    // struck.
    EXPECT_LT(TickUntilSkillEnds(boltId), 10);
    // Twelve more updates run well past the moment of the strike, so unchanged HP shows that the
    // damage was dropped and not merely late.
    Tick(12);
    EXPECT_EQ(target.Hp(), before);
    EXPECT_EQ(BuffIds(target), std::vector<int32_t>{10240});
}

TEST_F(SingleTargetSkillTest, LagunaBladeWhoseTargetDiedFirstDealsNothingAndStillEndsOnItsTenthUpdate) {
    QelBrainData_Unit& caster = Place(1037, 1, 2, 0);
    QelBrainData_Unit& target = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::LagunaBlade).empty(); }));
    const int64_t bladeId = Skills(eSkillId::LagunaBlade).front()->BrainId();
    Kill(target.BrainId());
    // The count is the same ten as for a living target: losing the target does not shorten the
    // blade's course.
    EXPECT_EQ(TickUntilSkillEnds(bladeId), 10);
}

TEST_F(SingleTargetSkillTest, BurrowStrikeDashesThroughOpponentsDebuffsThemAndCannotBeTargetedMeanwhile) {
    QelBrainData_Unit& caster = Place(1035, 1, 2, 0);
    QelBrainData_Unit& a = Place(kVanillaRanged, 3, 2, 2, eSide::Enemy);
    QelBrainData_Unit& b = Place(kVanillaRanged, 3, 2, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::BurrowStrike).empty(); }));
    QelBrainData_Skill& dash = *Skills(eSkillId::BurrowStrike).front();
    const int64_t dashId = dash.BrainId();
    // The landing point is already fixed when the dash appears. It is copied now and compared with
    // the caster's position once the dash has ended.
    const QelVector2 end = dash.m_DynamicStruct.m_TargetPosition;
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(caster);
    EXPECT_FALSE(logic->CanBeTargeted(caster, nullptr));
    const auto hp = HpOf({&a, &b});
    const int ends = TickUntilSkillEnds(dashId);
    ASSERT_GT(ends, 0);
    EXPECT_EQ(caster.m_DynamicStruct.m_Position, end);
    const TableSkillStruct& row = SkillRow(eSkillId::BurrowStrike, 1);
    // The ended dash can still be read because it stays for a while in its Die state. Its target
    // list must hold both opponents.
    EXPECT_EQ(Skill(dashId)->m_DynamicStruct.m_TargetBrainList->size(), 2u);
    // Only the lower bound is checked, less 0.01 for rounding, so further losses during the dash
    // do not fail the test.
    EXPECT_GE((hp.at(&a) - a.Hp()).floatValue(), (*row.DamageRange)[0] * (1.0f - ResistOf(a, row)) - 0.01f);
    EXPECT_EQ(BuffIds(a), std::vector<int32_t>{10180});
    EXPECT_EQ(BuffIds(b), std::vector<int32_t>{10180});
    EXPECT_FALSE(logic->CanBeTargeted(caster, nullptr));  // still there in its Die state
    ASSERT_TRUE(TickUntil([&] { return Skill(dashId) == nullptr; }, 10));
    // The fight goes on during these updates, so a caster that has died in the meantime is
    // accepted as well.
    EXPECT_TRUE(logic->CanBeTargeted(caster, nullptr) || caster.Hp() <= QelFloat());
}

TEST_F(SingleTargetSkillTest, ItemRefreshEndsTheHoldersCooldownInTheCastFrameOncePerItsOwnCd) {
    QelBrainData_Unit& holder = Place(1037, 1, 2, 0);
    Place(kVanillaRanged, 3, 2, 3, eSide::Enemy);
    Tick(2);
    QelBrainData_Skill* refresh = QelAIBrainFactory::CreateSkillBrain(holder.m_ConstData, *m_Player, eSkillId::ItemRefresh,
                                                                      1, QelVector2(), eSide::Player);
    ASSERT_NE(refresh, nullptr);
    // CreateSkillBrain sets no target, so the test names the holder itself.
    refresh->m_DynamicStruct.m_TargetBrain.Set(&holder);
    Tick(2);
    FullMana(holder);
    // Clearing the records here makes the effect counts below start from the first cast.
    m_Host->ClearRecords();
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::LagunaBlade).empty(); }));
    // A last cast dated 1000 s before time zero leaves no cooldown running.
    EXPECT_EQ(holder.m_DynamicStruct.m_LastSkillTime, QelFloat(-1000.0f));
    const auto fx = m_Host->Events(QelDelegateCenter::Event::PlayFX);
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0].a, 3004);
    // A second cast inside the item's CD (10 s) keeps its cooldown.
    Tick(60);
    FullMana(holder);
    // The refreshed value was negative, so a positive one marks a new cast. The 60 updates before
    // it are only 3 s, well within the item's 10 s.
    ASSERT_TRUE(TickUntil([&] { return holder.m_DynamicStruct.m_LastSkillTime > QelFloat(); }));
    // Two more updates give the item the chance to reset the time again, which it must not take.
    Tick(2);
    EXPECT_GT(holder.m_DynamicStruct.m_LastSkillTime, QelFloat());
    EXPECT_EQ(m_Host->Events(QelDelegateCenter::Event::PlayFX).size(), 1u);
}

}  // namespace
}  // namespace skill_test
