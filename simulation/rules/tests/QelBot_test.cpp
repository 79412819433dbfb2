// The built-in bot: step thresholds, purchase and deployment scores, the swap, the tile search
// with a full half, the decision window and its phase bound.
#include <gtest/gtest.h>

#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Bot.h"
#include "simulation/rules/tests/QelPlayerRulesKit.h"

namespace {

using namespace player_rules_test;
using Bot = QelStateLogic_PlayerIdle;

// Unit ids of the authored data: quality 1 and 2 warriors and hunters.
constexpr int16_t kWarriorQ1 = 1001;
constexpr int16_t kHunterQ1 = 1003;
constexpr int16_t kWarriorQ2 = 1017;
constexpr int16_t kHunterQ2 = 1019;
constexpr int16_t kHunterQ2b = 1020;

class BotTest : public PlayerRulesTest {
protected:
    void SetUp() override {
        QelRegisterBotStates();
        PlayerRulesTest::SetUp();
    }

    QelBrainData_Player& AddBot() {
        QelBrainData_Player& p = AddPlayer(11);
        // The name, a dash followed by the brain id (such as "-7"), is what sets this player apart
        // from one made by AddPlayer alone.
        std::string name(1, '-');
        name += std::to_string(p.BrainId());
        p.m_ConstData->m_SpawnStruct.m_Name = name;
        return p;
    }
    static void SetShop(QelBrainData_Player& p, std::vector<int16_t> ids) {
        // Short lists are padded to the five shop slots with -1, which stands for an empty slot;
        // its second card value becomes -1 as well.
        ids.resize(5, -1);
        for (std::size_t i = 0; i < 5; ++i) (*p.m_DynamicStruct.m_CardDealt)[i] = CardInfo(ids[i], ids[i] > 0 ? 1 : -1);
    }
    static int BenchCount(const QelBrainData_Player& p, int16_t id) {
        int n = 0;
        // Adds up stack counts rather than slots, so two equal cards stacked in one slot count as
        // 2.
        for (const auto& slot : *p.m_DynamicStruct.m_HomeSlots) n += slot.m_CardInfo.m_Id == id ? slot.m_StackCount : 0;
        return n;
    }
    static std::vector<int16_t> BoardIds(const QelBrainData_Player& p) {
        std::vector<int16_t> ids;
        for (const auto& u : *p.m_DynamicStruct.m_BoardUnitInfoList) ids.push_back(u.m_CardInfo.m_Id);
        return ids;
    }
};

TEST_F(BotTest, StepThresholdsForExperienceAndSecondPurchase) {
    struct Case {
        int step;
        int gold;
        bool acts;
    };
    // Each pair sits on both sides of a threshold: 4 and 5 gold for the experience step, 25 and 26
    // for the second purchase. Every case gets a fresh bot, so no gold or cards carry over.
    for (const Case c : {Case{0, 4, false}, Case{0, 5, true}, Case{2, 25, false}, Case{2, 26, true}}) {
        QelBrainData_Player& p = AddBot();
        SetShop(p, {kWarriorQ1});
        p.m_DynamicStruct.SetGold(c.gold);
        p.m_DynamicStruct.m_IdleDecisonStep = static_cast<uint8_t>(c.step);
        const int exp = p.m_DynamicStruct.m_Exp;
        Bot::BotDecision(p);
        // The step count moves on even when the bot could not afford to act.
        EXPECT_EQ(p.m_DynamicStruct.m_IdleDecisonStep, c.step + 1);
        // The purchase is looked for on board and bench together, so the check holds wherever the
        // bought card ends up.
        const bool acted = c.step == 0 ? p.m_DynamicStruct.m_Exp > exp : BoardIds(p).size() + BenchCount(p, kWarriorQ1) == 1;
        EXPECT_EQ(acted, c.acts) << "step " << c.step << " gold " << c.gold;
        ExpectConsistent(p);
    }
}

TEST_F(BotTest, PurchaseScoresPreferLowerSlotAndPairs) {
    QelBrainData_Player& p = AddBot();
    p.m_DynamicStruct.SetGold(10);
    // The quality 1 card has the lowest slot and still loses, which shows that the slot only
    // decides between equal scores.
    SetShop(p, {kHunterQ1, kHunterQ2, kHunterQ2b});
    Bot::BuyCard(p);  // two of quality 2: the lower slot
    EXPECT_EQ(BenchCount(p, kHunterQ2), 1);
    EXPECT_EQ(BenchCount(p, kHunterQ2b), 0);

    QelBrainData_Player& q = AddBot();
    q.m_DynamicStruct.SetGold(10);
    PutOnBench(q, 0, CardInfo(kHunterQ1, 1), 1);
    // The quality 2 card has both the better quality and the lower slot here, so only the pair
    // bonus can explain the result.
    SetShop(q, {kHunterQ2, kHunterQ1});
    Bot::BuyCard(q);  // a pair (+10) outranks one quality more
    EXPECT_EQ(BenchCount(q, kHunterQ1), 2);
    EXPECT_EQ(BenchCount(q, kHunterQ2), 0);

    QelBrainData_Player& poor = AddBot();
    poor.m_DynamicStruct.SetGold(1);
    SetShop(poor, {kHunterQ2});
    Bot::BuyCard(poor);  // too dear: nothing
    EXPECT_EQ(BenchCount(poor, kHunterQ2), 0);
}

TEST_F(BotTest, FillsFreePlacesBestFirstThenSwapsTheWeakest) {
    QelBrainData_Player& p = AddBot();
    p.m_DynamicStruct.m_Exp = 1;  // two places
    PutOnBench(p, 0, CardInfo(kWarriorQ1, 1), 1);
    PutOnBench(p, 1, CardInfo(kHunterQ2, 1), 1);
    Bot::DeployUnit(p);
    // The warrior lies in the lower bench slot, yet the hunter is placed first: the order follows
    // the score, not the bench.
    ASSERT_EQ(BoardIds(p), (std::vector<int16_t>{kHunterQ2, kWarriorQ1}));
    EXPECT_EQ((*p.m_DynamicStruct.m_BoardUnitInfoList)[0].m_GridZ, 0);  // hunters from the back row
    EXPECT_EQ((*p.m_DynamicStruct.m_BoardUnitInfoList)[1].m_GridZ, 3);  // warriors from the front row
    ExpectConsistent(p);

    QelBrainData_Player& s = AddBot();  // one place, held by a weaker unit
    PlaceUnit(s, CardInfo(kWarriorQ1, 1), 2, 3);
    Tick(2);
    PutOnBench(s, 0, CardInfo(kWarriorQ2, 1), 1);
    Bot::DeployUnit(s);
    EXPECT_EQ(BoardIds(s), (std::vector<int16_t>{kWarriorQ2}));
    // The replaced unit must return to the bench; a swap that lost it would still pass the board
    // check above.
    EXPECT_EQ(BenchCount(s, kWarriorQ1), 1);
    EXPECT_EQ(BenchCount(s, kWarriorQ2), 0);
    ExpectConsistent(s);
}

TEST_F(BotTest, FullHalfEndsTheFillWithoutDeploying) {
    QelBrainData_Player& p = AddBot();
    p.m_DynamicStruct.m_Exp = 4;
    PutOnBench(p, 0, CardInfo(kWarriorQ1, 1), 1);
    for (int z = 0; z < 4; ++z) {
        // Marks all 6 x 4 = 24 tiles of the half as occupied without placing units, so the board
        // list stays empty while the map is full.
        for (int x = 0; x < 6; ++x) p.m_DynamicStruct.m_Map->SetMapPoint(x, z, 99);
    }
    // Both start at 0, a valid coordinate, so the -1 values below can only have been written by
    // the failed search.
    int16_t x = 0;
    int16_t z = 0;
    EXPECT_FALSE(Bot::FindEmptyGridForWarrior(p, x, z));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(z, -1);
    EXPECT_NO_THROW(Bot::DeployUnit(p));
    EXPECT_TRUE(BoardIds(p).empty());
    // A deployment that finds no tile must leave the card where it was, not take it off the bench
    // first.
    EXPECT_EQ(BenchCount(p, kWarriorQ1), 1);
}

TEST_F(BotTest, WindowStaysInsideThePreparationAndAlwaysDraws) {
    QelBrainData_Player& p = AddPlayer(5);  // a human draws too
    auto& level = Level().m_DynamicStruct;
    level.m_Round = 0;
    level.m_IdleTime = 0;
    EXPECT_EQ(Bot::DecisionWindow(p).i(), 50000);
    level.m_IdleTime = 5;  // too short a preparation for w = IdleTime - 9: one second wide, no assertion
    // 5 - 9 would be negative. The result is one scaled unit above the lower bound of 10000 used
    // for the draw, so the range never becomes empty.
    EXPECT_EQ(Bot::DecisionWindow(p).i(), 10001);
    level.m_IdleTime = 40;  // the next preparation bounds the window
    level.m_Round = 2;
    const QelFloat w = Bot::DecisionWindow(p);
    EXPECT_EQ(w.i(), 28 * 10000);  // 40 - 9 = 31, bounded by the next 30 s preparation less 2 s

    // The generator is copied before EnterState and advanced by one draw over the same range.
    // Equal generators afterwards show that the state made that draw for a human player as well.
    QelAIRandom expected = p.m_DynamicStruct.m_QelAIRandom;
    expected.Float(QelFloat::FromScaledValue(10000), w);
    QelSingleton<QelStateLogic_PlayerIdle>::Instance().EnterState(p);
    EXPECT_EQ(p.m_DynamicStruct.m_QelAIRandom, expected);
    EXPECT_EQ(p.m_DynamicStruct.m_IdleDecisonStep, 0);
}

TEST_F(BotTest, NoStepOutsideThePreparation) {
    QelBrainData_Player& p = AddBot();
    auto& d = p.m_DynamicStruct;
    for (eQelAIState state : {eQelAIState::Standby, eQelAIState::Idle}) {
        SetLevelState(state);
        d.m_IdleDecisionTime = QelFloat::FromScaledValue(10000);
        d.m_IdleDecisonStep = 3;  // no action, only the count
        // Together with the decision time of 1 s this makes a step due in both cases, so only the
        // level state can account for the different counts.
        p.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount = 40;
        QelSingleton<QelStateLogic_PlayerIdle>::Instance().UpdateState(p);
        EXPECT_EQ(d.m_IdleDecisonStep, state == eQelAIState::Idle ? 4 : 3) << static_cast<int>(state);
    }
}

}  // namespace
