// Short headless matches with fighting units whose per-round hashes are recorded constants, with a
// running digest of every brain at every tick up to each round's end (the per-round hash sums up
// the players only, so a fight can go differently and still give it): a build whose simulation
// differs in any bit from the one that recorded them (another compiler, optimisation level or
// sanitizer) fails here, in every build that CI runs.
//
// When a change of the rules is meant to change the simulation, the failure message prints the
// new values in the form of the table below: check that all builds print the same ones, then
// paste them in.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Bot.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/tests/QelMatchKit.h"
#include "simulation/rules/tests/QelStandInSkills.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelFrameData.h"

namespace match_test {
namespace {

struct Placement {
    int32_t unitId;
    int16_t gridX;
    int16_t gridZ;
};

// One round: its per-round hash, and the running digest when that hash was raised.
struct RecordedRound {
    int round;
    int32_t hash;
    uint64_t digest;
    bool operator==(const RecordedRound&) const = default;
};

struct RecordedMatch {
    const char* name;
    eGameMode mode;
    int seats;
    std::vector<Placement> board;  // placed on every seat's board right after the start
    int rounds;                    // hashes compared: the first `rounds` rounds
    std::vector<RecordedRound> expected;
};

// 1002 is a warrior without a skill, 1011 a hunter (projectiles), 1016 a rogue (jumps by draw).
const std::vector<RecordedMatch>& Matches() {
    static const std::vector<RecordedMatch> matches = {
        {"pve-one-warrior", eGameMode::Pve, 3, {{1002, 2, 1}}, 4,
         {{1, 1020237209, 1058718810435776697ull},
          {2, -1587623754, 17423049532038489456ull},
          {3, -1589446055, 5483689506852934159ull},
          {4, -1591485836, 14606145870345428890ull}}},
        {"pve-mixed-board", eGameMode::Pve, 3, {{1002, 2, 1}, {1011, 3, 0}, {1016, 1, 1}}, 4,
         {{1, 1020237209, 9736550078004857665ull},
          {2, -1587623754, 14057664017359907982ull},
          {3, -1589446055, 9422685742011223347ull},
          {4, -1591485836, 16329482803635044044ull}}},
        {"pvp-mixed-board", eGameMode::Pvp, 4, {{1002, 2, 1}, {1011, 3, 0}, {1016, 1, 1}}, 4,
         {{1, 1204651545, 16196724199325448932ull},
          {2, 1077602509, 4840258956564673551ull},
          {3, 1194662435, 12896103639052246979ull},
          {4, -446037373, 16069039446925133205ull}}},
    };
    return matches;
}

class RecordedHashesTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (HasFatalFailure()) return;
        QelRegisterBotStates();
        QelBrainLogic_Unit::Register();
        // Skill brains (synergy and item buffs) end at once: these matches exercise the unit rules only.
        rules_test::RegisterWhereMissing(rules_test::EndingSkillLogic());
    }

    // Folds every brain of the current frame into the running digest: kind, id, AI-state
    // position and the record's own hash (for a projectile, which has none, its flight fields).
    void FoldFrame() {
        const QelFrameData& frame = m_Context->CurrentFrame();
        Fold(frame.FrameCount());
        for (int k = 0; k < kQelAITypeCount; ++k) {
            frame.IterateAllBrain_AIType(static_cast<eQelAIType>(k), [&](QelBrainData& brain) {
                const QelStaticStruct& s = brain.m_StaticStruct;
                Fold(k), Fold(brain.BrainId());
                Fold(static_cast<int>(s.m_InfoStruct.m_StateName)), Fold(static_cast<int>(s.m_InfoStruct.m_PreviousState));
                Fold(s.m_InfoStruct.m_EndTaskFlag ? 1 : 0), Fold(s.m_InfoStruct.m_Priority);
                Fold(static_cast<int>(s.m_WaitingTaskStruct.m_TaskName)), Fold(s.m_WaitingTaskStruct.m_Priority);
                Fold(s.m_StateStruct.m_AIStepIndex), Fold(s.m_StateStruct.m_AIStepTimerFrameCount);
                Fold(s.m_StateStruct.m_AIStepTimeScale.i()), Fold(s.m_StateStruct.m_StateTimeFrameCount);
                if (auto* ammo = dynamic_cast<QelBrainData_Ammo*>(&brain)) {
                    const QelDynamicBrainStruct_Ammo& d = ammo->m_DynamicStruct;
                    Fold(d.m_TargetBrain.m_BrainId), Fold(d.m_TargetPosition.x.i()), Fold(d.m_TargetPosition.z.i());
                    Fold(d.m_Duration.i()), Fold(d.m_Timer.i()), Fold(d.m_UpdateAICount);
                } else {
                    Fold(brain.HashDynamic(0));
                }
                return QelFrameData::eBrainHandlerReturnValue::Continue;
            });
        }
    }
    void Fold(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            m_Running ^= static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
            m_Running *= 1099511628211ull;
        }
    }

    std::vector<RecordedRound> Play(const RecordedMatch& match) {
        std::vector<std::string> uids;
        for (int i = 0; i < match.seats; ++i) uids.push_back(std::string(1, static_cast<char>('a' + i)));
        Start(uids, match.mode);
        for (QelBrainData_Player* player : Players()) {
            for (const Placement& p : match.board) {
                QelBrainLogic_Player::CreateUnitFor(*player, CardInfo(p.unitId, 1), p.gridX, p.gridZ, eSide::Player, true,
                                                    -1, false, -1);
            }
        }
        std::vector<RecordedRound> rounds;
        for (int i = 0; i < 20000 && static_cast<int>(rounds.size()) < match.rounds && m_GameEnds == 0; ++i) {
            Tick();
            if (HasFatalFailure()) break;
            FoldFrame();
            for (std::size_t h = rounds.size(); h < m_Hashes.size(); ++h) {
                rounds.push_back({m_Hashes[h].round, m_Hashes[h].value, m_Running});
            }
        }
        if (static_cast<int>(rounds.size()) > match.rounds) rounds.resize(static_cast<std::size_t>(match.rounds));
        return rounds;
    }

    uint64_t m_Running = 1469598103934665603ull;
};

std::string Listed(const std::vector<RecordedRound>& rounds) {
    std::ostringstream out;
    out << "{";
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        out << (i > 0 ? ",\n " : "") << "{" << rounds[i].round << ", " << rounds[i].hash << ", " << rounds[i].digest
            << "ull}";
    }
    out << "}";
    return out.str();
}

class RecordedHashes : public RecordedHashesTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RecordedHashes, EveryBuildGivesTheRecordedRoundHashes) {
    const RecordedMatch& match = Matches()[GetParam()];
    const std::vector<RecordedRound> rounds = Play(match);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(static_cast<int>(rounds.size()), match.rounds) << match.name << " ended early: " << Listed(rounds);
    // Units fought: the unit rules ran, not only the round cycle.
    EXPECT_GT(m_Host->Events(QelDelegateCenter::Event::Destroy).size(), 0u);
    EXPECT_TRUE(rounds == match.expected) << match.name << " now gives\n" << Listed(rounds);
}

INSTANTIATE_TEST_SUITE_P(Matches, RecordedHashes, ::testing::Range<std::size_t>(0, Matches().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = Matches()[info.param].name;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace match_test
