// The summoned ward and the remote mine in small battles: where the ward stands, its own row and
// logic, that skills cannot pick it, how long the skill lives; the mine's tile choice with its tie
// draws, no cast without a free tile, and the blast around the cast position after Duration.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelSkills_Summon.h"
#include "simulation/skills/tests/QelCatalogueBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"

namespace skill_test {
namespace {

using SummonSkillTest = CatalogueTest;

constexpr int kRanged = 1011;

TEST_F(SummonSkillTest, PlagueWardStandsTowardsTheTargetWithItsOwnRowAndSkillsCannotPickIt) {
    // Level 1: HP 300, AtkPhysicPower 30, AtkInterval 1.
    const int64_t caster = Still(1027, 2, 1, eSide::Player);
    const int64_t target = Still(kRanged, 2, 3);
    TickHeld();
    Unit(caster)->m_DynamicStruct.m_TargetBrain.Set(Unit(target));
    m_Host->ClearRecords();
    const int64_t skill = CastByHand(*Unit(caster), eSkillId::PlagueWard, nullptr).BrainId();
    TickHeld();
    ASSERT_TRUE(Skill(skill)->m_DynamicStruct.m_TargetBrainList.has_value());
    ASSERT_EQ(Skill(skill)->m_DynamicStruct.m_TargetBrainList->size(), 1u);
    const int64_t ward = Skill(skill)->m_DynamicStruct.m_TargetBrainList->front().Get(m_Context.get())->BrainId();
    TickHeld();
    QelBrainData_Unit& w = *Unit(ward);
    // Midway between caster (2.5, 1.5) and target (2.5, 3.5), ahead of the caster.
    EXPECT_EQ(w.m_DynamicStruct.m_Position, QelVector2(F(2.5f), F(2.5f)));
    EXPECT_EQ(m_Player->m_DynamicStruct.m_Map->GetMapPoint(2, 2), static_cast<int32_t>(ward));
    const TableUnit::TableUnitStruct& row = w.TableConfig()->Ref();
    const TableUnit::TableUnitStruct& casterRow = Unit(caster)->TableConfig()->Ref();
    EXPECT_EQ(row.m_HP, 300.0f);
    EXPECT_EQ(row.m_PhysicPower_Low, 30.0f);
    EXPECT_EQ(row.m_PhysicPower_High, 30.0f);
    EXPECT_EQ(row.m_AtkInterval, 1.0f);
    EXPECT_EQ(row.m_Id, casterRow.m_Id);
    EXPECT_EQ(row.m_AtkRange, casterRow.m_AtkRange);
    EXPECT_EQ(w.GetMaxHp(), F(300.0f));
    EXPECT_EQ(w.Hp(), F(300.0f));
    EXPECT_EQ(w.m_ConstData->m_SpawnStruct.m_Side, eSide::Player);
    const std::vector<int32_t> buffs = BuffIds(w);
    EXPECT_NE(std::find(buffs.begin(), buffs.end(), 1010), buffs.end());
    ASSERT_EQ(m_Host->Events(QelDelegateCenter::Event::SkillFxUpdate).size(), 1u);

    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(w);
    ASSERT_NE(dynamic_cast<QelBrainLogic_Unit_PlagueWardClone*>(logic), nullptr);
    EXPECT_FALSE(logic->ShouldCastSkill(w));
    EXPECT_TRUE(logic->CanBeTargeted(w, nullptr));
    EXPECT_FALSE(logic->CanBeTargeted(w, ConfigLibInterface::Instance().GetSkillData(eSkillId::LagunaBlade, 1)));

    // With the caster dead the ward stays, and an opponent's skill search finds nobody.
    const int64_t laguna = Still(1037, 2, 6);
    Kill(caster);
    ASSERT_TRUE(TickUntil([&] { return Unit(caster) == nullptr; }));
    ASSERT_NE(Unit(ward), nullptr);
    EXPECT_EQ(QelBrainLogic_Skill_Base::FindTarget(*Unit(laguna), true), nullptr);
    EXPECT_FALSE(Dying(skill));
    // The skill lives exactly as long as the ward.
    // Skills cannot hurt the ward; an ordinary blow can.
    QelBrainLogic_Unit::TakeDamage(*Unit(ward), Unit(laguna)->m_ConstData.get(), nullptr, nullptr,
                                   eQelDamageElementType::True, F(100000.0f), 0);
    ASSERT_LE(Unit(ward)->Hp(), QelFloat());
    ASSERT_TRUE(TickUntil([&] { return Unit(ward) == nullptr; }));
    Tick();
    EXPECT_TRUE(Skill(skill) == nullptr || Dying(skill) ||
                Skill(skill)->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Die);
}

TEST_F(SummonSkillTest, PlagueWardWithoutATargetTakesTheFreeTileNearestTheCaster) {
    const int64_t caster = Still(1027, 0, 0, eSide::Player);
    Still(kRanged, 0, 1);
    TickHeld();
    QelVector2 tile;
    ASSERT_TRUE(QelStateLogic_SkillIdle_PlagueWard::FindEmptyGrid(*m_Player->m_DynamicStruct.m_Map, *Unit(caster),
                                                                  nullptr, tile));
    EXPECT_EQ(tile, QelVector2(F(1.5f), F(0.5f)));
}

TEST_F(SummonSkillTest, RemoteMinesTakeTheNearestFreeTileWithADrawPerTie) {
    auto& logic = static_cast<QelBrainLogic_Skill_RemoteMines&>(*QelAIBrainFactory::GetSkillLogic(eSkillId::RemoteMines));
    const int64_t caster = Still(2003, 2, 1, eSide::Player);
    Still(kRanged, 2, 5);
    TickHeld();
    // Four free neighbours at distance 1: (1, 1) first in scan order, then three ties.
    QelAIRandom expected = Random();
    QelVector2 point(F(1.5f), F(1.5f));
    for (const QelVector2& tie : {QelVector2(F(2.5f), F(0.5f)), QelVector2(F(2.5f), F(2.5f)), QelVector2(F(3.5f), F(1.5f))}) {
        if (expected.Int(0, 10000) % 2 == 0) point = tie;
    }
    SkillTargetInfo info;
    ASSERT_TRUE(logic.ShouldCastSkill(*Unit(caster), info));
    EXPECT_EQ(info.m_TargetPosition, point);
    EXPECT_EQ(Random(), expected);
    EXPECT_EQ(m_Player->m_DynamicStruct.m_Map->GetMapPoint(QelMap::Floor(point.x), QelMap::Floor(point.z)), 0)
        << "the tile is not reserved";
}

TEST_F(SummonSkillTest, RemoteMinesAreNotCastWithoutAFreeTileInRadius) {
    auto& logic = static_cast<QelBrainLogic_Skill_RemoteMines&>(*QelAIBrainFactory::GetSkillLogic(eSkillId::RemoteMines));
    const int64_t caster = Still(2003, 0, 0, eSide::Player);
    // Every tile whose centre lies within 2.5 of (0.5, 0.5).
    for (auto [x, z] : {std::pair{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}}) Still(kRanged, x, z);
    TickHeld();
    SkillTargetInfo info;
    EXPECT_FALSE(logic.ShouldCastSkill(*Unit(caster), info));
}

TEST_F(SummonSkillTest, RemoteMineBlastsAroundTheCastPositionAfterDuration) {
    // Level 1: Duration 1.5 s, Radius 2.5.
    const int64_t caster = Still(2003, 2, 1, eSide::Player);
    const int64_t near = Still(kRanged, 2, 3);
    const int64_t far = Still(kRanged, 2, 5);
    TickHeld();
    const QelVector2 tile(F(3.5f), F(1.5f));
    const int64_t mine = CastByHand(*Unit(caster), eSkillId::RemoteMines, nullptr, &tile).BrainId();
    const std::vector<Loss> losses = Watch(mine, {near, far});
    EXPECT_EQ(UpdatesOf(losses, near), std::vector<int>{30});
    EXPECT_TRUE(UpdatesOf(losses, far).empty());
    EXPECT_TRUE(IsOneHit(losses.front().hp, *Unit(near), SkillRow(eSkillId::RemoteMines, 1)));
    TickHeld(19);
    EXPECT_NE(Skill(mine), nullptr);
    TickHeld(3);
    EXPECT_EQ(Skill(mine), nullptr);
}

}  // namespace
}  // namespace skill_test
