// Passive, self-buff and item-aura skills: the mana-burning hit, the glaive's reduction per
// bounce, the marksman's self buff, the refraction counters, and the orb's square aura.
#include <gtest/gtest.h>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkills_Passive.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"

namespace skill_test {
namespace {

using PassiveStrikeSkillTest = SkillBattleTest;

// Checks skills that work through a unit's own hits, buffs or items rather than through an aimed
// cast. The mana burn, the glaive and the refraction counters are driven by calling the hooks of
// the unit's logic object, so the numbers do not depend on when an attack happens to land. Skills
// that units cast themselves are reached by filling the mana and ticking until the skill brain
// appears. Expected values come mostly from the skill and item tables, so the tests follow a
// change of those numbers.
constexpr int kVanillaMelee = 1002;
constexpr int kVanillaRanged = 1011;

TEST_F(PassiveStrikeSkillTest, ManaBreakBurnsWhatManaThereIsAndTakesHpPerPointBurned) {
    QelBrainData_Unit& breaker = Place(1008, 1, 2, 0);
    QelBrainData_Unit& victim = Place(kVanillaMelee, 1, 2, 5, eSide::Enemy);
    QelBrainData_Unit& passive = Place(1003, 1, 3, 5, eSide::Enemy);  // a passive unit: its mana never changes
    Tick(2);
    const TableSkillStruct& row = SkillRow(eSkillId::ManaBreak, 1);
    const float reduce = row.GetParamFloat("ManaReduce");
    const float perPoint = row.GetParamFloat("HpReduce");
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(breaker);
    struct Case {
        float mp;
        float burned;
    };
    // The burn is the smaller of ManaReduce and the mana left: 50 loses the full ManaReduce, 4
    // loses just 4, and 0 loses nothing.
    for (const Case& c : {Case{50.0f, reduce}, Case{4.0f, 4.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.mp);
        victim.SetMp(QelFloat(c.mp));
        // Mana is set anew for each case but HP is not, so the loss is measured from here.
        const QelFloat hp = victim.Hp();
        m_Host->ClearRecords();
        // The null skill makes this an ordinary attack hit, the kind that triggers the burn.
        logic->OnTargetDamagedByMe(victim, breaker.m_ConstData.get(), nullptr);
        EXPECT_EQ(victim.Mp(), QelFloat(c.mp - c.burned));
        EXPECT_NEAR((hp - victim.Hp()).floatValue(), c.burned * perPoint, 0.01f);
        // The effect plays once per hit that burned something and stays silent at zero mana; the
        // records were cleared above, so earlier cases do not count.
        EXPECT_EQ(m_Host->Events(QelDelegateCenter::Event::PlayFX).size(), c.burned > 0 ? 1u : 0u);
    }
    const QelFloat hp = passive.Hp();
    // With no mana to take there is no HP loss either, since the damage is paid per point burned.
    logic->OnTargetDamagedByMe(passive, breaker.m_ConstData.get(), nullptr);
    EXPECT_EQ(passive.Hp(), hp);
}

TEST_F(PassiveStrikeSkillTest, MoonGlaiveTakesOneReductionPerUnitAlreadyHit) {
    QelBrainData_Unit& glaive = Place(1003, 1, 2, 0);
    QelBrainData_Unit& victim = Place(kVanillaMelee, 1, 2, 4, eSide::Enemy);
    QelBrainData_Unit& other = Place(kVanillaMelee, 1, 3, 4, eSide::Enemy);
    Tick(2);
    glaive.m_DynamicStruct.m_TargetBrain.Set(&victim);
    QelBrainData_Ammo* shot = QelAIBrainFactory::CreateBullet(glaive, 0, glaive.SkillData());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->m_ConstData->m_SpawnStruct.m_IdInMyClass, 1006);
    // The list is optional and may not exist yet. It is emptied so that the two units added below
    // are the only ones counted as hit.
    if (!shot->m_DynamicStruct.m_TargetBrainList) shot->m_DynamicStruct.m_TargetBrainList.emplace();
    shot->m_DynamicStruct.m_TargetBrainList->clear();
    shot->m_DynamicStruct.AddTargetToList(&victim);
    shot->m_DynamicStruct.AddTargetToList(&other);
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(glaive);
    QelAIRandom& random = victim.PlayerBrain()->m_DynamicStruct.m_QelAIRandom;
    // Computing attack damage may draw random numbers. The state is copied here and written back
    // through the reference before the second call, so both calls see the same rolls and differ by
    // the glaive's reduction alone.
    const QelAIRandom saved = random;
    QelFloat plain;
    eQelDamageElementType type{};
    // The qualified name bypasses the virtual override and gives the damage without the glaive;
    // the plain call further down goes through the override.
    logic->QelBrainLogic_Unit::GetAtkDamage(victim, *glaive.m_ConstData, shot, 0, plain, type);
    random = saved;
    QelFloat reduced;
    logic->GetAtkDamage(victim, *glaive.m_ConstData, shot, 0, reduced, type);
    const QelFloat keep = QelFloat(1.0f) - QelFloat(SkillRow(eSkillId::MoonGlaive, 1).GetParamFloat("DmgReduce"));
    // Two units in the list mean two reductions, multiplied and not added: with a DmgReduce of 0.3
    // the rest would be 0.7 x 0.7 = 0.49, not 0.4.
    EXPECT_EQ(reduced, plain * keep * keep);
}

TEST_F(PassiveStrikeSkillTest, MarksmanshipBuffsTheCasterForItsDurationAndIsNotRecastMeanwhile) {
    QelBrainData_Unit& caster = Place(2002, 1, 2, 0);
    Place(kVanillaRanged, 1, 2, 5, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Marksmanship).empty(); }));
    QelBrainData_Skill& buff = *Skills(eSkillId::Marksmanship).front();
    EXPECT_EQ(QelSkill::TargetUnit(buff), &caster);
    EXPECT_EQ(BuffIds(caster), std::vector<int32_t>{1028});
    const TableSkillStruct& row = SkillRow(eSkillId::Marksmanship, 1);
    QelFloat scale, bonus;
    caster.GetBuffDamage(scale, bonus);
    // The damage scale starts at 1 and the buff multiplies it by 1 + BuffDamageScale.
    EXPECT_EQ(scale, QelFloat(1.0f) * (QelFloat(1.0f) + QelFloat(row.BuffDamageScale)));
    SkillTargetInfo info;
    auto* cast = dynamic_cast<QelSkillCastLogic*>(QelAIBrainFactory::GetSkillLogic(eSkillId::Marksmanship));
    EXPECT_FALSE(cast->ShouldCastSkill(caster, info));
    // 5 s are 100 updates of 0.05 s, and the end is expected on the one after.
    EXPECT_EQ(TickUntilSkillEnds(buff.BrainId()), 101);  // Duration 5 s
}

TEST_F(PassiveStrikeSkillTest, RefractionShieldsWhileChargesLastAndEndsWhenBothCountersReachZero) {
    QelBrainData_Unit& caster = Place(1023, 1, 2, 0);
    QelBrainData_Unit& attacker = Place(kVanillaRanged, 1, 2, 5, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Refraction).empty(); }));
    QelBrainData_Skill& shield = *Skills(eSkillId::Refraction).front();
    const int64_t shieldId = shield.BrainId();
    const int32_t count = SkillRow(eSkillId::Refraction, 1).GetParamInt("Count");
    EXPECT_EQ(BuffIds(caster), std::vector<int32_t>{1040});
    // Drive the counters through the unit logic's hooks, as evasions and hits do.
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(caster);
    // The attacker is live and may have spent charges before this point, so the loop starts from
    // what is already used and not from zero.
    const int32_t used = count - QelBrainLogic_Skill_Refraction::GetCountShield(shield);
    for (int32_t i = used; i < count; ++i) {
        // Evasion is certain as long as one charge is left and drops to zero with the last,
        // without fading in between.
        EXPECT_EQ(caster.GetBuffEvasionRate(), QelFloat(1.0f));
        logic->OnEvasion(caster, attacker.m_ConstData.get(), nullptr);
    }
    EXPECT_EQ(caster.GetBuffEvasionRate(), QelFloat());
    // The attack counter may also have started to fall already, so only the rest is spent.
    for (int32_t i = count - QelBrainLogic_Skill_Refraction::GetCountAtk(shield); i < count; ++i) {
        logic->OnTargetDamagedByMe(attacker, caster.m_ConstData.get(), nullptr);
    }
    ASSERT_EQ(QelBrainLogic_Skill_Refraction::GetCountAtk(shield), 0);
    QelFloat scale, bonus;
    caster.GetBuffDamage(scale, bonus);
    // With the attack charges gone the damage scale is back at its neutral 1, although the skill
    // brain still exists.
    EXPECT_EQ(scale, QelFloat(1.0f));
    Tick();
    ASSERT_NE(Skill(shieldId), nullptr);
    // The move to Die is first a waiting task and then the current state, so either one counts as
    // ended.
    EXPECT_EQ(Skill(shieldId)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Die ||
                  Skill(shieldId)->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Die,
              true);
}

TEST_F(PassiveStrikeSkillTest, RefractionWhoseCounterFellBelowZeroLastsItsDuration) {
    QelBrainData_Unit& caster = Place(1023, 1, 2, 0);
    QelBrainData_Unit& attacker = Place(kVanillaRanged, 1, 2, 5, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Refraction).empty(); }));
    QelBrainData_Skill& shield = *Skills(eSkillId::Refraction).front();
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(caster);
    while (QelBrainLogic_Skill_Refraction::GetCountShield(shield) >= 0) logic->OnEvasion(caster, attacker.m_ConstData.get(), nullptr);
    // This counter stops at exactly zero, so it is only the shield counter, one below zero, that
    // keeps the skill from ending early.
    while (QelBrainLogic_Skill_Refraction::GetCountAtk(shield) > 0) {
        logic->OnTargetDamagedByMe(attacker, caster.m_ConstData.get(), nullptr);
    }
    EXPECT_EQ(QelBrainLogic_Skill_Refraction::GetCountShield(shield), -1);
    // The early end needs both counters to be exactly zero, and -1 does not qualify. What remains
    // is the duration: 6 s are 120 updates, with the end on the next.
    EXPECT_EQ(TickUntilSkillEnds(shield.BrainId()), 121);  // Duration 6 s
}

TEST_F(PassiveStrikeSkillTest, OrbAuraHastesAndArmoursAlliesInItsSquareAndSlowsOpponents) {
    QelBrainData_Unit& holder = Place(kVanillaRanged, 1, 2, 2);
    QelBrainData_Unit& diagonal = Place(kVanillaRanged, 1, 3, 3);
    QelBrainData_Unit& outside = Place(kVanillaRanged, 1, 4, 2);
    QelBrainData_Unit& opponent = Place(kVanillaRanged, 1, 1, 3, eSide::Enemy);
    Tick(2);
    // Every unit gets its own buff brain from the same holder, and the position and side decide
    // what it does. The diagonal neighbour at offset (1, 1) is inside the square, the unit at (2,
    // 0) is not.
    for (QelBrainData_Unit* u : {&holder, &diagonal, &outside, &opponent}) {
        QelAIBrainFactory::CreateItemBuffBrain(holder.m_ConstData, *m_Player, eSkillId::ItemOrbAura, eSide::Player, u);
    }
    Tick(3);
    // The skill row only names the item; the aura's strengths stand in the item's own row.
    const TableItemData* values =
        ConfigLibInterface::Instance().GetItemData(SkillRow(eSkillId::ItemOrbAura, 1).GetParamInt("ItemId"));
    ASSERT_NE(values, nullptr);
    const TableItemStruct& item = values->Ref();
    // The authored values: haste is a negative speed scale, a slow a positive one.
    EXPECT_LT(item.AtkSpeed, 0.0f);
    EXPECT_LT(item.ReduceAtkSpeed, 0.0f);
    const QelFloat one(1.0f);
    EXPECT_EQ(diagonal.GetBuffSpeedScale(), one + QelFloat(item.AtkSpeed));
    EXPECT_LT(diagonal.GetBuffSpeedScale(), one);
    EXPECT_EQ(diagonal.GetBuffPhysicResistAmount(), QelFloat(item.PhyResist));
    EXPECT_EQ(holder.GetBuffPhysicResistAmount(), QelFloat(item.PhyResist));
    // Outside the square the buff is still there but falls back to the skill row's own speed
    // scale, and its armour is zero.
    EXPECT_EQ(outside.GetBuffSpeedScale(), one + QelFloat(SkillRow(eSkillId::ItemOrbAura, 1).BuffSpeedScale));
    EXPECT_EQ(outside.GetBuffPhysicResistAmount(), QelFloat());
    // ReduceAtkSpeed is negative, so subtracting it lifts the scale above 1: -0.2 would give 1.2,
    // a slow.
    EXPECT_EQ(opponent.GetBuffSpeedScale(), one - QelFloat(item.ReduceAtkSpeed));
    EXPECT_GT(opponent.GetBuffSpeedScale(), one);
    EXPECT_EQ(opponent.GetBuffPhysicResistAmount(), -QelFloat(item.ReducePhyResist));

    // With its holder dead every orb buff ends and goes.
    ASSERT_EQ(Skills(eSkillId::ItemOrbAura).size(), 4u);
    Kill(holder.BrainId());
    Tick(5);
    EXPECT_TRUE(Skills(eSkillId::ItemOrbAura).empty());
    EXPECT_EQ(diagonal.GetBuffSpeedScale(), one);
}

}  // namespace
}  // namespace skill_test
