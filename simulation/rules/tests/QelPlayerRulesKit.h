// A small match for the player-rule tests: the authored tables and steps, a level brain driven by
// a stand-in logic whose state a test sets, player brains, stand-in unit logic, and helpers that
// hand inputs to the facade and describe a player's whole bookkeeping as text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/state/CardInfo.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"
#include "tests/host/QelTestHost.h"

namespace player_rules_test {

class PlayerRulesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A player brain with the next id, life 300, seeded generator; the level brain exists first.
    QelBrainData_Player& AddPlayer(uint32_t seed = 7);
    QelBrainData_Level& Level();
    // Sets the level's state directly (Idle for preparation, Run for a fight).
    void SetLevelState(eQelAIState state);
    // Hands the input to the facade and ticks until its frame has run.
    void Send(std::shared_ptr<QelInput> input);
    void Tick(int frames = 1);
    // A unit of the player's own board made by the player logic.
    QelBrainData_Unit& PlaceUnit(QelBrainData_Player& player, CardInfo card, int16_t x, int16_t z);
    void PutOnBench(QelBrainData_Player& player, int slot, CardInfo card, int copies,
                    const std::vector<int16_t>& itemsOfFirst = {});
    // Gold, experience, shop, bench, board, bag, neutral state, generator, the unit brains of the
    // frame and the map of the player.
    std::string Describe(const QelBrainData_Player& player) const;
    // The bookkeeping rules every accepted or refused command keeps: gold 0..99, one item list per
    // board entry, each board entry's unit on its cell and marked there, no unit with more than
    // two items, bench stacks with one item list per copy.
    void ExpectConsistent(const QelBrainData_Player& player) const;
    int UnitCount() const;

    std::unique_ptr<QelTestHost> m_Host;
    std::unique_ptr<QelContext> m_Context;
};

}  // namespace player_rules_test
