// Lasting area and gaze skills in small battles: the pulse by share of max HP around the chosen
// point, the storm's rising damage and its buff on whoever stands inside, the smoke checked every
// ten updates, and the gaze that slows and petrifies the opponents looking at the caster.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/skills/QelSkills_Lasting.h"
#include "simulation/skills/tests/QelCatalogueBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"

namespace skill_test {
namespace {

using LastingSkillTest = CatalogueTest;

constexpr int kRanged = 1011;

bool HasBuff(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(LastingSkillTest, MidnightPulseTakesAQuarterOfItsShareOfMaxHpAroundTheChosenPoint) {
    // Level 1: 0.04 of max HP per second, true damage, Radius 2.5, 4 s.
    const int64_t caster = Still(2027, 2, 0, eSide::Player);
    const int64_t atPoint = Still(kRanged, 2, 6);
    const int64_t byCaster = Still(kRanged, 2, 1);
    TickHeld();
    const QelVector2 point(F(2.5f), F(6.5f));
    const int64_t pulse = CastByHand(*Unit(caster), eSkillId::MidnightPulse, nullptr, &point).BrainId();
    const std::vector<Loss> losses = Watch(pulse, {atPoint, byCaster}, 40);
    EXPECT_EQ(UpdatesOf(losses, atPoint), (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40}));
    EXPECT_TRUE(UpdatesOf(losses, byCaster).empty());
    const QelFloat expected = F(0.04f) * Unit(atPoint)->GetMaxHp() * (F(0.05f) * 5.0f);
    for (const Loss& l : losses) EXPECT_EQ(l.hp, expected);
}

TEST_F(LastingSkillTest, StaticStormDamageRisesOverItsLifeAndItsBuffStaysOnlyInside) {
    // Level 1: 20..50 per second, magical, Radius 2.5, 3 s; a step every 3 updates.
    const int64_t caster = Still(2001, 2, 1, eSide::Player);
    const int64_t inside = Still(kRanged, 2, 2);
    const int64_t outside = Still(kRanged, 2, 5);
    TickHeld();
    const int64_t storm = CastByHand(*Unit(caster), eSkillId::StaticStorm, nullptr).BrainId();
    // The hand cast ran idle update 1 already.
    std::vector<Loss> losses = Watch(storm, {inside, outside}, 1);
    EXPECT_TRUE(losses.empty());
    losses = Watch(storm, {inside, outside}, 1);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].update, 3);
    const float keep = 1.0f - Unit(inside)->TableConfig()->Ref().m_MagicResist;
    EXPECT_NEAR(losses[0].hp.floatValue(), (20.0f + 30.0f * 0.05f) * 0.15f * keep, 0.01f);
    EXPECT_TRUE(HasBuff(BuffIds(*Unit(inside)), 1007));
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(outside)), 1007));
    EXPECT_TRUE(Unit(inside)->GetBuffMute());
    // Near the end the step is close to 50 x 0.15.
    losses = Watch(storm, {inside}, 54);
    ASSERT_FALSE(losses.empty());
    EXPECT_EQ(losses.back().update, 57);
    EXPECT_NEAR(losses.back().hp.floatValue(), (20.0f + 30.0f * 0.95f) * 0.15f * keep, 0.01f);
    // Leaving the storm drops its buff on the next step.
    Unit(inside)->m_DynamicStruct.m_Position = QelVector2(F(2.5f), F(6.5f));
    Watch(storm, {inside}, 3);
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(inside)), 1007));
}

TEST_F(LastingSkillTest, SmokeScreenChecksEveryTenUpdates) {
    // Level 1: Radius 2.5, 3 s, a miss chance for whoever stands inside.
    const int64_t caster = Still(2005, 2, 1, eSide::Player);
    const int64_t inside = Still(kRanged, 2, 2);
    const int64_t passing = Still(kRanged, 2, 6);
    TickHeld();
    const int64_t smoke = CastByHand(*Unit(caster), eSkillId::SmokeScreen, nullptr).BrainId();
    Watch(smoke, {}, 8);  // updates 2 to 9
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(inside)), 1041));
    Watch(smoke, {}, 1);  // update 10
    EXPECT_TRUE(HasBuff(BuffIds(*Unit(inside)), 1041));
    EXPECT_GT(Unit(inside)->GetBuffMissRate(), QelFloat());
    // In at update 11 and out again at update 19: never seen.
    Watch(smoke, {}, 1);
    Unit(passing)->m_DynamicStruct.m_Position = QelVector2(F(3.5f), F(2.5f));
    Watch(smoke, {}, 7);
    Unit(passing)->m_DynamicStruct.m_Position = QelVector2(F(2.5f), F(6.5f));
    Unit(inside)->m_DynamicStruct.m_Position = QelVector2(F(0.5f), F(6.5f));
    Watch(smoke, {}, 2);  // update 20
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(passing)), 1041));
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(inside)), 1041));
}

TEST_F(LastingSkillTest, StoneGazeSlowsThoseLookingAtTheCasterAndPetrifiesThemOnce) {
    // Level 1: gaze 3 s over Radius 4; the debuff: 3 s, SlowDuration 1.5, BuffSpeed 0.5,
    // BuffDamageTaken 0.3. Opponents face -z.
    const int64_t caster = Still(2014, 2, 1, eSide::Player);
    const int64_t looking = Still(kRanged, 2, 3);  // faces the caster
    const int64_t away = Still(kRanged, 1, 3);     // turned away below
    const int64_t right = Still(kRanged, 4, 1);    // at a right angle: counts as looking
    const int64_t turning = Still(kRanged, 3, 3);  // looks, then turns away while slowed
    TickHeld();
    Unit(away)->m_DynamicStruct.m_Direction = QelVector2(F(0.0f), F(1.0f));
    m_Host->ClearRecords();
    const int64_t gaze = CastByHand(*Unit(caster), eSkillId::StoneGaze, nullptr).BrainId();
    Watch(gaze, {}, 2);  // updates 2 and 3: the first look
    for (int64_t id : {looking, right, turning}) EXPECT_TRUE(HasBuff(BuffIds(*Unit(id)), 10270)) << id;
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(away)), 10270));
    TickHeld();
    QelBrainData_Skill* debuff = Unit(looking)->m_DynamicStruct.GetBuffByCaster(Unit(caster)->m_ConstData.get(),
                                                                                 eSkillId::StoneGazeDebuff);
    ASSERT_NE(debuff, nullptr);
    const int64_t debuffId = debuff->BrainId();
    auto& logic = QelSkillBuffLogic::Of(debuff->SkillLogic());
    EXPECT_FALSE(logic.GetBuffStun(*debuff));
    EXPECT_GT(logic.GetBuffSpeedScale(*debuff), QelFloat());
    EXPECT_LT(logic.GetBuffSpeedScale(*debuff), F(0.5f));
    EXPECT_EQ(logic.GetBuffDamageTakenScale(*debuff, nullptr, eQelDamageElementType::Physical), QelFloat());

    Unit(turning)->m_DynamicStruct.m_Direction = QelVector2(F(0.0f), F(1.0f));
    Watch(gaze, {}, 5);  // the look of update 6 ends its debuff
    EXPECT_FALSE(HasBuff(BuffIds(*Unit(turning)), 10270)) << "looked away while slowed";
    EXPECT_TRUE(HasBuff(BuffIds(*Unit(right)), 10270));

    // Stone once the debuff has lasted SlowDuration, reported once with the stone time left.
    ASSERT_TRUE(TickUntil([&] { return logic.GetBuffStun(*Skill(debuffId)); }, 60));
    Watch(gaze, {}, 6);
    debuff = Skill(debuffId);
    EXPECT_TRUE(Unit(looking)->GetBuffStun());
    EXPECT_EQ(logic.GetBuffSpeedScale(*debuff) >= F(0.5f), true);
    EXPECT_EQ(logic.GetBuffDamageTakenScale(*debuff, nullptr, eQelDamageElementType::Physical), F(0.3f));
    EXPECT_EQ(logic.GetBuffDamageTakenScale(*debuff, nullptr, eQelDamageElementType::Magical), QelFloat());
    int reports = 0;
    for (const QelRecordedEvent& e : m_Host->Events(QelDelegateCenter::Event::SkillFxUpdate)) {
        const auto* object = std::any_cast<QelBrainData*>(&e.object);
        if (object != nullptr && *object != nullptr && (*object)->BrainId() == looking) {
            ++reports;
            EXPECT_GT(e.a, 0);
            EXPECT_LE(e.a, F(1.5f).i());
        }
    }
    EXPECT_EQ(reports, 1);
    // Stone outlives the caster.
    Kill(caster);
    TickHeld(3);
    ASSERT_NE(Skill(debuffId), nullptr);
    EXPECT_TRUE(Unit(looking)->GetBuffStun());
}

}  // namespace
}  // namespace skill_test
