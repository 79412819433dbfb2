// A small battle for the skill tests: the authored tables and steps, the real unit, player and
// skill logics, a stand-in level that stays in its battle state, one player whose board holds the
// units the test places on either side, and ticking one frame at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "config/ConfigEnums.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "tests/host/QelTestHost.h"

namespace skill_test {

class SkillBattleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A unit of the card (unit id, star) on the tile, on the player's own side or the enemy side.
    QelBrainData_Unit& Place(int unitId, int star, int x, int z, eSide side = eSide::Player);
    void Tick(int frames = 1);
    // Ticks until the test holds (at most maxFrames); false when it never did.
    template <typename Test>
    bool TickUntil(Test&& test, int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            if (test()) return true;
            Tick();
        }
        return test();
    }

    QelBrainData_Unit* Unit(int64_t brainId) const;
    QelBrainData_Skill* Skill(int64_t brainId) const;
    // Ticks until the skill brain asks for its Die state and returns its idle update count then;
    // -1 when it never did within maxFrames (or vanished first).
    int TickUntilSkillEnds(int64_t skillBrainId, int maxFrames = 400);
    // A skill brain made the way a cast makes it: created for the caster (its row's skill, or the
    // id given), aimed, and updated into its idle state.
    QelBrainData_Skill& CastByHand(QelBrainData_Unit& caster, eSkillId id, QelBrainData_Unit* target,
                                   const QelVector2* point = nullptr);
    // The settled skill brains of the id, in ascending brain id.
    std::vector<QelBrainData_Skill*> Skills(eSkillId id) const;
    // Skill ids of the unit's live buffs, in list order.
    std::vector<int32_t> BuffIds(const QelBrainData_Unit& unit) const;
    int Frame() const { return m_Context->CurrentFrame().FrameCount(); }
    const TableSkillStruct& SkillRow(eSkillId id, int level) const;
    // A skill hit of true damage far above the unit's HP.
    void Kill(int64_t unitBrainId);
    // Full mana (100) through the unit's setter.
    void FullMana(QelBrainData_Unit& unit);

    std::unique_ptr<QelTestHost> m_Host;
    std::unique_ptr<QelContext> m_Context;
    QelBrainData_Player* m_Player = nullptr;
};

}  // namespace skill_test
