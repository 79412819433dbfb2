// The round cycle from the start command to the end of a match: phases and their ticks, pairing,
// one Hash per round, exactly one GameEnd, the duel surcharge, and determinism across runs.
#include <algorithm>
#include <set>

#include "simulation/rules/tests/QelMatchKit.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace match_test {
namespace {

class RoundCycleTest : public MatchTest {};

TEST_F(RoundCycleTest, PhasesRunOnTheirTicks) {
    Start({"a", "b", "c"}, eGameMode::Pve);
    // The start command applies at frame 3 and the level's first update picks DealCard at once.
    ASSERT_EQ(LevelState(), eQelAIState::Patrol);
    std::vector<std::pair<int, eQelAIState>> seen;
    eQelAIState last = LevelState();
    const int start = m_Context->CurrentFrame().FrameCount();
    while (seen.size() < 9) {
        Tick();
        ASSERT_FALSE(HasFatalFailure());
        if (LevelState() != last) {
            last = LevelState();
            seen.emplace_back(m_Context->CurrentFrame().FrameCount() - start, last);
        }
    }
    // The level is made and picks DealCard in frame 3; DealCard ends at its update 4 (frame 6) and
    // Idle is entered a tick later; Idle lasts 601 updates, Standby 61. An empty board loses to the
    // monsters of a neutral round at the first judging after 3 s; the round is resolved 70 ticks
    // later and left the tick after.
    std::vector<eQelAIState> states;
    for (auto& [frame, state] : seen) states.push_back(state);
    EXPECT_EQ(states, (std::vector<eQelAIState>{eQelAIState::Idle, eQelAIState::Standby, eQelAIState::Run,
                                                eQelAIState::Patrol, eQelAIState::Idle, eQelAIState::Standby,
                                                eQelAIState::Run, eQelAIState::Patrol, eQelAIState::Idle}));
    EXPECT_EQ(seen[0].first + start, 7);
    EXPECT_EQ(seen[1].first - seen[0].first, 601);
    EXPECT_EQ(seen[2].first - seen[1].first, 61);
    EXPECT_EQ(seen[4].first - seen[3].first, 4);
    const int run1 = seen[3].first - seen[2].first;
    EXPECT_GE(run1, 61 + 70 + 1);
    EXPECT_LE(run1, 70 + 70 + 1);
    // The shop deal: Idle update 2 in round 1, update 40 later; the preparation's start is announced
    // every 5 updates while nobody acknowledges it.
    std::vector<int> deals;
    int announcements = 0;
    for (auto& [frame, event] : m_EventFrames) {
        if (event == Event::CardDealt) deals.push_back(frame - start);
        if (event == Event::LevelIdleInited && frame - start < seen[1].first) ++announcements;
    }
    ASSERT_EQ(deals.size(), 6u);  // three players, two rounds
    EXPECT_EQ(deals[0], seen[0].first + 1);
    EXPECT_EQ(deals[3], seen[4].first + 39);
    EXPECT_EQ(announcements, 600 / 5);
    EXPECT_EQ(m_Hashes.size(), 2u);
    EXPECT_EQ(m_Hashes[0].round, 1);
    EXPECT_EQ(m_Hashes[1].round, 2);
}

TEST_F(RoundCycleTest, AMatchEndsOnceWithOneHashPerRoundAndEveryPlayerPaired) {
    Start({"a", "b", "c", "d", "e"}, eGameMode::Pvp);
    int lastRound = 0;
    int pairingsChecked = 0;
    for (int i = 0; i < 200000 && m_GameEnds == 0; ++i) {
        Tick();
        ASSERT_FALSE(HasFatalFailure());
        const QelBrainData_Level& level = Level();
        const bool idleEntered = LevelState() == eQelAIState::Idle &&
                                 level.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount == 1;
        if (!idleEntered || level.m_DynamicStruct.m_Round == lastRound) continue;
        lastRound = level.m_DynamicStruct.m_Round;
        std::vector<QelBrainData_Player*> living;
        for (QelBrainData_Player* p : Players()) {
            if (p->m_DynamicStruct.m_Life > QelFloat()) living.push_back(p);
        }
        if (living.size() < 2) continue;
        std::set<int32_t> enemies;
        for (QelBrainData_Player* p : living) {
            const QelBrainData* enemy = p->m_DynamicStruct.m_EnemyPlayer.Get(m_Context.get());
            if (level.m_DynamicStruct.m_IsNeutral) {
                EXPECT_EQ(enemy, nullptr) << "round " << lastRound;
                continue;
            }
            ASSERT_NE(enemy, nullptr) << "round " << lastRound;
            EXPECT_NE(enemy, p);
            EXPECT_GT(dynamic_cast<const QelBrainData_Player*>(enemy)->m_DynamicStruct.m_Life, QelFloat());
            enemies.insert(static_cast<int32_t>(enemy->BrainId()));
        }
        if (!level.m_DynamicStruct.m_IsNeutral) {
            EXPECT_EQ(enemies.size(), living.size()) << "round " << lastRound;
            ++pairingsChecked;
        }
    }
    Tick(400);
    EXPECT_EQ(m_GameEnds, 1);
    EXPECT_GT(pairingsChecked, 10);
    ASSERT_FALSE(m_Hashes.empty());
    for (std::size_t i = 0; i < m_Hashes.size(); ++i) EXPECT_EQ(m_Hashes[i].round, static_cast<int>(i) + 1);
    EXPECT_EQ(LevelState(), eQelAIState::Stun);
    // Nobody buys a unit: every neutral round is lost to its monsters, every other battle won, and
    // round damage ends the match with everybody together.
    for (QelBrainData_Player* p : Players()) EXPECT_LE(p->m_DynamicStruct.m_Life, QelFloat());
}

TEST_F(RoundCycleTest, TwoWinningDuellistsPayTheGrowingSurchargeThatNeverKillsAlone) {
    Start({"a", "b"}, eGameMode::Pve);
    RunToEnd();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::pair<int64_t, int64_t>> losses;  // (hit points, surcharge flag) of player 1
    for (const QelRecordedEvent& e : m_Host->Events(Event::PlayerLoseHp)) {
        if (e.brain->BrainId() == 1) losses.emplace_back(e.a, e.b);
    }
    // 450 life. The neutral rounds 1, 2 and 5 are lost to the monsters (2, 3 and 4 of them) and
    // take no surcharge, yet use up a step: the surcharge is 20 x the round number, only after
    // two wins. Round damage is 2 from round 6. In round 8 the surcharge is capped at
    // round(37) - 1, and with the round damage both fall together.
    EXPECT_EQ(losses, (std::vector<std::pair<int64_t, int64_t>>{
                          {2, 0}, {3, 0}, {60, 1}, {80, 1}, {4, 0}, {122, 1}, {142, 1}, {38, 1}}));
    EXPECT_EQ(m_GameEnds, 1);
    EXPECT_EQ(m_Hashes.size(), 8u);
    const auto ends = m_Host->Events(Event::GameEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].object.has_value());
    EXPECT_EQ(Level().m_DynamicStruct.m_DuelDamageFactor, 8);
}

TEST_F(RoundCycleTest, TheSameStartGivesTheSameHashesAndFrames) {
    auto run = [this](std::vector<RoundHash>& hashes, std::vector<uint64_t>& digests) {
        Restart({"x", "y", "z"}, eGameMode::Pvp);
        for (int i = 0; i < 20 * 60 * 12; ++i) Tick();
        hashes = m_Hashes;
        digests = m_DigestsAtHash;
    };
    std::vector<RoundHash> h1, h2;
    std::vector<uint64_t> d1, d2;
    run(h1, d1);
    run(h2, d2);
    ASSERT_GE(h1.size(), 8u);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(d1, d2);
}

}  // namespace
}  // namespace match_test
