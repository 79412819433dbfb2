// Timed buffs and debuffs of one target and the taunt: cast at full mana, the target chosen, the
// row's values in the holder's buff sums, the length of the buff, refusal to stack a second copy
// through the search, and the pruning of a finished buff from the holder's list.
#include <gtest/gtest.h>

#include <any>

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace skill_test {
namespace {

using SkillBuffTest = SkillBattleTest;

QelFloat F(float f) { return QelFloat(f); }

bool HasEntryFor(const QelBrainData_Unit& unit, int64_t brainId) {
    const auto& list = unit.m_DynamicStruct.m_BuffList;
    if (!list) return false;
    for (const QelBrainInfo& entry : *list) {
        if (entry.BrainId() == brainId) return true;
    }
    return false;
}

TEST_F(SkillBuffTest, BloodlustBuffsAnAllyWithoutItForSixSecondsThenIsPruned) {
    const int64_t caster = Place(1010, 1, 2, 0).BrainId();
    const int64_t ally = Place(1002, 1, 3, 0).BrainId();
    Tick(2);
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Bloodlust).empty(); }));
    EXPECT_EQ(Unit(caster)->Mp(), QelFloat());
    const int64_t first = Skills(eSkillId::Bloodlust).front()->BrainId();
    QelBrainData_Unit* holder = QelSkill::TargetUnit(*Skill(first));
    ASSERT_NE(holder, nullptr);
    const int64_t holderId = holder->BrainId();
    ASSERT_TRUE(holderId == caster || holderId == ally);
    EXPECT_EQ(BuffIds(*holder), std::vector<int32_t>{1013});
    // Row level 1: BuffDamage 0.1, BuffSpeed -0.3 (haste).
    EXPECT_EQ(holder->GetBuffSpeedScale(), F(1.0f) + F(-0.3f));
    QelFloat scale, bonus;
    holder->GetBuffDamage(scale, bonus);
    EXPECT_EQ(scale, F(1.0f) + F(0.1f));
    EXPECT_EQ(bonus, QelFloat());
    // Every update tells the scene about the holder.
    const std::size_t fxBefore = m_Host->Events(QelDelegateCenter::Event::SkillFxUpdate).size();
    Tick();
    const auto fx = m_Host->Events(QelDelegateCenter::Event::SkillFxUpdate);
    ASSERT_EQ(fx.size(), fxBefore + 1);
    EXPECT_EQ(fx.back().brain, Skill(first));
    EXPECT_EQ(std::any_cast<QelBrainData*>(fx.back().object), static_cast<QelBrainData*>(Unit(holderId)));

    // After the 2 s cooldown the second cast goes to the unit that does not carry it yet.
    Tick(45);
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return Skills(eSkillId::Bloodlust).size() == 2; }, 60));
    const int64_t second = Skills(eSkillId::Bloodlust).back()->BrainId();
    const int64_t otherId = holderId == caster ? ally : caster;
    EXPECT_EQ(QelSkill::TargetUnit(*Skill(second))->BrainId(), otherId);
    // Both carry it now: a third cast after the cooldown finds no target and the mana stays full.
    Tick(42);
    FullMana(*Unit(caster));
    Tick(10);
    EXPECT_EQ(Skills(eSkillId::Bloodlust).size(), 2u);
    EXPECT_EQ(Unit(caster)->Mp(), F(100.0f));

    // Duration 6: the buff asks to end on its 121st idle update (6.05 s > 6 s), not its 120th.
    EXPECT_EQ(TickUntilSkillEnds(first), 121);
    ASSERT_TRUE(TickUntil([&] { return Skill(first) == nullptr; }, 10));
    Tick();
    EXPECT_FALSE(HasEntryFor(*Unit(holderId), first));
    EXPECT_EQ(BuffIds(*Unit(otherId)), std::vector<int32_t>{1013});
}

TEST_F(SkillBuffTest, ChemicalRageHealsTheCasterEveryFiveFramesAndIsNotRecastWhileItLasts) {
    const int64_t caster = Place(1007, 1, 2, 0).BrainId();
    Tick(2);
    Unit(caster)->SetHp(F(100.0f), nullptr);
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::ChemicalRage).empty(); }));
    QelBrainData_Skill* rage = Skills(eSkillId::ChemicalRage).front();
    const int64_t rageId = rage->BrainId();
    EXPECT_EQ(QelSkill::TargetUnit(*rage)->BrainId(), caster);
    EXPECT_EQ(BuffIds(*Unit(caster)), std::vector<int32_t>{1039});
    EXPECT_EQ(Unit(caster)->GetBuffSpeedScale(), F(1.0f) + F(-0.2f));

    // HpRecover 30 per second: (30 x 5) x 0.05 = 7.5 on every idle update that is a multiple of 5.
    for (int i = 0; i < 12; ++i) {
        const QelFloat before = Unit(caster)->Hp();
        Tick();
        const int frames = QelSkill::StateFrames(*Skill(rageId));
        const QelFloat gain = Unit(caster)->Hp() - before;
        EXPECT_EQ(gain, frames % 5 == 0 ? F(7.5f) : QelFloat()) << "idle update " << frames;
    }
    // Cooldown 3 s is over before the 5 s rage ends: full mana does not recast it.
    Tick(50);
    FullMana(*Unit(caster));
    Tick(20);
    EXPECT_EQ(Skills(eSkillId::ChemicalRage).size(), 1u);
    EXPECT_EQ(TickUntilSkillEnds(rageId), 101);
    // Once it is gone the rage can be cast again.
    ASSERT_TRUE(TickUntil([&] { return Skill(rageId) == nullptr; }, 10));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::ChemicalRage).empty(); }, 40));
}

TEST_F(SkillBuffTest, ChemicalRageHealingStopsAtMaxHp) {
    const int64_t caster = Place(1007, 1, 2, 0).BrainId();
    Tick(2);
    const QelFloat max = Unit(caster)->GetMaxHp();
    Unit(caster)->SetHp(max - F(3.0f), nullptr);
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::ChemicalRage).empty(); }));
    Tick(10);
    EXPECT_EQ(Unit(caster)->Hp(), max);
}

TEST_F(SkillBuffTest, HexStunsMutesAndDisarmsOneOpponentForItsDuration) {
    const int64_t caster = Place(1006, 1, 2, 1).BrainId();
    const int64_t enemy = Place(1002, 1, 2, 5, eSide::Enemy).BrainId();
    Tick(2);
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Hex).empty(); }));
    const int64_t hex = Skills(eSkillId::Hex).front()->BrainId();
    EXPECT_EQ(QelSkill::TargetUnit(*Skill(hex))->BrainId(), enemy);
    EXPECT_EQ(BuffIds(*Unit(enemy)), std::vector<int32_t>{1020});
    Tick();
    QelBrainData_Unit* held = Unit(enemy);
    EXPECT_EQ(held->m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Stun);
    EXPECT_TRUE(held->GetBuffStun());
    EXPECT_TRUE(held->GetBuffMute());
    EXPECT_TRUE(held->GetBuffDisarm());
    // Duration 2 at level 1: ends on idle update 41; the stun is released right after.
    EXPECT_EQ(TickUntilSkillEnds(hex), 41);
    ASSERT_TRUE(TickUntil([&] { return Unit(enemy)->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Stun; }, 20));
    EXPECT_FALSE(Unit(enemy)->GetBuffStun());
    EXPECT_TRUE(BuffIds(*Unit(enemy)).empty());
}

TEST_F(SkillBuffTest, ShamanHexMadeWithItsTargetPutsItselfOnIt) {
    const int64_t enemy = Place(1002, 1, 2, 5, eSide::Enemy).BrainId();
    Tick(1);
    QelBrainData_Skill* hex = QelAIBrainFactory::CreateSynergySkillBrain(*m_Player, eUnitSpec::Shaman, 1, eSide::Player);
    ASSERT_NE(hex, nullptr);
    ASSERT_EQ(hex->m_ConstData->m_SpawnStruct.m_IdInMyClass, static_cast<int32_t>(eSkillId::ShamanHex));
    hex->m_DynamicStruct.m_TargetBrain.Set(Unit(enemy));
    const int64_t hexId = hex->BrainId();
    Tick();
    EXPECT_EQ(BuffIds(*Unit(enemy)), std::vector<int32_t>{2001});
    EXPECT_EQ(TickUntilSkillEnds(hexId), 41);  // tier 1: Duration 2

    // A hex whose target died before its idle state starts is put on nobody and ends at once.
    Kill(enemy);
    QelBrainData_Skill* late = QelAIBrainFactory::CreateSynergySkillBrain(*m_Player, eUnitSpec::Shaman, 1, eSide::Player);
    late->m_DynamicStruct.m_TargetBrain.Set(Unit(enemy));
    const int64_t lateId = late->BrainId();
    EXPECT_EQ(TickUntilSkillEnds(lateId, 1), 1);
    EXPECT_FALSE(HasEntryFor(*Unit(enemy), lateId));
}

TEST_F(SkillBuffTest, CorrosiveHazeLowersArmourOfTheCurrentTargetAndIsNotStackedBySearch) {
    const int64_t casterA = Place(1025, 1, 1, 1).BrainId();
    const int64_t casterB = Place(1025, 1, 3, 1).BrainId();
    const int64_t enemy = Place(1002, 1, 2, 5, eSide::Enemy).BrainId();
    Tick(2);
    FullMana(*Unit(casterA));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::CorrosiveHaze).empty(); }));
    const int64_t haze = Skills(eSkillId::CorrosiveHaze).front()->BrainId();
    EXPECT_EQ(QelSkill::TargetUnit(*Skill(haze))->BrainId(), enemy);
    EXPECT_EQ(Unit(enemy)->GetBuffPhysicResistAmount(), F(-0.2f));
    // The only opponent carries the haze: the other caster finds no target and keeps its mana.
    FullMana(*Unit(casterB));
    Tick(30);
    EXPECT_EQ(Skills(eSkillId::CorrosiveHaze).size(), 1u);
    EXPECT_EQ(Unit(casterB)->Mp(), F(100.0f));
    EXPECT_EQ(TickUntilSkillEnds(haze), 81);  // Duration 4
}

TEST_F(SkillBuffTest, PlainBuffsStackWhenNotUniqueAndReplaceWhenUnique) {
    const int64_t unit = Place(1002, 1, 2, 0).BrainId();
    Tick(1);
    QelBrainData_Unit& u = *Unit(unit);
    QelAIBrainFactory::CreateBuffFromCaster(u, eSkillId::ElfEvasion, &u, false);
    QelAIBrainFactory::CreateBuffFromCaster(u, eSkillId::ElfEvasion, &u, false);
    EXPECT_EQ(u.GetBuffEvasionRate(), F(0.25f) + F(0.25f));
    const int64_t buff = QelAIBrainFactory::CreateBuffFromCaster(u, eSkillId::ElfEvasion, &u, true)->BrainId();
    EXPECT_EQ(u.GetBuffEvasionRate(), F(0.25f));
    EXPECT_EQ(BuffIds(u), std::vector<int32_t>{2003});
    // A buff of a dead holder ends at its next update.
    Tick();
    ASSERT_NE(Skill(buff), nullptr);
    EXPECT_EQ(Skill(buff)->m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Idle);
    Kill(unit);
    ASSERT_LE(Unit(unit)->Hp(), QelFloat());
    Tick();
    ASSERT_NE(Skill(buff), nullptr);
    EXPECT_EQ(Skill(buff)->m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Idle);
    EXPECT_EQ(Skill(buff)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
}

TEST_F(SkillBuffTest, BerserkersCallTauntsOpponentsInRadiusAndGivesBackLivingEarlierTargets) {
    const int64_t caster = Place(1022, 1, 2, 3).BrainId();
    const int64_t ally1 = Place(1002, 1, 0, 0).BrainId();
    const int64_t ally2 = Place(1002, 1, 5, 0).BrainId();
    const int64_t a = Place(1002, 1, 2, 4, eSide::Enemy).BrainId();
    const int64_t b = Place(1002, 1, 3, 4, eSide::Enemy).BrainId();
    const int64_t c = Place(1002, 1, 1, 4, eSide::Enemy).BrainId();
    const int64_t far = Place(1002, 1, 2, 7, eSide::Enemy).BrainId();
    Tick(1);
    Unit(a)->m_DynamicStruct.m_TargetBrain.Set(Unit(ally1));
    Unit(b)->m_DynamicStruct.m_TargetBrain.Set(Unit(caster));
    Unit(c)->m_DynamicStruct.m_TargetBrain.Set(Unit(ally2));
    Unit(far)->m_DynamicStruct.m_TargetBrain.Set(Unit(ally2));
    QelBrainData_Skill& call = CastByHand(*Unit(caster), eSkillId::BerserkersCall, nullptr);
    const int64_t callId = call.BrainId();

    const std::vector<int64_t> expected = {a, ally1, b, caster, c, ally2};
    std::vector<int64_t> listed;
    for (const QelBrainInfo& entry : *call.m_DynamicStruct.m_TargetBrainList) listed.push_back(entry.BrainId());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(QelSkill::TargetUnit(call)->BrainId(), caster);
    const QelVector2 centre = call.m_ConstData->m_SpawnStruct.m_Position;
    for (int64_t id : {a, b, c}) {
        QelBrainData_Unit& u = *Unit(id);
        EXPECT_EQ(u.m_DynamicStruct.m_TargetBrain.BrainId(), caster);
        EXPECT_EQ(u.m_DynamicStruct.m_Direction, centre - u.m_DynamicStruct.m_Position);
        EXPECT_TRUE(u.GetBuffMute());
        EXPECT_EQ(u.GetBuffPhysicResistAmount(), QelFloat());
        EXPECT_EQ(BuffIds(u), std::vector<int32_t>{1021});
    }
    EXPECT_FALSE(Unit(caster)->GetBuffMute());
    EXPECT_EQ(Unit(caster)->GetBuffPhysicResistAmount(), F(0.3f));
    EXPECT_EQ(Unit(far)->m_DynamicStruct.m_TargetBrain.BrainId(), ally2);
    EXPECT_TRUE(BuffIds(*Unit(far)).empty());

    // ally2 dies during the call: c keeps the caster; a gets ally1 back; b had the caster anyway.
    Kill(ally2);
    EXPECT_EQ(TickUntilSkillEnds(callId), 41);  // Duration 2
    Tick();
    EXPECT_EQ(Unit(a)->m_DynamicStruct.m_TargetBrain.BrainId(), ally1);
    EXPECT_EQ(Unit(b)->m_DynamicStruct.m_TargetBrain.BrainId(), caster);
    EXPECT_EQ(Unit(c)->m_DynamicStruct.m_TargetBrain.BrainId(), caster);
    EXPECT_EQ(Unit(a)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Idle);
}

TEST_F(SkillBuffTest, BerserkersCallIsCastAtFullManaWithoutATarget) {
    const int64_t caster = Place(1022, 1, 2, 3).BrainId();
    const int64_t enemy = Place(1002, 1, 2, 4, eSide::Enemy).BrainId();  // adjacent: both fight in place
    Tick(2);
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::BerserkersCall).empty(); }));
    EXPECT_EQ(Unit(caster)->Mp(), QelFloat());
    EXPECT_EQ(BuffIds(*Unit(caster)), std::vector<int32_t>{1021});
    EXPECT_EQ(Unit(caster)->GetBuffPhysicResistAmount(), F(0.3f));
    EXPECT_EQ(BuffIds(*Unit(enemy)), std::vector<int32_t>{1021});
    EXPECT_TRUE(Unit(enemy)->GetBuffMute());
    EXPECT_EQ(Unit(enemy)->m_DynamicStruct.m_TargetBrain.BrainId(), caster);
}

}  // namespace
}  // namespace skill_test
