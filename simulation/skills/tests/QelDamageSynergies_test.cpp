// The synergy steps of damage resolution on the authored tables: the assassin's critical draw, the
// warlock's life steal, the voodoo disarm draw, the demon's bonus and the templar guard's
// resistances, each with the exact draws the hit makes from the battle's generator.
#include <gtest/gtest.h>

#include <vector>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelAIDamageCenter.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace skill_test {
namespace {

constexpr int kVictim = 1002;    // Human, Guardian, 650 HP
constexpr int kAssassin = 1016;  // Elf, Assassin
constexpr int kWarlock = 1015;   // Undead, Warlock
constexpr int kVoodoo = 1006;    // Voodoo, Shaman
constexpr int kDemon = 1034;     // Demon, Berserker
constexpr int kTemplar = 1012;   // Homunculi, Templar

QelFloat F(float f) { return QelFloat(f); }

class DamageSynergyTest : public SkillBattleTest {
protected:
    QelAIRandom& Random() { return m_Player->m_DynamicStruct.m_QelAIRandom; }
    // Skill brains made so far (the frame's counter of skill brain ids).
    int64_t SkillsMade() const { return m_Context->CurrentFrame().GetBrainList(eQelAIType::Skill)->m_Index; }
    // The player's board counts `count` distinct units of that synergy (the tier follows from them).
    void Count(eUnitSpec spec, int count) {
        auto& info = m_Player->m_DynamicStruct.m_SynergyInfo;
        if (!info) info.emplace();
        (*info)[spec].clear();
        for (int key = 1; key <= count; ++key) (*info)[spec][9000 + key] = 1;
    }
    // A normal attack of true damage: no resistance, item or block in the way.
    void Attack(QelBrainData_Unit& victim, QelBrainData_Unit& attacker, float damage,
                eQelDamageElementType element = eQelDamageElementType::True) {
        QelAIDamageCenter::TakeDamage(victim, nullptr, F(damage), element, nullptr, attacker.m_ConstData.get());
    }
    // The draws of a normal attack on a surviving victim with no evasion or miss rate: evasion,
    // miss, the given synergy draws (each Float(0, 1); true when that chance came up), then the
    // victim's mana. Advances `expected` through them.
    std::vector<bool> Expect(QelAIRandom& expected, const std::vector<float>& chances) {
        expected.Float(QelFloat(), F(1.0f));
        expected.Float(QelFloat(), F(1.0f));
        std::vector<bool> hits;
        for (float chance : chances) hits.push_back(F(chance) >= expected.Float(QelFloat(), F(1.0f)));
        expected.Float(F(0.5f), F(1.0f));
        return hits;
    }
};

TEST_F(DamageSynergyTest, AssassinTierCritsOnItsOwnDrawAndNoTierDrawsNothing) {
    QelBrainData_Unit& attacker = Place(kAssassin, 1, 0, 0);
    QelBrainData_Unit& victim = Place(kVictim, 1, 5, 7, eSide::Enemy);
    struct Case {
        int assassins;
        std::vector<float> chances;  // tier 1 (three units): chance 0.15, scale 2
    };
    for (const Case& c : {Case{2, {}}, Case{3, {0.15f}}}) {
        Count(eUnitSpec::Assassin, c.assassins);
        int crits = 0, plain = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Random().seed(seed);
            QelAIRandom expected = Random();
            const std::vector<bool> crit = Expect(expected, c.chances);
            const QelFloat hp = victim.Hp();
            Attack(victim, attacker, 20);
            const bool critical = !crit.empty() && crit[0];
            EXPECT_EQ(hp - victim.Hp(), F(critical ? 40.0f : 20.0f)) << "seed " << seed;
            EXPECT_EQ(Random(), expected) << "seed " << seed << ": the draws of the hit";
            (critical ? crits : plain) += 1;
            victim.SetHp(F(650.0f), victim.m_ConstData.get());
        }
        EXPECT_GT(plain, 0);
        EXPECT_EQ(crits > 0, c.assassins == 3) << c.assassins << " assassins";
    }
}

TEST_F(DamageSynergyTest, WarlockTierStealsLifeWithoutADraw) {
    QelBrainData_Unit& attacker = Place(kWarlock, 1, 0, 0);
    QelBrainData_Unit& victim = Place(kVictim, 1, 5, 7, eSide::Enemy);
    Count(eUnitSpec::Warlock, 2);  // tier 1: life steal 0.15
    attacker.SetHp(F(100.0f), attacker.m_ConstData.get());
    QelAIRandom expected = Random();
    Expect(expected, {});
    Attack(victim, attacker, 40);
    EXPECT_EQ(attacker.Hp(), F(106.0f));
    EXPECT_EQ(Random(), expected);
}

TEST_F(DamageSynergyTest, VoodooTierDisarmsOnItsOwnDraw) {
    QelBrainData_Unit& attacker = Place(kVoodoo, 1, 0, 0);
    QelBrainData_Unit& victim = Place(kVictim, 1, 5, 7, eSide::Enemy);
    Count(eUnitSpec::Voodoo, 2);  // tier 1: chance 0.15
    int disarmed = 0, spared = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Random().seed(seed);
        QelAIRandom expected = Random();
        const bool disarm = Expect(expected, {0.15f})[0];
        const int64_t before = SkillsMade();
        Attack(victim, attacker, 10);
        EXPECT_EQ(SkillsMade(), before + (disarm ? 1 : 0)) << "seed " << seed;
        EXPECT_EQ(Random(), expected) << "seed " << seed;
        (disarm ? disarmed : spared) += 1;
    }
    EXPECT_GT(disarmed, 0);
    EXPECT_GT(spared, 0);
    Tick();
    EXPECT_EQ(BuffIds(victim).front(), 2002);
}

TEST_F(DamageSynergyTest, ASoleDemonHitsHalfAgainHarderAndASecondDemonEndsIt) {
    QelBrainData_Unit& attacker = Place(kDemon, 1, 0, 0);
    QelBrainData_Unit& victim = Place(kVictim, 1, 5, 7, eSide::Enemy);
    struct Case {
        int demons;
        bool skillHit;
        float loss;
    };
    const TableSkillData* skill = ConfigLibInterface::Instance().GetSkillData(eSkillId::LagunaBlade, 1);
    for (const Case& c : {Case{1, false, 150}, Case{2, false, 100}, Case{1, true, 100}}) {
        Count(eUnitSpec::Demon, c.demons);
        const QelFloat hp = victim.Hp();
        QelAIRandom expected = Random();
        if (c.skillHit) {
            expected.Float(F(0.5f), F(1.0f));  // a skill hit is never evaded or missed: the mana draw only
            QelAIDamageCenter::TakeDamage(victim, skill, F(100.0f), eQelDamageElementType::True, nullptr,
                                          attacker.m_ConstData.get());
        } else {
            Expect(expected, {});
            Attack(victim, attacker, 100);
        }
        EXPECT_EQ(hp - victim.Hp(), F(c.loss)) << c.demons << " demons, skill hit " << c.skillHit;
        EXPECT_EQ(Random(), expected);
        victim.SetHp(F(650.0f), victim.m_ConstData.get());
    }
}

TEST_F(DamageSynergyTest, AnActiveTemplarGuardOnTheVictimAddsItsResistances) {
    QelBrainData_Unit& victim = Place(kTemplar, 1, 2, 2);                    // physical 0.25, magical 0.15
    QelBrainData_Unit& other = Place(kTemplar, 1, 4, 2);
    QelBrainData_Unit& attacker = Place(kVictim, 1, 2, 7, eSide::Enemy);    // no synergy owner of its own
    Count(eUnitSpec::Templar, 2);                                          // tier 1
    QelBrainData_Skill* guard = QelAIBrainFactory::CreateSkillBrain(
        victim.m_ConstData, *m_Player, eSkillId::TemplarHolyProtect, 1, victim.m_DynamicStruct.m_Position, eSide::Player);
    ASSERT_NE(guard, nullptr);
    Tick();  // the guard joins the frame's skill brains
    struct Case {
        const char* what;
        float active;  // the guard's m_Direction.z
        QelBrainData_Unit* target;
        float physical;  // loss of a 100 hit
        float magical;
    };
    const Case cases[] = {
        {"active guard on the victim", 1, &victim, 45, 55},  // + 0.3 each (PhyResist, MagResist)
        {"guard not active", 0, &victim, 75, 85},
        {"guard on another unit", 1, &other, 75, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guard->m_DynamicStruct.m_Direction.z = F(c.active);
        guard->m_DynamicStruct.m_TargetBrain.Set(c.target);
        for (const auto& [element, loss] : {std::pair{eQelDamageElementType::Physical, c.physical},
                                            std::pair{eQelDamageElementType::Magical, c.magical}}) {
            const QelFloat hp = victim.Hp();
            QelAIRandom expected = Random();
            Expect(expected, {});  // the guard adds no draw
            Attack(victim, attacker, 100, element);
            EXPECT_EQ(hp - victim.Hp(), F(loss));
            EXPECT_EQ(Random(), expected);
            victim.SetHp(F(650.0f), victim.m_ConstData.get());
        }
    }
}

}  // namespace
}  // namespace skill_test
