// The rules inside a round: income, wins and losses with the lethal guard, board trimming, the
// neutral monster list, the clearing of eliminated players' brains, and the same hashes when an
// input arrives late and the match is rolled back.
#include <algorithm>
#include <set>

#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelNeutralMonsters.h"
#include "simulation/rules/QelStateLogic_LevelRun.h"
#include "simulation/rules/QelBrainLogic_Level.h"
#include "simulation/rules/tests/QelMatchKit.h"
#include "simulation/rules/tests/QelStandInSkills.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace match_test {
namespace {

// Apart from the parser test, each test starts a match, writes a player's fields by hand and then
// either calls one rule directly or ticks the level until it reaches a wanted state. Results are
// read back from the player's dynamic data and from the events recorded by the host, which is why
// the records are cleared just before a step whose events are counted. The last two tests play
// whole matches several times through Restart and compare the round hashes of the runs, with one
// run as the control.
class RoundRulesTest : public MatchTest {};

// Turns whole hit points into the fixed-point form with 10000 raw units to one, so Life(80) is raw
// 800000. The widening to 64 bits comes before the multiplication.
QelFloat Life(int hp) { return QelFloat::FromScaledValue(static_cast<int64_t>(hp) * 10000); }

TEST_F(RoundRulesTest, IncomeIsInterestBaseGoldAndStreakBonusEachClamped) {
    Start({"a", "b"}, eGameMode::Pve);
    struct Case {
        int gold, streak, round, expected;
    };
    // Round 1 without a streak leaves only the interest: 9 gold earns 1 and 4 earns nothing, so it
    // is rounded and not cut. 97 stops at 99, the most a player can hold. The sign of the streak
    // does not matter, as 3 and -3 both give 2. Round 3 pays 2 as base gold, rounds 6 and 47 both
    // pay 5. The last row mixes all three parts and adds 9.
    const Case cases[] = {
        {4, 0, 1, 4},   {9, 0, 1, 10},  {50, 0, 1, 55},  {97, 0, 1, 99}, {0, 1, 1, 0},   {0, -1, 1, 0},
        {0, 3, 1, 2},   {0, -3, 1, 2},  {0, 5, 1, 4},    {0, -7, 1, 4},  {0, 0, 3, 2},   {0, 0, 6, 5},
        {0, 0, 47, 5},  {30, -4, 2, 39},
    };
    for (const Case& c : cases) {
        QelBrainData_Player& p = Player(1);
        // The same player serves every row, and PayIncome has changed its gold in the row before,
        // so gold and streak are both written anew.
        p.m_DynamicStruct.m_Gold = c.gold;
        p.m_DynamicStruct.m_WinStreak = c.streak;
        QelStateLogic_LevelIdle::PayIncome(p, c.round);
        EXPECT_EQ(p.m_DynamicStruct.m_Gold, c.expected) << c.gold << " " << c.streak << " " << c.round;
    }
}

TEST_F(RoundRulesTest, LossesKeepALifeLineAndFlipStreaks) {
    struct Case {
        eGameMode mode;
        int life, stake, streak;
        int lifeAfter, streakAfter;
        eQelAIState next;
    };
    // A stake of 90 would kill at 80 and at 70 alike; the life before the hit decides whether the
    // guard applies. Where the stake is smaller than the life, it is simply taken off: 300 - 5 =
    // 295. A winning streak or none turns into -1, a losing one grows, so -2 becomes -3.
    const Case cases[] = {
        {eGameMode::Pvp, 80, 90, 4, 3, -1, eQelAIState::Standby},   // at a quarter or more: 3 left
        {eGameMode::Pvp, 70, 90, -2, 0, -3, eQelAIState::RunEnd},   // below a quarter: eliminated
        {eGameMode::Pvp, 300, 5, 0, 295, -1, eQelAIState::Standby},
        {eGameMode::Pve, 200, 300, 1, 5, -1, eQelAIState::Standby},  // round(4.5) left
        {eGameMode::Pve, 100, 300, 1, 0, -1, eQelAIState::RunEnd},
    };
    for (const Case& c : cases) {
        m_LastLife.clear();
        Start({"a", "b"}, c.mode);
        QelBrainData_Player& p = Player(1);
        p.m_DynamicStruct.m_Life = Life(c.life);
        p.m_DynamicStruct.m_WinStreak = c.streak;
        // A loss pays nothing, yet the gold event is still raised, so the amount is compared as
        // well as the event.
        const int gold = p.m_DynamicStruct.m_Gold;
        m_Host->ClearRecords();
        QelStateLogic_LevelRun::SettleLoss(p, c.stake, Level(), *m_Context);
        EXPECT_EQ(p.m_DynamicStruct.m_Life, Life(c.lifeAfter)) << c.life << " " << c.stake;
        EXPECT_EQ(p.m_DynamicStruct.m_WinStreak, c.streakAfter);
        EXPECT_EQ(p.m_DynamicStruct.m_Loses, 1);
        EXPECT_EQ(p.m_StaticStruct.m_WaitingTaskStruct.m_TaskName, c.next);
        EXPECT_EQ(p.m_DynamicStruct.m_Gold, gold);
        // Gold change (unchanged), battle end with the loss, then the loss of hit points.
        const auto& events = m_Host->Events();
        // Fatal on a wrong count, because the lines below index the list.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].event, Event::PlayerGoldChange);
        EXPECT_EQ(events[1].event, Event::BattleEnd);
        // The battle end carries the life really lost and not the stake: from 80 down to 3 it is
        // 77, although the stake was 90.
        EXPECT_EQ(events[1].b, c.life - c.lifeAfter);
        EXPECT_EQ(events[2].event, Event::PlayerLoseHp);
    }

    // A win after losses starts a new streak and pays the round's win gold.
    QelBrainData_Player& p = Player(2);
    // Player 2 belongs to the match started for the last row and was not settled there, so its win
    // count can be checked against exactly 1.
    p.m_DynamicStruct.m_WinStreak = -3;
    const int gold = p.m_DynamicStruct.m_Gold;
    QelStateLogic_LevelRun::SettleWin(p, Level(), *m_Context);
    EXPECT_EQ(p.m_DynamicStruct.m_WinStreak, 1);
    EXPECT_EQ(p.m_DynamicStruct.m_Gold, gold + 1);
    EXPECT_EQ(p.m_DynamicStruct.m_Wins, 1);
}

TEST_F(RoundRulesTest, TrimmingSendsTheLastBoardUnitsToTheBenchOrSellsThem) {
    Start({"a", "b"}, eGameMode::Pve);
    QelBrainData_Player& p = Player(1);
    p.m_DynamicStruct.m_Exp = 0;  // room for one unit
    // Cards 1011, 1012 and 1013 are placed in this order. The item list runs parallel to the unit
    // list, so filling its entry 2 below gives item 1001 to card 1013.
    for (int16_t x = 0; x < 3; ++x) {
        QelBrainLogic_Player::CreateUnitFor(p, CardInfo(static_cast<int16_t>(1011 + x), 1), x, 0, eSide::Player, true, -1,
                                            false, -1);
    }
    (*p.m_DynamicStruct.m_BoardUnitItems).resize(3);
    (*p.m_DynamicStruct.m_BoardUnitItems)[2] = std::vector<int16_t>{1001};
    m_Host->ClearRecords();
    // Works from the back of the list until one unit is left: 1013 goes to bench slot 0, then 1012
    // to slot 1, and 1011 stays.
    QelStateLogic_LevelStandby::TrimBoard(p);
    ASSERT_EQ(p.m_DynamicStruct.m_BoardUnitInfoList->size(), 1u);
    // Both lists have to shrink together, or the items of one unit would end up under the index of
    // another.
    EXPECT_EQ(p.m_DynamicStruct.m_BoardUnitItems->size(), 1u);
    const auto& bench = *p.m_DynamicStruct.m_HomeSlots;
    EXPECT_EQ(bench[0].m_CardInfo, CardInfo(1013, 1));  // the last one leaves first
    EXPECT_EQ(bench[1].m_CardInfo, CardInfo(1012, 1));
    // The item moves to the bench slot with its card.
    EXPECT_EQ((*bench[0].m_Items)[0], (QelItemIdList{std::vector<int16_t>{1001}}));
    const auto retrieved = m_Host->Events(Event::CardRetrieve);
    ASSERT_EQ(retrieved.size(), 2u);
    EXPECT_EQ(retrieved[0].a, 0);
    EXPECT_EQ(retrieved[1].a, 1);

    // With a full bench the unit is sold and its items go to the bag.
    for (auto& slot : *p.m_DynamicStruct.m_HomeSlots) {
        // Only empty slots are filled, so the two cards trimmed above stay where they are and no
        // slot is free for the next unit.
        if (slot.m_StackCount == 0) slot.PushCard(CardInfo(1002, 1), QelItemIdList());
    }
    // This unit becomes entry 1 behind 1011 and is therefore the one to leave; the filler cards
    // have another id than 1014.
    QelBrainLogic_Player::CreateUnitFor(p, CardInfo(1014, 1), 4, 0, eSide::Player, true, -1, false, -1);
    (*p.m_DynamicStruct.m_BoardUnitItems).resize(2);
    (*p.m_DynamicStruct.m_BoardUnitItems)[1] = std::vector<int16_t>{1002};
    p.m_DynamicStruct.m_Gold = 10;
    QelStateLogic_LevelStandby::TrimBoard(p);
    EXPECT_EQ(p.m_DynamicStruct.m_BoardUnitInfoList->size(), 1u);
    EXPECT_EQ(p.m_DynamicStruct.m_BoardUnitItems->size(), 1u);
    EXPECT_EQ(p.m_DynamicStruct.m_Gold, 10 + 1);  // a quality-1 card sells for 1
    EXPECT_EQ(p.m_DynamicStruct.m_ItemBagList->count(1002), 1u);
}

TEST_F(RoundRulesTest, NeutralMonsterEntriesThatCannotBePlacedAreSkippedButCounted) {
    struct Case {
        const char* text;
        std::size_t placed;
        int count;
    };
    // Entries are separated by # and read as x,z|unit id. The fourth row shows the limits of the
    // tiles: 6,0 and 0,4 and -1,0 fall outside, 5,3 is the far corner that still fits. Two entries
    // on one tile yield a single unit. In the last row neither the ids 4242 and 99999 nor the
    // entry with a third field is placed, but the count is still 3.
    const Case cases[] = {
        {"2,3|10001#3,3|10001", 2, 2},
        {"2,3|10001#no bar#3,3|10001", 2, 3},
        {"x,3|10001#1,1|10001", 1, 2},
        {"6,0|10001#0,4|10001#-1,0|10001#5,3|10001", 1, 4},
        {"1,1|10001#1,1|10011", 1, 2},
        {"1,1|4242#1,1|10001|2#0,0|99999", 0, 3},
    };
    for (const Case& c : cases) {
        const QelNeutralMonsterList list = QelNeutralMonsterList::Parse(c.text);
        EXPECT_EQ(list.m_Entries.size(), c.placed) << c.text;
        EXPECT_EQ(list.m_Count, c.count) << c.text;
    }
    // The two coordinates differ, so a swap of x and z would show.
    const QelNeutralMonsterList list = QelNeutralMonsterList::Parse("5,3|10011");
    ASSERT_EQ(list.m_Entries.size(), 1u);
    EXPECT_EQ(list.m_Entries[0].m_X, 5);
    EXPECT_EQ(list.m_Entries[0].m_Z, 3);
    EXPECT_EQ(list.m_Entries[0].m_UnitId, 10011);
}

TEST_F(RoundRulesTest, ShamanHexesDrawTheirRivalsAndDragonsStartWithFullMana) {
    // The rule spawns skill brains, which need a logic; the waiting one has no effect on the
    // target and leaves the hexes in place to be inspected.
    QelAIBrainFactory::RegisterSkillLogic(eSkillId::ShamanHex, &rules_test::WaitingSkillLogic());
    Start({"a", "b"}, eGameMode::Pve);
    QelBrainData_Player& p = Player(1);
    for (int32_t key = 1; key <= 4; ++key) p.m_DynamicStruct.addSynergy(eUnitSpec::Shaman, key);  // tier 2: two hexes
    for (int32_t key = 1; key <= 3; ++key) p.m_DynamicStruct.addSynergy(eUnitSpec::Dragon, key);  // tier 1
    std::vector<QelBrainData_Unit*> rivals;
    for (int16_t x = 0; x < 3; ++x) {
        rivals.push_back(QelBrainLogic_Player::CreateUnitFor(p, CardInfo(10001, 1), x, 6, eSide::Enemy, false, -1, false, -1));
    }
    QelBrainData_Unit* dragon = QelBrainLogic_Player::CreateUnitFor(p, CardInfo(10091, 1), 0, 0, eSide::Player, true, -1, false, -1);
    QelBrainData_Unit* other = QelBrainLogic_Player::CreateUnitFor(p, CardInfo(1002, 1), 1, 0, eSide::Player, true, -1, false, -1);
    // A copy of the player's generator taken before the rule runs: the draws below predict the
    // targets without moving the generator that the rule will use.
    QelAIRandom expected = p.m_DynamicStruct.m_QelAIRandom;
    // The upper bound is not part of the draw, so this gives 0 or 1 and the third rival is never
    // the first target.
    const int first = expected.Int(0, 2);
    const int second = expected.Int(0, 1);  // a draw that can only give the first one left
    std::vector<QelBrainData_Unit*> left = rivals;
    const QelBrainData_Unit* firstTarget = left[static_cast<std::size_t>(first)];
    // The order of the remaining rivals is kept, so index 0 now means rival 1 if rival 0 was
    // drawn, and rival 0 otherwise.
    left.erase(left.begin() + first);
    const QelBrainData_Unit* secondTarget = left[static_cast<std::size_t>(second)];

    QelStateLogic_LevelRun::initInstantSynergy(&p, rivals, {dragon, other});
    std::vector<const QelBrainData*> targets;
    // No tick follows the call, so the new hexes are looked up in the frame's list of added
    // brains.
    const QelFrameData::IndexMap* added = m_Context->CurrentFrame().GetAddList(eQelAIType::Skill);
    for (const auto& [id, slot] : *added) {
        auto* hex = dynamic_cast<QelBrainData_Skill*>(m_Context->CurrentFrame().GetBrainByBrainId(id, eQelAIType::Skill));
        ASSERT_NE(hex, nullptr);
        EXPECT_EQ(hex->m_ConstData->m_SpawnStruct.m_IdInMyClass, static_cast<int32_t>(eSkillId::ShamanHex));
        targets.push_back(hex->m_DynamicStruct.m_TargetBrain.Get(m_Context.get()));
    }
    EXPECT_EQ(targets, (std::vector<const QelBrainData*>{firstTarget, secondTarget}));
    // Equal seeds show that the rule drew exactly as often as the prediction, including the second
    // draw whose result is fixed. Leaving that draw out would shift every later random number of
    // the player.
    EXPECT_EQ(p.m_DynamicStruct.m_QelAIRandom.seed(), expected.seed());
    EXPECT_EQ(dragon->Mp(), QelFloat(100.0f));
    EXPECT_EQ(other->Mp(), QelFloat());
}

TEST_F(RoundRulesTest, KillsInANeutralRoundEarnThreeDistinctDrops) {
    Start({"a", "b"}, eGameMode::Pve);
    ASSERT_TRUE(TickUntilLevelState(eQelAIState::Run));
    // Player 1 gets a kill, player 2 gets none but holds an old drop list, which must not survive
    // the settlement.
    Player(1).m_DynamicStruct.m_KilledNeutralNum = 1;
    Player(2).m_DynamicStruct.m_NeutralDropItems = std::vector<int16_t>{1001};
    m_Host->ClearRecords();
    ASSERT_TRUE(TickUntilLevelState(eQelAIState::Idle));
    const auto drops = m_Host->Events(Event::DropItems);
    // Only the player with a kill raises the event.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].brain->BrainId(), 1);
    EXPECT_EQ(drops[0].a, 1);
    const std::vector<int16_t> items = *Player(1).m_DynamicStruct.m_NeutralDropItems;
    EXPECT_EQ(items.size(), 3u);
    // A set drops duplicates, so a size of 3 proves that the items differ.
    EXPECT_EQ(std::set<int16_t>(items.begin(), items.end()).size(), 3u);
    // The list may be absent or present and empty; both mean no drops.
    EXPECT_TRUE(!Player(2).m_DynamicStruct.m_NeutralDropItems || Player(2).m_DynamicStruct.m_NeutralDropItems->empty());
    EXPECT_EQ(Player(2).m_DynamicStruct.m_KilledNeutralNum, 0);
}

TEST_F(RoundRulesTest, AStalemateTimesOutAsAWinForBothSides) {
    Start({"a", "b"}, eGameMode::Pve);
    for (int64_t id : {1, 2}) {
        // Each side gets one unit, so neither board is empty when the battle begins.
        QelBrainLogic_Player::CreateUnitFor(Player(id), CardInfo(1002, 1), 2, 1, eSide::Player, true, -1, false, -1);
    }
    // Round 3 is the first round against another player; its battle runs out after 40 s.
    for (int i = 0; i < 20000 && !(Level().m_DynamicStruct.m_Round == 3 && LevelState() == eQelAIState::Run); ++i) Tick();
    // The search loop above also ends after 20000 ticks, so reaching the battle has to be checked.
    ASSERT_EQ(LevelState(), eQelAIState::Run);
    const int runStart = m_Context->CurrentFrame().FrameCount();
    const int wins = Player(1).m_DynamicStruct.m_Wins;
    while (LevelState() == eQelAIState::Run) Tick();
    EXPECT_EQ(Player(1).m_DynamicStruct.m_Wins, wins + 1);
    EXPECT_EQ(Player(2).m_DynamicStruct.m_Wins, wins + 1);
    const int runLength = m_Context->CurrentFrame().FrameCount() - runStart;
    // At 20 ticks a second, 40 s are 800 frames. With the margins the battle has to last more than
    // 870 and at most 882 frames.
    EXPECT_GT(runLength, 40 * 20 + 70);
    EXPECT_LE(runLength, 40 * 20 + 10 + 70 + 2);
}

// An eliminated player's units are removed once all battles are over; what the living players
// see, the per-round hashes, and when the match ends stay exactly the same.
TEST_F(RoundRulesTest, EliminatedPlayersLeaveNoBrainsBehindAndTheHashesStayTheSame) {
    struct Outcome {
        std::vector<RoundHash> hashes;
        int endFrame;
        int unitsAfterElimination;
    };
    auto run = [this](bool clear) {
        // The switch is static and outlives Restart, so each run sets it before its match, and it
        // is put back to true after both runs.
        QelStateLogic_LevelRun::SetClearEliminatedBrains(clear);
        Restart({"a", "b", "c"}, eGameMode::Pve);
        QelBrainData_Player& doomed = Player(3);
        QelBrainLogic_Player::CreateUnitFor(doomed, CardInfo(1002, 1), 0, 0, eSide::Player, true, -1, false, -1);
        QelBrainLogic_Player::CreateUnitFor(doomed, CardInfo(1011, 1), 1, 0, eSide::Player, true, -1, false, -1);
        // Leaves room for both units, so trimming does not take one before they are counted.
        doomed.m_DynamicStruct.m_Exp = 2;
        // With a single point left, which is below a quarter, the first loss eliminates this
        // player.
        doomed.m_DynamicStruct.m_Life = Life(1);
        m_LastLife.clear();
        Outcome outcome{};
        // -1 stands for not measured yet; the count below is taken once, and 0 is a valid result.
        outcome.unitsAfterElimination = -1;
        for (int i = 0; i < 200000 && m_GameEnds == 0; ++i) {
            Tick();
            // A fatal check inside Tick only leaves Tick itself, so the loop has to stop on its
            // own.
            if (HasFatalFailure()) return outcome;
            // Counts in the battle of round 8, when the player is already out.
            if (outcome.unitsAfterElimination < 0 && Player(3).m_DynamicStruct.m_Life <= QelFloat() &&
                Level().m_DynamicStruct.m_Round == 8 && LevelState() == eQelAIState::Run) {
                int owned = 0;
                m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& brain) {
                    if (dynamic_cast<QelBrainData_Unit&>(brain).m_DynamicStruct.m_PlayerBrain.m_BrainId == 3) ++owned;
                    return QelFrameData::eBrainHandlerReturnValue::Continue;
                });
                outcome.unitsAfterElimination = owned;
            }
        }
        outcome.hashes = m_Hashes;
        outcome.endFrame = m_GameEndFrame;
        return outcome;
    };
    const Outcome kept = run(false);
    const Outcome cleared = run(true);
    QelStateLogic_LevelRun::SetClearEliminatedBrains(true);
    ASSERT_GT(kept.hashes.size(), 8u);
    EXPECT_EQ(cleared.hashes, kept.hashes);
    EXPECT_EQ(cleared.endFrame, kept.endFrame);
    // The control: both units are still there without the clearing, so the 0 of the other run
    // comes from the clearing and not from the battles.
    EXPECT_EQ(kept.unitsAfterElimination, 2);
    EXPECT_EQ(cleared.unitsAfterElimination, 0);
}

TEST_F(RoundRulesTest, AnInputDeliveredLateGivesTheSameHashesAsOnTime) {
    enum Delivery { None, OnTime, Late };
    auto run = [this](Delivery delivery) {
        const bool late = delivery == Late;
        Restart({"a", "b"}, eGameMode::Pvp);
        Tick(40);
        // Buy the first shop card and put it on the board, so that round 1 is fought.
        auto pick = std::make_shared<QelInput_PickUpCard>(*m_Context, 1, 0);
        // In all three runs the inputs are created at the same ticks, 40 and 50 after the restart,
        // and only the delivery differs.
        if (delivery == OnTime) QelAILibInterface::Input(*m_Context, pick);
        Tick(10);
        auto spawn = std::make_shared<QelInput_SpawnUnit>(*m_Context, 1, 0, 0, 2, 1, true);
        if (delivery == OnTime) QelAILibInterface::Input(*m_Context, spawn);
        Tick(40);
        // Delivered at tick 90, so the purchase is 50 ticks late and the placing 40. The purchase
        // goes first because the placing needs the card on the bench.
        if (late) {
            QelAILibInterface::Input(*m_Context, pick);
            QelAILibInterface::Input(*m_Context, spawn);
        }
        // Four minutes of play at 20 ticks a second, enough for at least three round hashes.
        Tick(20 * 60 * 4);
        return std::make_pair(m_Hashes, m_DigestsAtHash);
    };
    const auto onTime = run(OnTime);
    // Has to be checked before the next run, which restarts the match and replaces the players.
    ASSERT_EQ(Player(1).m_DynamicStruct.m_BoardUnitInfoList->size(), 1u);
    const auto late = run(Late);
    const auto without = run(None);
    ASSERT_GE(onTime.first.size(), 3u);
    EXPECT_EQ(late.first, onTime.first);
    EXPECT_EQ(late.second, onTime.second);
    // The unit changes what the round's hash covers.
    EXPECT_NE(without.first, onTime.first);
}

}  // namespace
}  // namespace match_test
