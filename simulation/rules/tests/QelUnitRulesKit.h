// A small board for the fighting-unit tests: hand-made unit, item and skill rows, step lists with
// known hit times, a level held in its battle state, players that do nothing by themselves, and
// stand-in skill logics for buffs and one castable skill.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "tests/host/QelTestHost.h"

namespace unit_test {

// Unit rows of the fixture (all star 1).
enum UnitId : int {
    kMelee = 1,       // Warrior, power 100, interval 1.0, after-run 0.2
    kArcher = 2,      // Hunter, range 3, bullet speed 10, power 50
    kArmoured = 3,    // Warrior, physical resistance 0.9, magic resistance 0.5
    kTarget = 4,      // Warrior, resistance 0.2, HP 1000, mana 0.5 per damage up to 15
    kCaster = 5,      // Hunter, range 3, skill 1002 (cooldown 3), mana 1 per damage up to 50
    kRogue = 6,       // Rogue, melee
    kRegen = 7,       // Warrior, HP 100 (for regeneration)
    kChanneler = 9,   // Hunter, skill 1035: a channel of 2 s aimed at a point
    kBouncer = 8,     // Hunter, range 3, skill 1015: bouncing projectile of 30 magic damage, 3 hits, reach 2
};
// Item rows.
enum ItemId : int {
    kItemPower = 20,      // AtkPhyPower 10
    kItemArmour = 21,     // PhyResist 0.15
    kItemPierce = 22,     // ReducePhyResist 0.2
    kItemSpikes = 23,     // BlockDmg 30, ReturnDmg 0.5
    kItemLeech = 24,      // LifeSteal 0.2
    kItemHaste = 25,      // AtkSpeed 0.2
    kItemRegen = 26,      // HpRecPerSec 2
};

class UnitRulesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Units that stand still at their tiles (no decisions): the level stays out of battle.
    void HoldBattle(bool inBattle);
    QelBrainData_Unit* Spawn(int unitId, int x, int z, eSide side = eSide::Player);
    void Tick(int frames = 1);
    // Ticks until the predicate holds (at most maxFrames); false when it never did.
    template <typename Pred>
    bool TickUntil(Pred&& pred, int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Tick();
        }
        return pred();
    }
    // A buff of the skill row from the caster on the target (stand-in logic, lives until ended).
    QelBrainData_Skill* Buff(int skillId, QelBrainData_Unit& caster, QelBrainData_Unit& target);
    void EndBrain(QelBrainData& brain);
    void Equip(QelBrainData_Unit& unit, int itemId);
    eQelAIState State(const QelBrainData& brain) const { return brain.m_StaticStruct.m_InfoStruct.m_StateName; }
    QelFloat Now() const { return m_Context->CurrentFrame().Time(); }
    int Count(eQelAIType kind) const;
    std::vector<QelRecordedEvent> Events(QelDelegateCenter::Event event) const { return m_Host->Events(event); }
    QelAIRandom& Random() { return m_Player->m_DynamicStruct.m_QelAIRandom; }

    std::unique_ptr<QelTestHost> m_Host;
    std::unique_ptr<QelContext> m_Context;
    QelBrainData_Level* m_Level = nullptr;
    QelBrainData_Player* m_Player = nullptr;
};

inline QelFloat Raw(int64_t raw) { return QelFloat::FromScaledValue(raw); }

}  // namespace unit_test
