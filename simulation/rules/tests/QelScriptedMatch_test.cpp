// A headless match played by scripted inputs: cards are bought, placed, moved, sold and combined
// during the preparations; at every battle start no board holds more units than its level allows,
// and the same script gives the same round hashes.
#include <array>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelAIRandom.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/tests/QelMatchKit.h"
#include "simulation/rules/tests/QelStandInSkills.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"

namespace match_test {
namespace {

using Event = QelDelegateCenter::Event;

// Play restarts the match and ticks it frame by frame. Once per round, during the preparation, it
// gives each living player gold and lets Act send a batch of inputs drawn from a seeded generator,
// after which ExpectBoardsAgree compares the different records of the boards. When the level
// enters the battle state, the board sizes are checked against the allowance. The counters and
// hashes go into an Outcome, and the test compares the Outcomes of two equal runs.
class ScriptedMatchTest : public MatchTest {
protected:
    void SetUp() override {
        // The base fixture comes first; the registration after it walks the skill tables and fills
        // in each skill that has no logic.
        MatchTest::SetUp();
        rules_test::RegisterWaitingSkills();
    }

    struct Outcome {
        std::vector<RoundHash> hashes;
        int battleStarts = 0;
        int merges = 0;
        int sales = 0;
        int placed = 0;
        int overAllowance = 0;  // preparations that ended with more units placed than allowed
    };

    // A placed unit is recorded in several places: the unit list, the parallel item list, the tile
    // map and the unit's own position. An input that updates one and forgets another is caught
    // here.
    void ExpectBoardsAgree() {
        for (QelBrainData_Player* player : Players()) {
            const QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
            // Fatal, as are the missing units below; Play notices it when the test ends, not here.
            ASSERT_EQ(d.m_BoardUnitInfoList->size(), d.m_BoardUnitItems->size());
            for (const auto& entry : *d.m_BoardUnitInfoList) {
                auto* unit = dynamic_cast<QelBrainData_Unit*>(entry.m_BrainInfo.Get(m_Context.get()));
                ASSERT_NE(unit, nullptr);
                // The position is continuous while the grid is whole, so rounding down gives the
                // tile: 2.5 lies on tile 2.
                EXPECT_EQ(QelFloat::RoundDown(unit->m_DynamicStruct.m_Position.x), entry.m_GridX);
                EXPECT_EQ(QelFloat::RoundDown(unit->m_DynamicStruct.m_Position.z), entry.m_GridZ);
                EXPECT_EQ(d.m_Map->GetMapPoint(entry.m_GridX, entry.m_GridZ), entry.m_BrainInfo.m_BrainId);
                // A unit without an item list counts as carrying none; two items are the limit.
                EXPECT_LE(unit->m_DynamicStruct.m_ItemList ? unit->m_DynamicStruct.m_ItemList->size() : 0u, 2u);
            }
            // A bench slot is either wholly empty or has both a stack and a card id.
            for (const auto& slot : *d.m_HomeSlots) EXPECT_EQ(slot.m_StackCount > 0, slot.m_CardInfo.m_Id > 0);
        }
    }

    // One round of decisions for a player: buy, place from the bench, move, sometimes sell.
    void Act(QelBrainData_Player& player, QelAIRandom& script) {
        const int64_t id = player.BrainId();
        QelContext& c = *m_Context;
        for (int16_t card = 0; card < QelConstants::CARD_DEALT_EACH_TIME; ++card) {
            Send(std::make_shared<QelInput_PickUpCard>(c, static_cast<int32_t>(id), card));
        }
        Send(std::make_shared<QelInput_RefreshCards>(c, static_cast<int32_t>(id)));
        // One more purchase from the refreshed shop, at a position from 0 to 4, as the upper bound
        // is never drawn.
        Send(std::make_shared<QelInput_PickUpCard>(c, static_cast<int32_t>(id), static_cast<int16_t>(script.Int(0, 5))));
        const auto& bench = *player.m_DynamicStruct.m_HomeSlots;
        for (int slot = 0; slot < QelConstants::BENCH_UNIT_MAX; ++slot) {
            // An empty slot is skipped before any draw, so the random sequence depends on the
            // bench. Two runs stay in step only as long as their benches are the same. A filled
            // slot is passed over one time in three.
            if (bench[static_cast<std::size_t>(slot)].m_StackCount <= 0 || script.Int(0, 3) == 0) continue;
            Send(std::make_shared<QelInput_SpawnUnit>(c, id, static_cast<int16_t>(slot), 0,
                                                      static_cast<int16_t>(script.Int(0, 6)),
                                                      static_cast<int16_t>(script.Int(0, 4)), true));
        }
        // Both tiles are drawn blindly from x 0 to 5 and z 0 to 3, so the start may be empty or
        // the goal taken, and the rules have to cope with that.
        Send(std::make_shared<QelInput_MoveHero>(c, id, static_cast<int16_t>(script.Int(0, 6)),
                                                 static_cast<int16_t>(script.Int(0, 4)),
                                                 static_cast<int16_t>(script.Int(0, 6)),
                                                 static_cast<int16_t>(script.Int(0, 4)), -1));
        if (script.Int(0, 4) == 0) Send(std::make_shared<QelInput_SellBenchCard>(c, id, static_cast<int16_t>(script.Int(0, 6))));
        const auto& board = *player.m_DynamicStruct.m_BoardUnitInfoList;
        // The test for an empty board comes first because the first entry is read below; it also
        // saves the draw.
        if (!board.empty() && script.Int(0, 6) == 0) {
            Send(std::make_shared<QelInput_SellBoardCard>(c, id, board[0].m_BrainInfo.m_BrainId));
        }
    }

    Outcome Play(int rounds) {
        Outcome outcome;
        Restart({"alpha", "beta"}, eGameMode::Pve);
        QelAIRandom script;
        // Seeded inside Play, so each call repeats the same decisions.
        script.seed(77);
        eQelAIState last = LevelState();
        int actedRound = -1;
        // Ends after the wanted rounds, at the end of the match, or at the frame limit if the
        // match gets stuck.
        for (int frame = 0; frame < 60000 && Level().m_DynamicStruct.m_Round <= rounds && m_GameEnds == 0; ++frame) {
            Tick();
            if (HasFatalFailure()) return outcome;
            const eQelAIState state = LevelState();
            // Only the change into the battle counts, not each frame of it; the previous state is
            // kept for this.
            if (state == eQelAIState::Run && last != eQelAIState::Run) {
                ++outcome.battleStarts;
                for (QelBrainData_Player* player : Players()) {
                    const auto& level = ConfigLibInterface::Instance().GetLvDataByExp(player->m_DynamicStruct.m_Exp);
                    EXPECT_LE(static_cast<int>(player->m_DynamicStruct.m_BoardUnitInfoList->size()), level.Ref().m_ChessNum)
                        << "player " << player->BrainId() << " round " << Level().m_DynamicStruct.m_Round;
                }
            }
            last = state;
            const int round = Level().m_DynamicStruct.m_Round;
            // The remembered round makes the players act once per round, on the first preparation
            // tick more than 1 s into the state.
            if (state == eQelAIState::Idle && round != actedRound && Level().m_StaticStruct.m_StateStruct.StateTime() > QelFloat(1.0f)) {
                actedRound = round;
                for (QelBrainData_Player* player : Players()) {
                    if (player->m_DynamicStruct.m_Life <= QelFloat()) continue;
                    player->m_DynamicStruct.SetGold(player->m_DynamicStruct.Gold() + 10);  // a generous bank for the script
                    Act(*player, script);
                    if (HasFatalFailure()) return outcome;
                }
                ExpectBoardsAgree();
                for (QelBrainData_Player* player : Players()) {
                    const auto& level = ConfigLibInterface::Instance().GetLvDataByExp(player->m_DynamicStruct.m_Exp);
                    // Too many units are allowed at this point; the surplus must be gone when the
                    // battle starts.
                    if (static_cast<int>(player->m_DynamicStruct.m_BoardUnitInfoList->size()) > level.Ref().m_ChessNum) {
                        ++outcome.overAllowance;
                    }
                }
            }
        }
        outcome.hashes = m_Hashes;
        outcome.merges = EventCount(Event::CombineOnBench) + EventCount(Event::CombineOnBoard);
        outcome.sales = EventCount(Event::OnUnitSell);
        outcome.placed = EventCount(Event::DeployUnit);
        return outcome;
    }
};

TEST_F(ScriptedMatchTest, ScriptedRoundsKeepTheAllowanceAndRepeatExactly) {
    const Outcome first = Play(12);
    // Stops before the second match if the first one already broke a rule.
    ASSERT_FALSE(HasFailure());
    EXPECT_GE(first.battleStarts, 5);
    EXPECT_GT(first.merges, 0);
    EXPECT_GT(first.sales, 0);
    EXPECT_GT(first.placed, 0);
    // Without a crowded preparation the check at the battle start would pass with nothing to trim,
    // so at least one must have occurred.
    EXPECT_GT(first.overAllowance, 0);
    EXPECT_GE(first.hashes.size(), 5u);
    const Outcome second = Play(12);
    EXPECT_EQ(second.hashes, first.hashes);
    EXPECT_EQ(second.merges, first.merges);
}

}  // namespace
}  // namespace match_test
