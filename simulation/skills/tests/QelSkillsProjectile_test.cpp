// Projectile and chain skills in small battles: the aimed shot and its broken cast, the bouncing
// frost, the three homing missiles and the item's chain lightning.
#include <gtest/gtest.h>

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelFrameData.h"

namespace skill_test {
namespace {

using ProjectileSkillTest = SkillBattleTest;

// Follows skills that send something from unit to unit, from the cast through the flight to the
// marks left on those hit. Most tests fill the caster's mana, tick until the skill or its
// projectile appears and then keep its brain id, because the brain may be gone by the end of the
// flight. The volley and the chain lightning are stepped one update at a time to record on which
// updates they act. A brain created during an update is visible only in the next frame, which
// explains the extra ticks and the subtraction of one.
constexpr int kVanillaRanged = 1011;

// Scans the current frame and returns the ammo brains of one type. The handler returns Continue so
// that the scan does not stop at the first match. The pointers are meant for use before the next
// tick; an empty result means no such projectile is in flight.
std::vector<QelBrainData_Ammo*> Projectiles(QelContext& context, int32_t ammoType) {
    std::vector<QelBrainData_Ammo*> found;
    context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Ammo, [&](QelBrainData& brain) {
        if (brain.m_ConstData->m_SpawnStruct.m_IdInMyClass == ammoType) found.push_back(dynamic_cast<QelBrainData_Ammo*>(&brain));
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return found;
}

TEST_F(ProjectileSkillTest, AssassinateAimsForItsDurationThenShootsAndTheHitLeavesItsDebuff) {
    QelBrainData_Unit& caster = Place(1036, 1, 2, 0);
    QelBrainData_Unit& target = Place(kVanillaRanged, 1, 2, 5, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Assassinate).empty(); }));
    const int64_t aimId = Skills(eSkillId::Assassinate).front()->BrainId();
    EXPECT_EQ(caster.Mp(), QelFloat(100.0f));  // the cast keeps the mana until the shot
    // 1.2 s are 24 updates of 0.05 s.
    EXPECT_EQ(TickUntilSkillEnds(aimId), 24);  // Duration 1.2 s
    // The mana is spent by the shot at the end of the aim and not by the start of the cast, which
    // is what lets a broken cast keep it.
    EXPECT_EQ(caster.Mp(), QelFloat());
    Tick();  // the shot settles in the next frame
    ASSERT_EQ(Projectiles(*m_Context, 1019).size(), 1u);
    // The projectile disappears when it has hit, so an empty list marks the moment to look for the
    // debuff.
    ASSERT_TRUE(TickUntil([&] { return Projectiles(*m_Context, 1019).empty(); }, 100));
    EXPECT_EQ(BuffIds(target), std::vector<int32_t>{10190});
    EXPECT_TRUE(target.GetBuffStun());
}

TEST_F(ProjectileSkillTest, AssassinateWhoseCasterIsStunnedFiresNothingAndKeepsTheMana) {
    QelBrainData_Unit& caster = Place(1036, 1, 2, 0);
    Place(kVanillaRanged, 1, 2, 5, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Assassinate).empty(); }));
    const int64_t aimId = Skills(eSkillId::Assassinate).front()->BrainId();
    Tick(3);
    QelAIBrainFactory::CreateBuffFromCaster(caster, eSkillId::AssassinateDebuff, &caster, false);  // a stun
    // Fewer than the full 24 updates shows that the stun cut the aim short, rather than the aim
    // running out without a shot.
    EXPECT_LT(TickUntilSkillEnds(aimId), 24);
    Tick(2);
    // A shot would need a frame to settle before it could be seen, so the two ticks above make the
    // empty list meaningful.
    EXPECT_TRUE(Projectiles(*m_Context, 1019).empty());
    EXPECT_EQ(caster.Mp(), QelFloat(100.0f));
}

TEST_F(ProjectileSkillTest, ChainFrostBouncesOverNearbyOpponentsAndChillsEachHit) {
    QelBrainData_Unit& caster = Place(1028, 1, 2, 0);
    std::vector<QelBrainData_Unit*> opponents{&Place(kVanillaRanged, 1, 1, 4, eSide::Enemy),
                                              &Place(kVanillaRanged, 1, 2, 4, eSide::Enemy),
                                              &Place(kVanillaRanged, 1, 3, 4, eSide::Enemy)};
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Projectiles(*m_Context, 1015).empty(); }));
    QelBrainData_Ammo& frost = *Projectiles(*m_Context, 1015).front();
    const int64_t frostId = frost.BrainId();
    int chilled = 0;
    // The frost is looked up by id because the reference taken above must not be used once its
    // brain is gone. The limit of 300 updates leaves room for all the bounces.
    ASSERT_TRUE(TickUntil([&] { return m_Context->CurrentFrame().GetBrainByBrainId(frostId, eQelAIType::Ammo) == nullptr; }, 300));
    for (QelBrainData_Unit* u : opponents) {
        const std::vector<int32_t> ids = BuffIds(*u);
        EXPECT_LE(std::count(ids.begin(), ids.end(), 10150), 1);  // a new chill replaces the old
        chilled += std::count(ids.begin(), ids.end(), 10150) > 0 ? 1 : 0;
    }
    // Two chilled opponents already prove a bounce, and the test does not fix which of the three
    // they are.
    EXPECT_GE(chilled, 2);
}

TEST_F(ProjectileSkillTest, HeatSeekingMissileShootsAtItsThreeTimesAndEndsOnTheNextQuietUpdate) {
    QelBrainData_Unit& caster = Place(2013, 1, 2, 0);
    QelBrainData_Unit& a = Place(kVanillaRanged, 1, 1, 4, eSide::Enemy);
    QelBrainData_Unit& b = Place(kVanillaRanged, 1, 3, 4, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::HeatSeekingMissile).empty(); }));
    const int64_t volleyId = Skills(eSkillId::HeatSeekingMissile).front()->BrainId();
    // Time1..3 = 0.2, 0.5, 0.8 s: missiles on idle updates 4, 10 and 16; the end on 17.
    std::vector<int> shots;
    // Missiles are noticed by a rise in their number, so the count before the first step is the
    // baseline.
    std::size_t seen = Skills(eSkillId::HeatSeekingMissileBullet).size();
    int ended = -1;
    // Stops as soon as the end is seen, with 40 updates as a limit; -1 means that no end was seen.
    for (int i = 0; i < 40 && ended < 0; ++i) {
        Tick();
        QelBrainData_Skill* volley = Skill(volleyId);
        ASSERT_NE(volley, nullptr);
        const std::size_t now = Skills(eSkillId::HeatSeekingMissileBullet).size();
        // A missile made in the volley's update settles in the next frame.
        if (now > seen) shots.push_back(QelSkill::StateFrames(*volley) - 1);
        // The count is followed downwards too, so a missile that has ended does not hide the
        // launch of a later one.
        seen = now;
        // The end is read from the waiting task, on the update that asks for Die and before the
        // state itself has changed.
        if (volley->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Die) ended = QelSkill::StateFrames(*volley);
    }
    // Each time divided by 0.05 s gives its update: 0.2 is 4, 0.5 is 10 and 0.8 is 16. A missile
    // made on update 4 is first seen on 5, hence the one taken off above.
    EXPECT_EQ(shots, (std::vector<int>{4, 10, 16}));
    EXPECT_EQ(ended, 17);
    for (QelBrainData_Skill* m : Skills(eSkillId::HeatSeekingMissileBullet)) {
        QelBrainData_Unit* t = QelSkill::TargetUnit(*m);
        // There are three missiles for two opponents, so a target may repeat; it only has to be
        // one of them.
        EXPECT_TRUE(t == &a || t == &b);
        EXPECT_GT(m->m_DynamicStruct.m_Duration, QelFloat());
    }
}

TEST_F(ProjectileSkillTest, ElecBoltHopsAFixedTwoHundredToAtMostCountUnitsOfTheVictimsSide) {
    QelBrainData_Unit& holder = Place(1011, 1, 2, 0);
    QelBrainData_Unit& first = Place(1002, 3, 2, 5, eSide::Enemy);
    QelBrainData_Unit& second = Place(1002, 3, 3, 5, eSide::Enemy);
    QelBrainData_Unit& third = Place(1002, 3, 4, 5, eSide::Enemy);
    QelBrainData_Unit& fourth = Place(1002, 3, 5, 5, eSide::Enemy);
    Tick(2);
    const auto hp = HpOf({&first, &second, &third, &fourth});
    QelBrainData_Skill* bolt = QelAIBrainFactory::CreateSkillBrain(holder.m_ConstData, *m_Player, eSkillId::ItemElectricityBolt,
                                                                   1, first.m_DynamicStruct.m_Position, eSide::Player);
    ASSERT_NE(bolt, nullptr);
    // The bolt is made directly instead of by an attack, so its first victim has to be set before
    // the first update.
    bolt->m_DynamicStruct.m_TargetBrain.Set(&first);
    const int64_t boltId = bolt->BrainId();
    std::vector<int> hops;
    int ends = -1;
    for (int i = 0; i < 40 && ends < 0; ++i) {
        const auto before = HpOf({&first, &second, &third});
        Tick();
        QelBrainData_Skill* b = Skill(boltId);
        ASSERT_NE(b, nullptr);
        // Any change of HP among the three expected victims marks a hop, recorded as the skill's
        // own update count so that the gaps can be compared.
        if (HpOf({&first, &second, &third}) != before) hops.push_back(QelSkill::StateFrames(*b));
        if (b->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Die ||
            b->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Die) {
            ends = QelSkill::StateFrames(*b);
        }
    }
    // Count 3, CD 0.2 s: three hops four updates apart, and the end with the third.
    ASSERT_EQ(hops.size(), 3u);
    // CD 0.2 s divided by 0.05 s is four updates.
    EXPECT_EQ(hops[1] - hops[0], 4);
    EXPECT_EQ(hops[2] - hops[1], 4);
    EXPECT_EQ(ends, hops[2]);
    // The bolt keeps its victims in the order it struck them, so this checks the path from
    // neighbour to neighbour and that no unit was taken twice.
    const auto& hit = *Skill(boltId)->m_DynamicStruct.m_TargetBrainList;
    ASSERT_EQ(hit.size(), 3u);
    EXPECT_EQ(hit[0].BrainId(), first.BrainId());
    EXPECT_EQ(hit[1].BrainId(), second.BrainId());
    EXPECT_EQ(hit[2].BrainId(), third.BrainId());
    const float keep = 1.0f - first.TableConfig()->Ref().m_MagicResist;
    // The second victim takes the full 200 less magic resistance, so nothing is lost by hopping; a
    // resistance of 0.25 would leave 150. The first unit's resistance serves for the second
    // because both are the same kind of unit.
    EXPECT_NEAR((hp.at(&second) - second.Hp()).floatValue(), 200.0f * keep, 0.5f);
    // The fourth opponent is next in the row, but the count of 3 is used up before the bolt gets
    // there.
    EXPECT_EQ(hp.at(&fourth), fourth.Hp());
}

}  // namespace
}  // namespace skill_test
