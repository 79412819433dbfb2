// The cast target searches: keeping the current target without a draw, the survivors and the one
// draw among them, the ally search that may return the caster, the records failed searches leave,
// the descending order of the position search, and the dash cell with its reservation.
#include <gtest/gtest.h>

#include "simulation/kernel/QelAIRandom.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace skill_test {
namespace {

using Base = QelBrainLogic_Skill_Base;

class SkillTargetTest : public SkillBattleTest {
protected:
    QelAIRandom& Random() { return m_Player->m_DynamicStruct.m_QelAIRandom; }
    static bool SameState(QelAIRandom a, QelAIRandom b) {
        for (int i = 0; i < 3; ++i) {
            if (a.Next() != b.Next()) return false;
        }
        return true;
    }
};

TEST_F(SkillTargetTest, OpponentSearchKeepsAGoodCurrentTargetElseDrawsOnceAmongSurvivors) {
    // CorrosiveHaze caster, Radius 5; c stands 6 away.
    const int64_t caster = Place(1025, 1, 2, 1).BrainId();
    const int64_t a = Place(1002, 1, 2, 4, eSide::Enemy).BrainId();
    const int64_t b = Place(1002, 1, 3, 4, eSide::Enemy).BrainId();
    const int64_t c = Place(1002, 1, 2, 7, eSide::Enemy).BrainId();
    Tick(1);
    QelBrainData_Unit& me = *Unit(caster);

    me.m_DynamicStruct.m_TargetBrain.Set(Unit(b));
    QelAIRandom before = Random();
    EXPECT_EQ(Base::FindTarget(me, true), Unit(b));
    EXPECT_TRUE(SameState(before, Random()));

    me.m_DynamicStruct.m_TargetBrain.Set(Unit(c));  // out of range: the survivors a and b, one draw
    QelAIRandom expected = Random();
    const int64_t pick = expected.Int(0, 2) == 0 ? a : b;
    EXPECT_EQ(Base::FindTarget(me, true)->BrainId(), pick);
    EXPECT_TRUE(SameState(expected, Random()));

    // b carries the skill: as current target it is passed over, and a is the only survivor.
    QelAIBrainFactory::CreateBuffFromCaster(me, eSkillId::CorrosiveHaze, Unit(b), false);
    me.m_DynamicStruct.m_TargetBrain.Set(Unit(b));
    before = Random();
    EXPECT_EQ(Base::FindTarget(me, true), Unit(a));
    EXPECT_TRUE(SameState(before, Random()));

    // Nobody left: the record keeps kind Unit with the empty reference.
    QelAIBrainFactory::CreateBuffFromCaster(me, eSkillId::CorrosiveHaze, Unit(a), false);
    SkillTargetInfo info;
    info.SetTargetPosition(QelVector2(QelFloat(1.0f), QelFloat(1.0f)));
    EXPECT_FALSE(Base::ShouldCastSkill_FindTarget(me, info, true));
    EXPECT_EQ(info.InfoType(), SkillTargetInfo::TargetType::Unit);
    EXPECT_EQ(info.TargetUnit().BrainId(), 0);
    EXPECT_EQ(info.TargetPosition(), QelVector2());
}

TEST_F(SkillTargetTest, AllySearchMayReturnTheCasterUnlessItCarriesTheSkill) {
    const int64_t caster = Place(1010, 1, 2, 1).BrainId();  // Bloodlust, Radius 4
    Place(1002, 1, 5, 7).BrainId();                          // an ally out of range
    Tick(1);
    QelBrainData_Unit& me = *Unit(caster);
    const QelAIRandom before = Random();
    EXPECT_EQ(Base::FindTarget(me, false), &me);
    EXPECT_TRUE(SameState(before, Random()));
    QelAIBrainFactory::CreateBuffFromCaster(me, eSkillId::Bloodlust, &me, false);
    EXPECT_EQ(Base::FindTarget(me, false), nullptr);
}

TEST_F(SkillTargetTest, PositionSearchDrawsAmongTargetableOpponentsInDescendingId) {
    const int64_t caster = Place(1036, 1, 2, 0).BrainId();
    const int64_t low = Place(1002, 1, 1, 7, eSide::Enemy).BrainId();
    const int64_t high = Place(1002, 1, 4, 7, eSide::Enemy).BrainId();
    ASSERT_LT(low, high);
    Tick(1);
    QelBrainData_Unit& me = *Unit(caster);
    QelAIRandom expected = Random();
    const int64_t pick = expected.Int(0, 2) == 0 ? high : low;
    QelVector2 point;
    ASSERT_TRUE(Base::FindTargetPosition(me, QelFloat(), point));  // radius 0: the whole battle
    EXPECT_EQ(point, Unit(pick)->m_DynamicStruct.m_Position);
    EXPECT_TRUE(SameState(expected, Random()));

    // Within a radius that reaches nobody: one direction step in front, and a record of kind None.
    me.m_DynamicStruct.m_Direction = QelVector2(QelFloat(), QelFloat(1.0f));
    EXPECT_FALSE(Base::FindTargetPosition(me, QelFloat(2.0f), point));
    EXPECT_EQ(point, me.m_DynamicStruct.m_Position + me.m_DynamicStruct.m_Direction);
    SkillTargetInfo info;
    info.SetTargetUnit(&me);
    EXPECT_FALSE(Base::ShouldCastSkill_FindTargetPosition(me, info, QelFloat(2.0f)));
    EXPECT_EQ(info.InfoType(), SkillTargetInfo::TargetType::None);
    EXPECT_EQ(info.TargetUnit().BrainId(), 0);
}

TEST_F(SkillTargetTest, DashCellCrossesTheOpponentMostCentrallyAndIsReserved) {
    const int64_t caster = Place(1029, 1, 2, 0).BrainId();  // WaveForm, Radius 4
    const int64_t enemy = Place(1002, 1, 2, 3, eSide::Enemy).BrainId();
    Tick(1);
    QelBrainData_Unit& me = *Unit(caster);
    me.m_DynamicStruct.m_Position = QelVector2(QelFloat(2.5f), QelFloat(0.5f));
    Unit(enemy)->m_DynamicStruct.m_Position = QelVector2(QelFloat(2.5f), QelFloat(3.5f));
    SkillTargetInfo info;
    ASSERT_TRUE(Base::ShouldCastSkill_FindTargetPositionToDash(me, info));
    // The enemy's own cell is taken; the free cell behind it is exactly 4 away and in line.
    EXPECT_EQ(info.InfoType(), SkillTargetInfo::TargetType::Position);
    EXPECT_EQ(info.TargetPosition(), QelVector2(QelFloat(2.5f), QelFloat(4.5f)));
    EXPECT_EQ(m_Player->m_DynamicStruct.m_Map->GetMapPoint(2, 4), static_cast<int32_t>(caster));

    // An opponent no path within Radius reaches: no cell, kind None.
    Unit(enemy)->m_DynamicStruct.m_Position = QelVector2(QelFloat(0.5f), QelFloat(7.5f));
    EXPECT_FALSE(Base::ShouldCastSkill_FindTargetPositionToDash(me, info));
    EXPECT_EQ(info.InfoType(), SkillTargetInfo::TargetType::None);
}

}  // namespace
}  // namespace skill_test
