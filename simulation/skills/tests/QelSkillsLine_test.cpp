// Line, projectile and dash skills in small battles: the shot that weakens per unit passed and
// scales with the channel, the shuriken's stun on every unit it damages, the dash that makes its
// caster untouchable, and the two axes with their wedge and their debuff for the caster alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelSkills_Line.h"
#include "simulation/skills/tests/QelCatalogueBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"

namespace skill_test {
namespace {

using LineSkillTest = CatalogueTest;

// Checks who is hit by skills that travel along a line, how hard and how often. Some tests cast by
// hand and read the losses from Watch, while the shuriken test fills the caster's mana and waits
// for it to cast by itself. Passive parts are asked of the unit's logic object directly, through
// CanBeTargeted and OnTargetDamagedByMe. The axes are tested twice: first their hit test alone
// with chosen axe positions, then a whole flight.
constexpr int kRanged = 1011;

bool HasBuff(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(LineSkillTest, PowerShotLosesDamageReducePerUnitPassedAndScalesWithTheChannel) {
    // Level 1: 200..250 physical, DamageReduce 0.15, BulletRadius 0.6, Radius 7 over 0.8 s.
    const int64_t caster = Still(2024, 2, 0, eSide::Player);
    const int64_t first = Still(kRanged, 2, 2);
    const int64_t second = Still(kRanged, 2, 3);
    const int64_t third = Still(kRanged, 2, 5);
    const int64_t aside = Still(kRanged, 4, 3);
    TickHeld();
    const QelVector2 aim(F(2.5f), F(6.5f));
    QelBrainData_Skill& shot = CastByHand(*Unit(caster), eSkillId::PowerShot, nullptr, &aim);
    // Cutting the live skill's duration stands in for an early release, so it has to be done
    // before Watch runs the next update.
    shot.m_DynamicStruct.m_Duration = F(0.5f);  // released at half channel
    const std::vector<Loss> losses = Watch(shot.BrainId(), {first, second, third, aside});
    // The unit aside is watched too, so exactly three losses also show that it was missed: it
    // stands two tiles off the line, against a BulletRadius of 0.6.
    ASSERT_EQ(losses.size(), 3u);
    const TableSkillStruct& row = SkillRow(eSkillId::PowerShot, 1);
    EXPECT_EQ(losses[0].unit, first);
    EXPECT_TRUE(IsOneHit(losses[0].hp, *Unit(first), row, 0.5f));
    EXPECT_EQ(losses[1].unit, second);
    // The loss compounds per unit already hit and not per distance: the second takes 0.85 x 0.5 =
    // 0.425 of the full damage, the third 0.7225 x 0.5 = 0.36125, although it stands two tiles
    // further on.
    EXPECT_TRUE(IsOneHit(losses[1].hp, *Unit(second), row, 0.85f * 0.5f));
    EXPECT_EQ(losses[2].unit, third);
    EXPECT_TRUE(IsOneHit(losses[2].hp, *Unit(third), row, 0.85f * 0.85f * 0.5f));
}

TEST_F(LineSkillTest, ShurikenStunsEveryUnitItDamagesOnceAtATime) {
    const int64_t caster = Place(1009, 1, 2, 1).BrainId();
    const int64_t a = Still(kRanged, 2, 4);
    const int64_t b = Still(kRanged, 3, 5);
    Tick();
    FullMana(*Unit(caster));
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::ShurikenToss).empty(); }));
    // Both stuns must be present in the same update, since the counts below are read from that one
    // moment.
    ASSERT_TRUE(TickUntil([&] {
        const auto ids = BuffIds(*Unit(a));
        return HasBuff(ids, 10230) && HasBuff(BuffIds(*Unit(b)), 10230);
    }));
    for (int64_t id : {a, b}) {
        const auto ids = BuffIds(*Unit(id));
        // A further hit while the stun lasts must not leave a second copy beside it.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 10230), 1) << id;
    }
    // Ordinary hits carry no skill and add nothing.
    auto* logic = dynamic_cast<QelBrainLogic_Unit_ShurikenToss*>(QelBrainLogic_Unit::Of(*Unit(caster)));
    ASSERT_NE(logic, nullptr);
    const int64_t c = Still(kRanged, 0, 6);
    Tick();
    // The null last argument marks the damage as an ordinary hit. The hook is called directly so
    // that no attack has to be waited for.
    logic->OnTargetDamagedByMe(*Unit(c), Unit(caster)->m_ConstData.get(), nullptr);
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(c)), 10230));
}

TEST_F(LineSkillTest, WaveFormCasterCannotBeTargetedWhileItsDashBrainLives) {
    const int64_t caster = Place(1029, 1, 2, 1).BrainId();
    Still(kRanged, 2, 6);
    Tick();
    QelBrainData_Unit& unit = *Unit(caster);
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(unit);
    ASSERT_NE(dynamic_cast<QelBrainLogic_Unit_WaveForm*>(logic), nullptr);
    // The baseline: without a dash the same question is answered with yes.
    EXPECT_TRUE(logic->CanBeTargeted(unit, nullptr));
    const QelVector2 end(F(2.5f), F(4.5f));
    QelBrainData_Skill& dash = CastByHand(unit, eSkillId::WaveForm, nullptr, &end);
    const int64_t dashId = dash.BrainId();
    // The unit's logic finds the dash through this link, which the test sets by hand after its
    // hand cast.
    unit.m_DynamicStruct.m_SkillBrain.Set(&dash);
    const TableSkillData* laguna = ConfigLibInterface::Instance().GetSkillData(eSkillId::LagunaBlade, 1);
    EXPECT_FALSE(logic->CanBeTargeted(unit, nullptr));
    // Neither a query without a skill nor one for a targeted skill gets past the dash.
    EXPECT_FALSE(logic->CanBeTargeted(unit, laguna));
    ASSERT_TRUE(TickUntil([&] { return Skill(dashId) == nullptr; }));
    // The test never clears m_SkillBrain, so being targetable again has to follow from the dash
    // brain being gone.
    EXPECT_TRUE(logic->CanBeTargeted(*Unit(caster), nullptr));
    EXPECT_TRUE(logic->CanBeTargeted(*Unit(caster), laguna));
}

TEST_F(LineSkillTest, WildAxesHitOnlyWhatLiesStrictlyBetweenThemInFrontOfTheCaster) {
    const int64_t caster = Still(1024, 2, 1, eSide::Player);  // spawn (2.5, 1.5)
    const int64_t ahead = Still(kRanged, 2, 2);    // (0, 1) from the spawn
    const int64_t behind = Still(kRanged, 2, 0);   // (0, -1)
    const int64_t onRay = Still(kRanged, 3, 3);    // (1, 2): on the first axe's ray
    const int64_t outside = Still(kRanged, 4, 2);  // (2, 1)
    TickHeld();
    const QelVector2 aim(F(2.5f), F(5.5f));
    QelBrainData_Skill& axes = CastByHand(*Unit(caster), eSkillId::WildAxes, nullptr, &aim);
    // The aim less the spawn is (0, 4), which normalises to (0, 1); the spawn plus 4 times that
    // gives the target position below.
    EXPECT_EQ(axes.m_DynamicStruct.m_Direction, QelVector2(F(0.0f), F(1.0f)));
    EXPECT_EQ(axes.m_DynamicStruct.m_TargetPosition, QelVector2(F(2.5f), F(5.5f)));  // Radius 4 ahead
    const QelVector2 s(F(2.5f), F(1.5f));
    using Idle = QelStateLogic_SkillIdle_WildAxes;
    // One call of the hit test: two axe positions and the units that must lose HP, listed in the
    // order in which they are checked.
    struct Case {
        const char* what;
        QelVector2 axe1, axe2;
        std::vector<int64_t> hit;
    };
    // The cases share one skill brain and must run in this order, as the third expects nothing
    // only because the second has hit already. The wedge is bounded by x/z = -0.5 and 0.5 from the
    // spawn: ahead has 0 and is inside, onRay has exactly 0.5 and outside has 2, so both are left
    // out. Behind also has 0 and is excluded only by lying at the back.
    const std::vector<Case> cases = {
        {"axes on the aim line (no lateral offset)", s + QelVector2(F(0.0f), F(2.0f)), s + QelVector2(F(0.0f), F(2.0f)), {}},
        {"a wedge of +-1 at 2 ahead", s + QelVector2(F(1.0f), F(2.0f)), s + QelVector2(F(-1.0f), F(2.0f)), {ahead}},
        {"the same wedge again", s + QelVector2(F(1.0f), F(2.0f)), s + QelVector2(F(-1.0f), F(2.0f)), {}},
    };
    for (const Case& c : cases) {
        std::vector<QelFloat> hp;
        // HP is taken afresh for each case, in the same unit order as the comparison below, which
        // pairs the two by the running index k.
        for (int64_t id : {ahead, behind, onRay, outside}) hp.push_back(Unit(id)->Hp());
        Idle::TargetTakeDamage(axes, F(4.0f), c.axe1, c.axe2);
        std::vector<int64_t> hit;
        int k = 0;
        for (int64_t id : {ahead, behind, onRay, outside}) {
            if (Unit(id)->Hp() < hp[static_cast<std::size_t>(k++)]) hit.push_back(id);
        }
        EXPECT_EQ(hit, c.hit) << c.what;
    }
    // The axes remember whom they have damaged, and this record is what keeps the repeated wedge
    // from hitting again.
    EXPECT_TRUE(Idle::IsDamagedByAxeAlready(axes, *Unit(ahead)));
    ASSERT_TRUE(HasBuff(BuffIds(*Unit(ahead)), 10030));

    // The debuff raises the caster's damage only.
    TickHeld();
    ASSERT_EQ(Skills(eSkillId::WildAxesDebuff).size(), 1u);
    QelBrainData_Skill* debuff = Skills(eSkillId::WildAxesDebuff).front();
    auto& debuffLogic = QelSkillBuffLogic::Of(debuff->SkillLogic());
    const QelFloat raise(SkillRow(eSkillId::WildAxesDebuff, 1).BuffDamageTakenScale);
    EXPECT_GT(raise, QelFloat());
    // The raise depends on who deals the damage: the debuff's own caster gets it, while another
    // unit or an absent attacker gets zero.
    EXPECT_EQ(debuffLogic.GetBuffDamageTakenScale(*debuff, Unit(caster)->m_ConstData.get(), eQelDamageElementType::Physical),
              raise);
    EXPECT_EQ(debuffLogic.GetBuffDamageTakenScale(*debuff, Unit(outside)->m_ConstData.get(),
                                                  eQelDamageElementType::Physical),
              QelFloat());
    EXPECT_EQ(debuffLogic.GetBuffDamageTakenScale(*debuff, nullptr, eQelDamageElementType::Physical), QelFloat());
}

TEST_F(LineSkillTest, WildAxesFlightHitsAnOpponentAheadOnceOutAndBack) {
    const int64_t caster = Still(1024, 2, 1, eSide::Player);
    const int64_t ahead = Still(kRanged, 2, 3);
    const int64_t behind = Still(kRanged, 2, 0);
    TickHeld();
    const QelVector2 aim(F(2.5f), F(3.5f));
    const int64_t axes = CastByHand(*Unit(caster), eSkillId::WildAxes, nullptr, &aim).BrainId();
    const std::vector<Loss> losses = Watch(axes, {ahead, behind});
    // The axes pass this tile on the way out and again on the way back, so a single loss shows
    // that the record holds for the whole flight.
    EXPECT_EQ(UpdatesOf(losses, ahead).size(), 1u);
    EXPECT_TRUE(UpdatesOf(losses, behind).empty());
    EXPECT_TRUE(IsOneHit(losses.front().hp, *Unit(ahead), SkillRow(eSkillId::WildAxes, 1)));
}

}  // namespace
}  // namespace skill_test
