// The spell shield and the holy protection on a small board: the shield's one draw on the first
// tick of a period while unarmed, its event, no re-arming within a period after use; the master
// protection's Templar list, one child per living board unit with its drawn start, the child's
// active window, a child whose unit dies first, and the next period.
#include <gtest/gtest.h>

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/skills/QelSkills_Synergy.h"
#include "simulation/skills/tests/QelCatalogueBattle.h"

namespace skill_test {
namespace {

class SynergySkillTest : public CatalogueTest {
protected:
    // A unit of the card on the player's board (board list included), held still.
    int64_t OnBoard(int unitId, int x, int z) {
        CardInfo card(static_cast<int16_t>(unitId), 1);
        const int64_t id = QelBrainLogic_Player::CreateUnitFor(*m_Player, card, static_cast<int16_t>(x),
                                                               static_cast<int16_t>(z), eSide::Player, true, -1, false, -1)
                               ->BrainId();
        Hold(id);
        m_Held.push_back(id);
        return id;
    }
    QelFloat Charge(int64_t shield) const { return Skill(shield)->m_DynamicStruct.m_Direction.x; }
};

TEST_F(SynergySkillTest, SpellShieldDrawsOnceOnTheFirstTickOfAPeriodWhileUnarmed) {
    // Tier 1: a 6 s period, chance 0.5. The unit is held alone, so nothing else draws.
    const int64_t unit = OnBoard(1012, 2, 1);
    TickHeld();
    QelBrainData_Skill* made =
        QelAIBrainFactory::CreateSynergyBuffBrain(*m_Player, eUnitSpec::Homunculi, 1, eSide::Player, Unit(unit));
    ASSERT_NE(made, nullptr);
    const int64_t shield = made->BrainId();
    m_Host->ClearRecords();
    QelAIRandom expected = Random();
    const QelFloat chance(SkillRow(eSkillId::HomunculiSpellShield, 1).Radius);
    int activations = 0;
    int draws = 0;
    for (int period = 0; period < 4; ++period) {
        // The tick that makes idle update 1 (t = 0.05 s), then 121, 241, 361; the shield is
        // unarmed then, since an armed one is used up within each period below.
        TickHeld();
        const bool armed = chance > expected.Float(QelFloat(), F(1.0f));
        ++draws;
        EXPECT_EQ(Random(), expected) << "period " << period;
        EXPECT_EQ(Charge(shield), armed ? F(1.0f) : F(-1.0f)) << "period " << period;
        if (armed) ++activations;
        // Armed or not, nothing more is drawn within the period; a used shield stays unarmed.
        if (armed) {
            EXPECT_TRUE(Unit(unit)->TryUseSpellShield());
            EXPECT_FALSE(Unit(unit)->TryUseSpellShield());
        }
        TickHeld(119);
        EXPECT_EQ(Random(), expected);
        EXPECT_EQ(Charge(shield), F(-1.0f));
    }
    EXPECT_EQ(draws, 4);
    EXPECT_GT(activations, 0) << "the seed should arm the shield at least once in four periods";
    EXPECT_LT(activations, 4) << "and miss at least once";
    EXPECT_EQ(static_cast<int>(m_Host->Events(QelDelegateCenter::Event::EternalActivated).size()), activations);
    EXPECT_EQ(static_cast<int>(m_Host->Events(QelDelegateCenter::Event::EternalBreak).size()), activations);
}

TEST_F(SynergySkillTest, HolyProtectionGivesEveryLivingBoardUnitAProtectionOncePerPeriod) {
    // Tier 1: CD 10, Duration 3: each start is drawn in [0, 7) s after the period's first tick.
    const int64_t templar = OnBoard(1012, 1, 1);
    const int64_t plain = OnBoard(1011, 3, 1);
    TickHeld();
    QelBrainData_Skill* master = QelAIBrainFactory::CreateSynergySkillBrain(*m_Player, eUnitSpec::Templar, 1, eSide::Player);
    master->m_DynamicStruct.m_Duration = QelFloat::FromScaledValue(-10000);
    const int64_t masterId = master->BrainId();
    QelAIRandom expected = Random();
    TickHeld();  // idle entry and update 1 (t = 0.05 s): the period's tick
    ASSERT_TRUE(Skill(masterId)->m_DynamicStruct.m_TargetBrainList.has_value());
    ASSERT_EQ(Skill(masterId)->m_DynamicStruct.m_TargetBrainList->size(), 1u);
    EXPECT_EQ(Skill(masterId)->m_DynamicStruct.m_TargetBrainList->front().BrainId(), static_cast<int32_t>(templar));
    const QelFloat now = m_Context->CurrentFrame().Time();
    const QelFloat startTemplar = expected.Float(QelFloat(), F(7.0f)) + now;
    const QelFloat startPlain = expected.Float(QelFloat(), F(7.0f)) + now;
    EXPECT_EQ(Random(), expected);
    TickHeld();
    std::vector<QelBrainData_Skill*> children;
    for (QelBrainData_Skill* s : Skills(eSkillId::TemplarHolyProtect)) {
        if (s->BrainId() != masterId) children.push_back(s);
    }
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->m_DynamicStruct.m_TargetBrain.BrainId(), static_cast<int32_t>(templar));
    EXPECT_EQ(children[0]->m_DynamicStruct.m_Direction.x, startTemplar);
    EXPECT_EQ(children[0]->m_DynamicStruct.m_Duration, F(3.0f));
    EXPECT_EQ(children[1]->m_DynamicStruct.m_Direction.x, startPlain);
    const int64_t templarChild = children[0]->BrainId();
    const int64_t plainChild = children[1]->BrainId();

    // The plain unit dies before its protection starts: its child ends inactive.
    if (startPlain > m_Context->CurrentFrame().Time() + F(0.1f)) {
        Kill(plain);
        TickHeld();
        EXPECT_TRUE(Dying(plainChild) || Skill(plainChild) == nullptr);
        if (Skill(plainChild) != nullptr) {
            EXPECT_EQ(Skill(plainChild)->m_DynamicStruct.m_Direction.z, QelFloat());
        }
    }
    // The Templar's child is active from its start to its start + 3 s.
    bool wasActive = false;
    for (int i = 0; i < 220 && Skill(templarChild) != nullptr && !Dying(templarChild); ++i) {
        TickHeld();
        if (Skill(templarChild) == nullptr) break;
        const QelFloat t = m_Context->CurrentFrame().Time();
        const bool active = Skill(templarChild)->m_DynamicStruct.m_Direction.z > QelFloat();
        if (active) wasActive = true;
        EXPECT_EQ(active, t >= startTemplar) << t.floatValue();
    }
    EXPECT_TRUE(wasActive);
    // The next period's tick (master update 201) makes a new child for the living unit only.
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(masterId)) == 201; }, 400));
    Tick();
    int fresh = 0;
    for (QelBrainData_Skill* s : Skills(eSkillId::TemplarHolyProtect)) {
        if (s->BrainId() != masterId && s->BrainId() != templarChild && s->BrainId() != plainChild) ++fresh;
    }
    EXPECT_EQ(fresh, Unit(plain) != nullptr && Unit(plain)->Hp() > QelFloat() ? 2 : 1);
}

}  // namespace
}  // namespace skill_test
