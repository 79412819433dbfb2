// A headless match for the round-cycle tests: the authored tables and steps, the real level and
// player logics with units that never fight, the start command, ticking with the invariants every
// tick must keep (gold 0..99, life never rising), and a digest of the whole frame to compare runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelGameMode.h"
#include "simulation/state/QelInput.h"
#include "tests/host/QelTestHost.h"

namespace match_test {

// One Hash event: the round it closed and its value.
struct RoundHash {
    int round;
    int32_t value;
    bool operator==(const RoundHash&) const = default;
};

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh context, and the start command built at frame 0 and run (it applies at frame 3).
    void Start(const std::vector<std::string>& uids, eGameMode mode);
    // Forgets what an earlier match recorded (hashes, digests, game ends, lives, events), then starts.
    void Restart(const std::vector<std::string>& uids, eGameMode mode);
    // Ticks, checking after each one that gold stays 0..99 and life never rises, and collecting
    // the Hash and GameEnd events as they come.
    void Tick(int frames = 1);
    // Ticks until the level has raised GameEnd (or the limit is reached), then 200 ticks more.
    void RunToEnd(int maxFrames = 200000);
    // Ticks until the level is in the state (at most maxFrames); false when it never got there.
    bool TickUntilLevelState(eQelAIState state, int maxFrames = 5000);
    void Send(std::shared_ptr<QelInput> input);

    QelBrainData_Level& Level() const;
    QelBrainData_Player& Player(int64_t id) const;
    std::vector<QelBrainData_Player*> Players() const;
    eQelAIState LevelState() const;
    int Count(eQelAIType kind) const;
    int EventCount(QelDelegateCenter::Event event) const { return static_cast<int>(m_Host->Events(event).size()); }

    // Every brain of the frame (kind, id, AI-state position, the serializer's bytes of its
    // current-task record) and every field of the level, player and unit records, folded into a
    // 64-bit FNV-1a digest. Test use only: the per-round Hash is the specified vote value.
    uint64_t Digest() const;

    std::unique_ptr<QelTestHost> m_Host;
    std::unique_ptr<QelContext> m_Context;
    std::vector<RoundHash> m_Hashes;
    std::vector<uint64_t> m_DigestsAtHash;  // the frame digest when each Hash was raised
    int m_GameEnds = 0;
    int m_GameEndFrame = -1;
    std::map<int64_t, int64_t> m_LastLife;  // raw life per player, for the never-rises check
    std::size_t m_EventsSeen = 0;
    // (frame, event) of every event raised by the level or a player, in order.
    std::vector<std::pair<int, QelDelegateCenter::Event>> m_EventFrames;
};

}  // namespace match_test
