// Damage resolution on the small board: evasion, resistance with its cap, items, buffs, block and
// returned damage, life steal, mana with its draw order, a single death per unit, and the log.
#include <gtest/gtest.h>

#include <sstream>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/rules/QelAIDamageCenter.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelDamageCenterLog.h"
#include "simulation/rules/tests/QelUnitRulesKit.h"

namespace unit_test {
namespace {

using Event = QelDelegateCenter::Event;

// Resolves single hits between units placed by hand and compares health, mana, random draws and
// recorded events with exact fixed-point values. The battle is held, so units do not act between
// the steps of a test. Hit goes straight to the damage centre with a given amount, while later
// tests enter one level higher through QelBrainLogic_Unit, which first works out the attack's
// damage. Spawning, equipping and buffing come first, then a tick, and the measured hit follows
// that tick.
class DamageCenterTest : public UnitRulesTest {
protected:
    void SetUp() override {
        UnitRulesTest::SetUp();
        HoldBattle(false);  // nobody moves or attacks by itself
    }
    void Hit(QelBrainData_Unit& victim, QelBrainData_Unit& attacker, float damage,
             eQelDamageElementType element = eQelDamageElementType::Physical) {
        QelAIDamageCenter::TakeDamage(victim, nullptr, QelFloat(damage), element, nullptr, attacker.m_ConstData.get());
    }
};

TEST_F(DamageCenterTest, AHitResolvesThroughResistanceItemsAndBuffsToTheFormulaValue) {
    struct Case {
        const char* name;
        int victim;
        std::vector<int> attackerItems;
        std::vector<int> victimItems;
        int attackerBuff;  // skill id, 0 for none
        int victimBuff;
        eQelDamageElementType element;
        float damage;
        float victimLoss;
        // Signed as after minus before, the opposite of victimLoss: returned damage gives -25,
        // life steal gives +16.
        float attackerChange;
    };
    const int bloodlust = static_cast<int>(eSkillId::Bloodlust);  // damage x 1.5
    const int hex = static_cast<int>(eSkillId::Hex);              // damage taken x 2
    const int guard = static_cast<int>(eSkillId::GuardianFortifiedArmor);  // resistance + 0.1
    const auto P = eQelDamageElementType::Physical;
    // Resistance takes its share off the damage: 100 at 0.2 leaves 80. The damage buff gives 100 x
    // 1.5 x 0.8 = 120, the damage-taken buff 100 x 2 x 0.8 = 160, and the resistance buff is added
    // before the share is taken, 100 x (1 - 0.3) = 70. With spikes, a hit of 25 has 20 left after
    // resistance, less than the block, so the loss stops at 0 and nothing is returned.
    const std::vector<Case> cases = {
        {"resistance 0.9 is capped at 0.8", kArmoured, {}, {}, 0, 0, P, 100, 20, 0},
        {"plain resistance 0.2", kTarget, {}, {}, 0, 0, P, 100, 80, 0},
        {"attack power item", kTarget, {kItemPower}, {}, 0, 0, P, 100, 88, 0},
        {"armour and piercing items", kTarget, {kItemPierce}, {kItemArmour}, 0, 0, P, 100, 85, 0},
        {"block and return", kTarget, {}, {kItemSpikes}, 0, 0, P, 100, 50, -25},
        {"block above the damage", kTarget, {}, {kItemSpikes}, 0, 0, P, 25, 0, 0},
        {"attacker damage buff", kTarget, {}, {}, bloodlust, 0, P, 100, 120, 0},
        {"victim damage-taken buff", kTarget, {}, {}, 0, hex, P, 100, 160, 0},
        {"victim resistance buff", kTarget, {}, {}, 0, guard, P, 100, 70, 0},
        {"magic resistance", kArmoured, {}, {}, 0, 0, eQelDamageElementType::Magical, 100, 50, 0},
        {"true damage", kArmoured, {}, {}, 0, 0, eQelDamageElementType::True, 100, 100, 0},
        {"life steal above the maximum", kTarget, {kItemLeech}, {}, 0, 0, P, 100, 80, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QelBrainData_Unit* attacker = Spawn(kMelee, 0, 0);
        QelBrainData_Unit* victim = Spawn(c.victim, 0, 7, eSide::Enemy);
        for (int item : c.attackerItems) Equip(*attacker, item);
        for (int item : c.victimItems) Equip(*victim, item);
        if (c.attackerBuff != 0) Buff(c.attackerBuff, *attacker, *attacker);
        if (c.victimBuff != 0) Buff(c.victimBuff, *attacker, *victim);
        Tick();
        // Read after the tick, so a change of health made by the items or buffs themselves is not
        // counted as part of the hit.
        const QelFloat victimHp = victim->Hp();
        const QelFloat attackerHp = attacker->Hp();
        Hit(*victim, *attacker, c.damage, c.element);
        EXPECT_EQ(victimHp - victim->Hp(), QelFloat(c.victimLoss));
        EXPECT_EQ(attacker->Hp() - attackerHp, QelFloat(c.attackerChange));
        // The next row spawns its pair on the same two tiles, so this pair is ended and given four
        // ticks to go.
        EndBrain(*attacker);
        EndBrain(*victim);
        Tick(4);
    }
}

TEST_F(DamageCenterTest, ManaOfBothSidesWithTheDrawsInTheirOrder) {
    QelBrainData_Unit* attacker = Spawn(kMelee, 0, 0);
    QelBrainData_Unit* victim = Spawn(kTarget, 0, 7, eSide::Enemy);
    Tick();
    // Evasion, miss, then the victim's mana: all from the one generator of the board's player.
    QelAIRandom replay = Random();
    replay.Float(QelFloat(), QelFloat(1.0f));
    replay.Float(QelFloat(), QelFloat(1.0f));
    const QelFloat draw = replay.Float(QelFloat(0.5f), QelFloat(1.0f));
    Hit(*victim, *attacker, 100);
    // Equal states mean the hit drew exactly as many numbers as the replay. A draw added or
    // dropped would shift the random results that come after it, even if this hit's damage stayed
    // the same.
    EXPECT_EQ(Random(), replay);
    // Real damage 80: min(80 x 0.5, 15) x draw for the victim, min(80 x 0.5, 10) for the attacker.
    EXPECT_EQ(victim->Mp(), QelFloat(15.0f) * draw * QelFloat(1.0f));
    EXPECT_EQ(attacker->Mp(), QelFloat(10.0f));

    // An evaded attack: one draw, no damage, no mana.
    Buff(static_cast<int>(eSkillId::ElfEvasion), *victim, *victim);
    Tick();
    // Copied after the tick, so draws made by the tick are not charged to the hit.
    QelAIRandom before = Random();
    const QelFloat hp = victim->Hp();
    Hit(*victim, *attacker, 100);
    before.Float(QelFloat(), QelFloat(1.0f));
    EXPECT_EQ(Random(), before);
    EXPECT_EQ(victim->Hp(), hp);
    EXPECT_EQ(attacker->Mp(), QelFloat(10.0f));
}

TEST_F(DamageCenterTest, AUnitDiesOnceEvenWhenReturnedDamageHitsItAgain) {
    QelBrainData_Unit* attacker = Spawn(kRegen, 0, 0);
    QelBrainData_Unit* victim = Spawn(kTarget, 0, 7, eSide::Enemy);
    Equip(*victim, kItemSpikes);
    Tick();
    attacker->SetHp(QelFloat(10.0f), nullptr);
    Hit(*victim, *attacker, 100);  // 25 comes back
    // Health is not clamped at zero: 10 - 25 = -15. A test for exactly zero would miss this death.
    EXPECT_EQ(attacker->Hp(), QelFloat(-15.0f));
    // Death is a waiting task at this point, so the attacker is still on the board and the second
    // return can strike it.
    EXPECT_EQ(attacker->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
    Hit(*victim, *attacker, 100);  // the dying attacker's last projectile, say
    int destroyed = 0;
    // Counted before the next tick, so the event must come from the two hits themselves.
    for (const QelRecordedEvent& e : Events(Event::Destroy)) destroyed += e.brain == attacker ? 1 : 0;
    EXPECT_EQ(destroyed, 1);
    Tick(3);
    EXPECT_EQ(Count(eQelAIType::Unit), 1) << "the attacker was removed";
}

TEST_F(DamageCenterTest, ACleavingBlowHitsTheTargetsNeighboursForTheCleaveShare) {
    QelBrainData_Unit* melee = Spawn(kMelee, 2, 5);
    QelBrainData_Unit* target = Spawn(kTarget, 2, 6, eSide::Enemy);
    QelBrainData_Unit* left = Spawn(kTarget, 1, 7, eSide::Enemy);
    QelBrainData_Unit* right = Spawn(kTarget, 3, 6, eSide::Enemy);
    QelBrainData_Unit* far = Spawn(kTarget, 5, 6, eSide::Enemy);
    Buff(static_cast<int>(eSkillId::ItemCleave), *melee, *melee);
    Tick();
    melee->m_DynamicStruct.m_TargetBrain.Set(target);
    ASSERT_TRUE(QelBrainLogic_Unit::Melee(*melee, 1));
    // The blow is 100 less resistance 0.2, so 1000 - 80 = 920, and a neighbour loses half of that,
    // 40. The left unit is diagonal to the target and still hit, while the far one is three tiles
    // off on the x axis.
    EXPECT_EQ(target->Hp(), QelFloat(920.0f));
    EXPECT_EQ(left->Hp(), QelFloat(960.0f)) << "half of its own roll, within one tile on both axes";
    EXPECT_EQ(right->Hp(), QelFloat(960.0f));
    EXPECT_EQ(far->Hp(), QelFloat(1000.0f));
    EXPECT_EQ(Events(Event::PlayFX).size(), 1u);
}

TEST_F(DamageCenterTest, ASkillHitThatComesToNoDamageDealsNone) {
    QelBrainData_Unit* attacker = Spawn(kMelee, 0, 0);
    QelBrainData_Unit* victim = Spawn(kTarget, 0, 7, eSide::Enemy);
    Tick();
    const TableSkillData* anySkill = ConfigLibInterface::Instance().GetSkillData(eSkillId::PlasmaField, 1);
    ASSERT_NE(anySkill, nullptr);
    // Zero damage means two things: with a skill row it is a skill that deals nothing, without one
    // it asks for the attacker's own roll. Two hit steps then give 100 / 2 x 0.8 = 40, hence 960.
    QelBrainLogic_Unit::TakeDamage(*victim, attacker->m_ConstData.get(), anySkill, nullptr,
                                   eQelDamageElementType::Magical, QelFloat(), 1);
    EXPECT_EQ(victim->Hp(), QelFloat(1000.0f)) << "not the caster's ordinary attack";
    QelBrainLogic_Unit::TakeDamage(*victim, attacker->m_ConstData.get(), nullptr, nullptr,
                                   eQelDamageElementType::Physical, QelFloat(), 2);
    EXPECT_EQ(victim->Hp(), QelFloat(960.0f)) << "an attack of two hit steps deals half its roll";
}

TEST_F(DamageCenterTest, TheLogWritesHitsOnTheFirstPlayersUnitsOnlyWhenInstalled) {
    ASSERT_EQ(m_Player->BrainId(), 1);
    QelBrainData_Unit* attacker = Spawn(kMelee, 0, 7, eSide::Enemy);
    QelBrainData_Unit* victim = Spawn(kTarget, 0, 0);
    // An evasion of 1 ends the hit early whatever is drawn, which keeps the expected log to four
    // lines.
    Buff(static_cast<int>(eSkillId::ElfEvasion), *victim, *victim);
    Tick();
    m_Host->ClearLines();
    QelBrainLogic_Unit::TakeDamage(*victim, attacker->m_ConstData.get(), nullptr, nullptr,
                                   eQelDamageElementType::Physical, QelFloat(), 1);
    EXPECT_TRUE(m_Host->Lines(QelLogLevel::Log).empty()) << "no builder, no log";

    // The builder is shared beyond this test: filling it switches the log on, and without the
    // reset at the end later tests would write logs too.
    QelDamageCenterLog::sb.emplace();
    QelBrainLogic_Unit::TakeDamage(*victim, attacker->m_ConstData.get(), nullptr, nullptr,
                                   eQelDamageElementType::Physical, QelFloat(), 1);
    const std::vector<std::string> logs = m_Host->Lines(QelLogLevel::Log);
    ASSERT_EQ(logs.size(), 1u);
    std::vector<std::string> lines;
    std::istringstream text(logs[0]);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "当前时间:" + Now().ToString());
    EXPECT_EQ(lines[1], "伤害计算开始，初始伤害100,伤害类型Physical,攻击方Melee_1级,目标Target_1级");
    EXPECT_EQ(lines[2], "目标闪避概率:1");
    EXPECT_EQ(lines[3], "\t目标闪避成功");
    EXPECT_TRUE(QelDamageCenterLog::sb->empty()) << "handed over";
    QelDamageCenterLog::sb.reset();
}

}  // namespace
}  // namespace unit_test
