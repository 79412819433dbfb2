// Fighting units on a small board: walking to a target and attacking on the interval, shooting a
// projectile that lands, giving up a step whose tile is taken, stun, mana and casting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "simulation/kernel/QelConstants.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/tests/QelUnitRulesKit.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelFrameData.h"

namespace unit_test {
namespace {

using Event = QelDelegateCenter::Event;

// Frames at which the unit entered the state (from the StateChange events).
std::vector<int> Entries(const std::vector<QelRecordedEvent>& changes, const QelBrainData& unit, eQelAIState state,
                         const std::vector<int>& frames) {
    std::vector<int> out;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].brain == &unit && changes[i].a == static_cast<int64_t>(state)) out.push_back(frames[i]);
    }
    return out;
}

class UnitBehaviourTest : public UnitRulesTest {
protected:
    // Ticks, noting the frame of every StateChange event.
    void TickRecording(int frames) {
        for (int i = 0; i < frames; ++i) {
            Tick();
            const auto all = Events(Event::StateChange);
            while (m_ChangeFrames.size() < all.size()) m_ChangeFrames.push_back(m_Context->CurrentFrame().FrameCount());
        }
    }
    std::vector<int> EntriesOf(const QelBrainData& unit, eQelAIState state) {
        return Entries(Events(Event::StateChange), unit, state, m_ChangeFrames);
    }
    // A target that stays on its tile: a root buff would need a skill; a stun keeps it still and
    // still lets it be hit, as long as nothing carries it.
    QelBrainData_Unit* StillTarget(int unitId, int x, int z) {
        QelBrainData_Unit* target = Spawn(unitId, x, z, eSide::Enemy);
        QelBrainData_Unit* caster = Spawn(kMelee, 5, 7, eSide::Player);
        Buff(static_cast<int>(eSkillId::ShamanHex), *caster, *target);
        m_Caster = caster;
        return target;
    }
    std::vector<int> m_ChangeFrames;
    QelBrainData_Unit* m_Caster = nullptr;
};

TEST_F(UnitBehaviourTest, AMeleeUnitWalksToItsTargetAndAttacksOnItsInterval) {
    for (const bool haste : {false, true}) {
        SCOPED_TRACE(haste ? "AtkSpeed item 0.2" : "no item");
        TearDown();
        SetUp();
        m_ChangeFrames.clear();
        QelBrainData_Unit* target = StillTarget(kTarget, 2, 5);
        QelBrainData_Unit* melee = Spawn(kMelee, 2, 0);
        if (haste) Equip(*melee, kItemHaste);
        // The stun caster stands aside, out of the way and out of every unit's reach.
        QelBrainLogicExtension::EndTaskAndPushNew(*m_Caster, eQelAIState::Stun, QelAITaskPriority::Stun);
        Buff(static_cast<int>(eSkillId::ShamanHex), *target, *m_Caster);
        TickRecording(200);

        const std::vector<int> runs = EntriesOf(*melee, eQelAIState::Run);
        const std::vector<int> attacks = EntriesOf(*melee, eQelAIState::Atk);
        ASSERT_FALSE(runs.empty());
        ASSERT_GE(attacks.size(), 3u);
        EXPECT_LT(runs.front(), attacks.front());
        EXPECT_TRUE(QelBrainLogic_Unit::InMeleeRange(*melee, *target));
        // Each attack starts one tick after the interval from the previous start has passed:
        // 1.0 s (or 0.8 s with the item) and the tick the new task takes to start.
        const int gap = haste ? 17 : 21;
        for (std::size_t i = 1; i < attacks.size(); ++i) EXPECT_EQ(attacks[i] - attacks[i - 1], gap);
        // Every hit deals 100 less 20 % resistance.
        int hits = 0;
        for (const QelRecordedEvent& e : Events(Event::HpChange)) hits += e.brain == target ? 1 : 0;
        EXPECT_GE(hits, static_cast<int>(attacks.size()) - 1);
        EXPECT_EQ(target->Hp(), QelFloat(1000.0f) - QelFloat(80.0f * static_cast<float>(hits)));
    }
}

TEST_F(UnitBehaviourTest, ARangedUnitShootsAProjectileThatLandsAfterItsFlightTime) {
    QelBrainData_Unit* target = StillTarget(kTarget, 2, 3);
    QelBrainData_Unit* archer = Spawn(kArcher, 2, 0);
    // The projectile is filed in the frame on the tick after the shot, after two flying updates.
    ASSERT_TRUE(TickUntil([&] { return Count(eQelAIType::Ammo) > 0; }));
    EXPECT_EQ(State(*archer), eQelAIState::Atk);
    EXPECT_TRUE(EntriesOf(*archer, eQelAIState::Run).empty()) << "in range from the start";
    // Three tiles at speed 10: 0.3 s of flight, six flying updates, the hit on the next one.
    for (int i = 0; i < 4; ++i) {
        Tick();
        EXPECT_EQ(target->Hp(), QelFloat(1000.0f)) << "update " << i + 3;
    }
    Tick();
    EXPECT_EQ(target->Hp(), QelFloat(960.0f));
    Tick(2);
    EXPECT_EQ(Count(eQelAIType::Ammo), 0) << "the projectile dies after its hit";
}

TEST_F(UnitBehaviourTest, AUnitWhoseNextTileIsTakenGoesBackToIdleAndWalksAgain) {
    StillTarget(kTarget, 0, 7);
    QelBrainData_Unit* melee = Spawn(kMelee, 0, 0);
    QelMap& map = *m_Player->m_DynamicStruct.m_Map;
    ASSERT_TRUE(TickUntil([&] { return State(*melee) == eQelAIState::RunEnd; }));
    const QelDynamicBrainStruct_Unit& d = melee->m_DynamicStruct;
    ASSERT_LT(static_cast<std::size_t>(d.m_NextPathArrayIdx), d.m_Path->size()) << "the path goes on";
    const int blocked = (*d.m_Path)[static_cast<std::size_t>(d.m_NextPathArrayIdx)];
    map.SetMapPoint(blocked, 999);
    m_ChangeFrames.clear();
    m_Host->ClearRecords();
    TickRecording(60);
    ASSERT_FALSE(EntriesOf(*melee, eQelAIState::Idle).empty()) << "gave up the step";
    ASSERT_FALSE(EntriesOf(*melee, eQelAIState::Run).empty()) << "and walked again";
    EXPECT_LT(EntriesOf(*melee, eQelAIState::Idle).front(), EntriesOf(*melee, eQelAIState::Run).front());
    EXPECT_EQ(map.GetMapPoint(blocked % 6, blocked / 6), 999) << "around the blocker";
}

TEST_F(UnitBehaviourTest, AStepThatIsNeverTakenGivesBackItsReservedTile) {
    // The waiting step is dropped because a stronger task replaces it, or because it loses against
    // the current task (as it would against a cast, 122).
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "stun pushed over the step" : "step loses against the current task");
        TearDown();
        SetUp();
        StillTarget(kTarget, 2, 7);
        QelBrainData_Unit* melee = Spawn(kMelee, 2, 0);
        QelMap& map = *m_Player->m_DynamicStruct.m_Map;
        ASSERT_TRUE(TickUntil([&] { return melee->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Run; }));
        const int reserved = melee->m_DynamicStruct.m_Path->front();
        const int32_t mark = static_cast<int32_t>(melee->BrainId());
        ASSERT_EQ(map.Tiles()[static_cast<std::size_t>(reserved)], mark);
        if (replaced) {
            QelBrainLogicExtension::EndTaskAndPushNew(*melee, eQelAIState::Stun, QelAITaskPriority::Stun);
        } else {
            melee->m_StaticStruct.m_InfoStruct.m_Priority = QelAITaskPriority::Skill_1;
            Tick();
        }
        EXPECT_NE(melee->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Run);
        EXPECT_EQ(map.Tiles()[static_cast<std::size_t>(reserved)], 0);
        EXPECT_EQ(map.GetMapPoint(2, 0), mark) << "its own tile stays marked";
    }
}

TEST_F(UnitBehaviourTest, ARogueWithNoFreeTileBehindItsTargetJumpsInFront) {
    QelBrainData_Unit* target = StillTarget(kTarget, 2, 7);
    QelBrainData_Unit* rogue = Spawn(kRogue, 0, 0);
    QelMap& map = *m_Player->m_DynamicStruct.m_Map;
    map.SetMapPoint(1, 7, 999);
    map.SetMapPoint(3, 7, 999);
    ASSERT_TRUE(TickUntil([&] { return State(*rogue) == eQelAIState::Run; }));
    // Rogues wait 0.6 s longer than warriors at the start of a battle: idle from 0.05 s, the
    // first decision 1.0 to 1.25 s later (on the first tick past it), the jump one tick after.
    EXPECT_GE(Now(), QelFloat(1.1f));
    EXPECT_LE(Now(), QelFloat(1.4f));
    const std::vector<int32_t>& path = *rogue->m_DynamicStruct.m_Path;
    ASSERT_EQ(path.size(), 1u) << "one jump";
    const int x = path[0] % 6;
    const int z = path[0] / 6;
    EXPECT_EQ(z, 6) << "in front of the target";
    EXPECT_LE(std::abs(x - 2), 1);
    EXPECT_EQ(map.GetMapPoint(x, z), static_cast<int32_t>(rogue->BrainId())) << "the tile is reserved";
    ASSERT_TRUE(TickUntil([&] { return State(*rogue) == eQelAIState::Atk; }, 40));
    EXPECT_TRUE(QelBrainLogic_Unit::InMeleeRange(*rogue, *target));
}

TEST_F(UnitBehaviourTest, AStunHoldsWhileItsBuffLastsAndTheUnitReturnsToIdle) {
    QelBrainData_Unit* unit = Spawn(kMelee, 1, 1);
    QelBrainData_Unit* caster = Spawn(kMelee, 4, 6, eSide::Enemy);
    HoldBattle(false);
    Tick(3);
    QelBrainData_Skill* stun = Buff(static_cast<int>(eSkillId::ShamanHex), *caster, *unit);
    ASSERT_NE(stun, nullptr);
    Tick(40);
    EXPECT_EQ(State(*unit), eQelAIState::Stun);
    EndBrain(*stun);
    ASSERT_TRUE(TickUntil([&] { return State(*unit) == eQelAIState::Idle; }, 5));
    // A stun buff that arrives without the direct push is noticed on the next third frame.
    QelBrainData_Skill* again = Buff(static_cast<int>(eSkillId::ShamanHex), *caster, *unit);
    QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Idle, QelAITaskPriority::Highest);
    Tick(1);
    ASSERT_EQ(State(*unit), eQelAIState::Idle);
    ASSERT_TRUE(TickUntil([&] { return State(*unit) == eQelAIState::Stun; }, 4));
    EndBrain(*again);
    EXPECT_TRUE(TickUntil([&] { return State(*unit) == eQelAIState::Idle; }, 5));
}

TEST_F(UnitBehaviourTest, ManaFillsFromHitsAndACastStartsAtExactlyFull) {
    QelBrainData_Unit* target = StillTarget(kTarget, 2, 3);
    QelBrainData_Unit* caster = Spawn(kCaster, 2, 0);
    auto* logic = QelBrainLogic_Unit::Of(*caster);
    ASSERT_NE(logic, nullptr);
    // Each arrow deals 80 and gives the shooter min(80 x 1, 50) mana: 50, then 100 (full).
    ASSERT_TRUE(TickUntil([&] { return caster->Mp() == QelFloat(50.0f); }));
    ASSERT_TRUE(TickUntil([&] { return caster->Mp() == QelConstants::UNIT_MP; }));
    EXPECT_NE(State(*caster), eQelAIState::Skill_1);
    ASSERT_TRUE(TickUntil([&] { return State(*caster) == eQelAIState::Skill_1; }, 40));
    EXPECT_EQ(Events(Event::SkillStateEnter).size(), 1u);
    ASSERT_TRUE(TickUntil([&] { return Count(eQelAIType::Skill) > 1; }, 10)) << "the skill brain at the hit step";
    EXPECT_EQ(caster->Mp(), QelFloat());
    EXPECT_EQ(caster->m_DynamicStruct.m_LastSkillTime, Now() - QelConstants::TICK_TIME_INTERVAL_QELFLOAT) << "the tick before it was filed";
    ASSERT_TRUE(TickUntil([&] { return State(*caster) != eQelAIState::Skill_1; }, 30));
    EXPECT_EQ(Events(Event::SkillStateExit).size(), 1u);
    EXPECT_GT(target->Hp(), QelFloat());

    // Almost full is not full; a unit without a casting state never casts; the cooldown counts.
    caster->SetMp(Raw(999999));
    EXPECT_FALSE(logic->ShouldCastSkill(*caster));
    caster->SetMp(QelConstants::UNIT_MP);
    EXPECT_FALSE(logic->ShouldCastSkill(*caster)) << "cooldown of 3 s";
    caster->m_DynamicStruct.m_LastSkillTime = Now() - QelFloat(3.0f);
    EXPECT_TRUE(logic->ShouldCastSkill(*caster));
    QelBrainData_Unit* plain = Spawn(kMelee, 5, 0);
    Tick();
    plain->SetMp(QelConstants::UNIT_MP);
    EXPECT_FALSE(QelBrainLogic_Unit::Of(*plain)->ShouldCastSkill(*plain));
}

TEST_F(UnitBehaviourTest, AChannelCutShortByAStunFiresWithTheFractionReached) {
    QelBrainData_Unit* unit = Spawn(kChanneler, 2, 0);
    QelBrainData_Unit* enemy = Spawn(kMelee, 5, 7, eSide::Enemy);
    Tick();
    unit->SetMp(QelConstants::UNIT_MP);
    ASSERT_TRUE(TickUntil([&] { return State(*unit) == eQelAIState::Skill_1; }));
    Tick(9);  // 0.5 s of a 2 s channel
    EXPECT_EQ(Count(eQelAIType::Skill), 0) << "nothing fired yet";
    Buff(static_cast<int>(eSkillId::ShamanHex), *enemy, *unit);
    Tick(2);
    EXPECT_EQ(State(*unit), eQelAIState::Stun);
    QelBrainData_Skill* fired = nullptr;
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Skill, [&](QelBrainData& brain) {
        if (brain.m_ConstData->m_SpawnStruct.m_IdInMyClass == static_cast<int>(eSkillId::PowerShot)) {
            fired = dynamic_cast<QelBrainData_Skill*>(&brain);
        }
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    ASSERT_NE(fired, nullptr);
    EXPECT_EQ(fired->m_DynamicStruct.m_Duration, QelFloat(0.25f));
    EXPECT_EQ(fired->m_DynamicStruct.m_TargetPosition, QelVector2(2.5f, 2.5f));
    EXPECT_EQ(unit->Mp(), QelFloat());
    const auto channel = Events(Event::Channel);
    ASSERT_FALSE(channel.empty());
    EXPECT_EQ(channel.back().b, 20000);
    EXPECT_EQ(channel.back().c, 30000);
}

TEST_F(UnitBehaviourTest, RegenerationEveryThirdFrame) {
    HoldBattle(false);
    QelBrainData_Unit* unit = Spawn(kRegen, 0, 0);
    Equip(*unit, kItemRegen);
    unit->SetHp(QelFloat(50.0f), nullptr);
    Tick(9);
    // 2 per second: 0.3 every third frame.
    EXPECT_EQ(unit->Hp(), QelFloat(50.9f));
}

}  // namespace
}  // namespace unit_test
