// Headless matches of built-in players whose units fight: battles end by elimination, and the
// per-round hashes are the same across runs and across a late input that rolls the match back.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Bot.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/rules/tests/QelMatchKit.h"
#include "simulation/rules/tests/QelStandInSkills.h"
#include "simulation/state/QelInput.h"

namespace match_test {
namespace {

using Event = QelDelegateCenter::Event;

class FightingMatchTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (HasFatalFailure()) return;
        QelRegisterBotStates();
        QelBrainLogic_Unit::Register();
        // The skills are not part of these rules: every skill brain (synergy and item buffs) goes
        // straight from Init to its end, so the units fight with plain attacks only.
        rules_test::RegisterWhereMissing(rules_test::EndingSkillLogic());
    }

    struct Result {
        std::vector<RoundHash> hashes;
        std::vector<uint64_t> digests;  // the whole frame when each Hash was raised
        std::vector<int> battleTicks;  // ticks the level spent fighting, per round
        int deaths = 0;
        int shots = 0;
        int gameEnds = 0;
    };

    // Runs a match to its end; lateBy >= 0 sends one lock-the-shop of player 2 during the third battle,
    // made when that battle is 40 ticks old and delivered lateBy ticks afterwards.
    Result Play(eGameMode mode, int lateBy) {
        Restart({"-a", "-b", "-c", "-d"}, mode);
        Result result;
        int fighting = 0;
        std::shared_ptr<QelInput> pending;
        int deliverAt = -1;
        for (int frame = 0; frame < 120000 && m_GameEnds == 0; ++frame) {
            const bool inBattle = LevelState() == eQelAIState::Run;
            if (inBattle) {
                ++fighting;
                if (lateBy >= 0 && fighting == 40 && Level().m_DynamicStruct.m_Round == 3 && !pending) {
                    pending = std::make_shared<QelInput_LockCards>(*m_Context, 2, true);
                    deliverAt = m_Context->CurrentFrame().FrameCount() + lateBy;
                }
            } else if (fighting > 0) {
                result.battleTicks.push_back(fighting);
                fighting = 0;
            }
            if (pending && m_Context->CurrentFrame().FrameCount() >= deliverAt) {
                QelAILibInterface::Input(*m_Context, pending);
                pending.reset();
                deliverAt = -1;
            }
            Tick();
            if (HasFatalFailure()) return result;
        }
        result.hashes = m_Hashes;
        result.digests = m_DigestsAtHash;
        result.gameEnds = m_GameEnds;
        result.deaths = static_cast<int>(m_Host->Events(Event::Destroy).size());
        result.shots = static_cast<int>(m_Host->Events(Event::AmmoSwitchTarget).size());
        return result;
    }
};

TEST_F(FightingMatchTest, BattlesEndByEliminationAndTheSameMatchGivesTheSameHashes) {
    const Result first = Play(eGameMode::Pve, -1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(first.gameEnds, 1);
    ASSERT_GT(first.hashes.size(), 3u);
    EXPECT_GT(first.deaths, 0);
    // A player round's fight times out after 40 s (800 ticks); fights that end by elimination
    // are over before that. Long fights between strong boards may still time out.
    ASSERT_FALSE(first.battleTicks.empty());
    const auto early = std::count_if(first.battleTicks.begin(), first.battleTicks.end(), [](int t) { return t < 800; });
    EXPECT_GE(3 * early, 2 * static_cast<long>(first.battleTicks.size())) << "most battles end by elimination";

    const Result second = Play(eGameMode::Pve, -1);
    EXPECT_EQ(second.hashes, first.hashes);
    EXPECT_EQ(second.deaths, first.deaths);
}

TEST_F(FightingMatchTest, ALateInputRollsTheFightBackToTheSameHashes) {
    const Result onTime = Play(eGameMode::Pvp, 0);
    ASSERT_FALSE(HasFatalFailure());
    const Result late = Play(eGameMode::Pvp, 20);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(onTime.gameEnds, 1);
    EXPECT_EQ(late.hashes, onTime.hashes);
    EXPECT_EQ(late.digests, onTime.digests);
    EXPECT_EQ(late.deaths, onTime.deaths);
    const Result without = Play(eGameMode::Pvp, -1);
    EXPECT_NE(without.digests, onTime.digests) << "the input changes the match";
}

}  // namespace
}  // namespace match_test
