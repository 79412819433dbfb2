// Projectiles on the small board: a bouncing projectile's legs and its end.
#include <gtest/gtest.h>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/tests/QelUnitRulesKit.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace unit_test {
namespace {

using Event = QelDelegateCenter::Event;

// Fires a projectile at enemies on the board with the battle not held, then judges its flight by
// the events the host recorded: hit-point changes give the hits, target switches give the bounces.
class ProjectileTest : public UnitRulesTest {
protected:
    void SetUp() override {
        UnitRulesTest::SetUp();
        HoldBattle(false);
    }
    int HitsOn(const QelBrainData_Unit& unit) const {
        int hits = 0;
        // Matches by brain address and counts each hit-point change as one hit, so the unit must
        // still exist and nothing else may alter its hit points.
        for (const QelRecordedEvent& e : m_Host->Events(Event::HpChange)) hits += e.brain == &unit ? 1 : 0;
        return hits;
    }
};

TEST_F(ProjectileTest, ABouncingProjectileHitsItsCountThenDies) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> enemies;  // tiles; the first is shot at
        int hits;
        int switches;
    };
    const std::vector<Case> cases = {
        {"three in reach: the first and two more legs", {{2, 4}, {3, 4}, {2, 5}}, 3, 2},
        {"two in reach: the second, then the first again", {{2, 4}, {3, 4}}, 3, 2},
        {"alone: no candidate after the first hit", {{2, 4}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh match; otherwise units and recorded events of the case before
        // would be counted again.
        TearDown();
        SetUp();
        const TableSkillData* skill = ConfigLibInterface::Instance().GetSkillData(eSkillId::ChainFrost, 1);
        ASSERT_NE(skill, nullptr);
        QelBrainData_Unit* shooter = Spawn(kBouncer, 2, 0);
        std::vector<QelBrainData_Unit*> enemies;
        for (auto [x, z] : c.enemies) enemies.push_back(Spawn(kMelee, x, z, eSide::Enemy));
        Tick();
        ASSERT_NE(QelAIBrainFactory::CreateBullet(*shooter, enemies.front(), 1, skill), nullptr);
        // Waits for the projectile to appear first, since a count of zero before that would
        // satisfy the next wait at once.
        ASSERT_TRUE(TickUntil([&] { return Count(eQelAIType::Ammo) > 0; }, 2));
        ASSERT_TRUE(TickUntil([&] { return Count(eQelAIType::Ammo) == 0; }, 200));
        int hits = 0;
        for (QelBrainData_Unit* enemy : enemies) hits += HitsOn(*enemy);
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(m_Host->Events(Event::AmmoSwitchTarget).size(), static_cast<std::size_t>(c.switches));
        // With two enemies the legs go first, second, first, so the first is hit twice; otherwise
        // once.
        EXPECT_EQ(HitsOn(*enemies.front()), c.enemies.size() == 2 ? 2 : 1);
        for (QelBrainData_Unit* enemy : enemies) {
            // Each hit takes 30 of 1000 hit points: two hits must leave 940.
            EXPECT_EQ(QelFloat(1000.0f) - enemy->Hp(), QelFloat(30.0f * static_cast<float>(HitsOn(*enemy))));
        }
    }
}

}  // namespace
}  // namespace unit_test
