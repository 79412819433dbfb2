// The facade's tick and queries, and determinism as a property: a scripted match gives the same
// per-frame hashes when run twice and when late deliveries interrupt it with rollbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelStateStepInterface.h"
#include "simulation/state/tests/QelBrainTestKit.h"

namespace {

using namespace brain_test;

// A command whose rule mixes its frame into its player's counter.
class MixInput : public QelInput {
public:
    // A frame lasts 500 scaled units, so key 4 gives time 2000 and the input is filed under frame
    // 4.
    MixInput(int64_t player, eQelInput type, int32_t frameKey) : m_Type(type) {
        m_BrainId = player;
        m_Time = QelFloat::FromScaledValue(500LL * frameKey);
    }
    eQelInput GetQelInputType() const override { return m_Type; }
    // The result depends on order as well as on content. From counter 0 at frame count 10, types 1
    // then 2 give 11 and then 11 * 17 + 12 = 199, while 2 then 1 give 12 and then 215. An input
    // replayed in the wrong order or frame therefore shows in the hash.
    void Process(QelContext& context) override {
        // The cast relies on the test brains that the fixture installs. An input for an absent
        // player does nothing.
        if (auto* player = static_cast<TestBrain*>(QelAILibInterface::GetBrainData(context, m_BrainId, eQelAIType::Player))) {
            // The sum is done in unsigned arithmetic because the counter soon overflows, and
            // signed overflow would be undefined.
            const uint32_t mixed = static_cast<uint32_t>(player->m_DynamicStruct.m_Counter) * 17u +
                                   static_cast<uint32_t>(context.CurrentFrame().FrameCount()) +
                                   static_cast<uint32_t>(m_Type);
            player->m_DynamicStruct.m_Counter = static_cast<int32_t>(mixed);
        }
    }

private:
    eQelInput m_Type;
};

// Delivery before the key's frame is the ordinary case; delivery after that frame has been
// simulated forces the facade to go back and replay.
struct Planned {
    int32_t key;       // frame in which the input applies
    int32_t deliver;   // frame count at which it is handed to the facade
    int64_t player;
    eQelInput type;
};

// A fixed pseudo-random schedule; late adds up to 40 frames of delay to every third input.
std::vector<Planned> Schedule(bool late) {
    std::vector<Planned> plan;
    // The fixed seed makes each call build the same plan.
    uint32_t x = 12345;
    // The generator wraps modulo 2^32. The lambda returns 15 of the upper bits, since the low bits
    // of such a generator repeat quickly.
    auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
    // Keys rise by 1 to 7, so no two inputs share a frame. The last possible key is 399, delivered
    // at 396 + 40 = 436 at the latest, which leaves time to replay within the 450 frames played.
    for (int32_t key = 10; key < 400; key += 1 + static_cast<int32_t>(next() % 7)) {
        // A braced list is evaluated from left to right, so the player is drawn before the type on
        // any compiler.
        Planned p{key, key - 3, 1 + static_cast<int64_t>(next() % 3), static_cast<eQelInput>(1 + next() % 12)};
        // Either branch takes exactly one draw. The late plan thus keeps the same keys, players
        // and types as the punctual one and differs only in delivery, which is what makes their
        // hashes comparable.
        if (late && plan.size() % 3 == 1) p.deliver += 1 + static_cast<int32_t>(next() % 40);
        else next();
        plan.push_back(p);
    }
    return plan;
}

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedIdle::s_Scripted = true; }
    // Both settings are static and would otherwise carry over into later tests.
    void TearDown() override {
        ScriptedIdle::s_Scripted = false;
        QelDebug::LogErrorHandler(nullptr);
    }

    struct Run {
        std::map<int32_t, int32_t> hashes;  // frame -> the frame's hash, as last reported
        std::string finalDump;
        int32_t finalGetHash = 0;
        // Counts frames whose hash was reported again, not rollbacks as such: replaying five
        // frames adds five.
        int rollbacks = 0;
    };

    // Each call builds its own context and its own input objects, so two runs share no simulation
    // state and equal results are not an accident of reuse.
    Run Play(const std::vector<Planned>& plan, int32_t frames) {
        Run run;
        auto context = QelAILibInterface::CreateContext();
        context->m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
            [&run](QelBrainData*, QelDelegateCenter::Event e, std::any, int64_t a, int64_t b, int64_t) {
                if (e != QelDelegateCenter::Event::Hash) return;
                // This check has to come before the store below, which makes the frame known. The
                // store then overwrites the old hash, so the map ends with the corrected values.
                if (run.hashes.count(static_cast<int32_t>(a)) != 0) ++run.rollbacks;
                run.hashes[static_cast<int32_t>(a)] = static_cast<int32_t>(b);
            });
        Spawn(*context, eQelAIType::Level, 255);
        // Ids 1 to 3 are the players the schedule addresses.
        for (int64_t id = 1; id <= 3; ++id) Spawn(*context, eQelAIType::Player, id);
        for (int64_t id = 11; id <= 14; ++id) Spawn(*context, eQelAIType::Unit, id);
        while (QelAILibInterface::CurrentFrameCount(*context) < frames) {
            const int32_t now = QelAILibInterface::CurrentFrameCount(*context);
            for (const Planned& p : plan) {
                // Inputs are matched by exact frame count, so one would be missed if the count
                // ever skipped a value; the expectation after the tick guards against that.
                if (p.deliver == now) QelAILibInterface::Input(*context, std::make_shared<MixInput>(p.player, p.type, p.key));
            }
            QelAILibInterface::UpdateAI(*context);
            // A tick that has to roll back must still catch up and end one frame further on.
            EXPECT_EQ(QelAILibInterface::CurrentFrameCount(*context), now + 1);
        }
        run.finalDump = DumpFrame(context->CurrentFrame(), false);
        run.finalGetHash = QelAILibInterface::GetHash(*context);
        return run;
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so the test
    // brains cover the whole test.
    TestBrainsInstalled installed;
};

TEST_F(FacadeTest, SameInputsGiveSameHashesAcrossRunsAndRollbacks) {
    const Run first = Play(Schedule(false), 450);
    const Run second = Play(Schedule(false), 450);
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(first.finalDump, second.finalDump);
    // Without this, a rollback in the punctual run could hide behind equal hashes and the baseline
    // would prove less.
    EXPECT_EQ(first.rollbacks, 0);

    const Run late = Play(Schedule(true), 450);
    // Shows that the late plan really took the replay path; otherwise the equalities below would
    // say nothing about rollbacks.
    EXPECT_GT(late.rollbacks, 0);
    EXPECT_EQ(late.hashes, first.hashes);
    EXPECT_EQ(late.finalDump, first.finalDump);
    EXPECT_EQ(late.finalGetHash, first.finalGetHash);

    // The inputs matter: dropping one changes the hashes from its frame on.
    std::vector<Planned> fewer = Schedule(false);
    // The key is read before the erase, because afterwards index 5 holds the next input.
    const int32_t dropped = fewer[5].key;
    fewer.erase(fewer.begin() + 5);
    const Run other = Play(fewer, 450);
    // The frame just before the dropped input must still agree, so the difference below stems from
    // that input and not from some earlier drift.
    EXPECT_EQ(other.hashes.at(dropped - 1), first.hashes.at(dropped - 1));
    EXPECT_NE(other.finalDump, first.finalDump);
}

TEST_F(FacadeTest, TickAdvancesOneFrameAndInputsWaitForIt) {
    ScriptedIdle::s_Scripted = false;
    auto context = QelAILibInterface::CreateContext();
    QelAILibInterface::UpdateAI(*context);
    EXPECT_EQ(QelAILibInterface::CurrentFrameCount(*context), 1);
    EXPECT_EQ(QelAILibInterface::CurrentFrameTime(*context).i(), 500);
    // Handed over at frame 1 for frame 4. It is held back until the next tick files it, and as
    // that tick only reaches frame 2, it is still in the list afterwards.
    QelAILibInterface::Input(*context, std::make_shared<MixInput>(1, eQelInput::QelInput_BuyExp, 4));
    EXPECT_TRUE(context->m_QelInputManager.m_InputList.empty());
    QelAILibInterface::UpdateAI(*context);
    EXPECT_EQ(context->m_QelInputManager.m_InputList.count(4), 1u);
    EXPECT_EQ(QelAILibInterface::GetHashString(*context), "");

    // Queries: settled brains in ascending id only; an absent list is left alone.
    Spawn(*context, eQelAIType::Unit, 9);
    // Spawned in descending id, so the ascending order checked below cannot come from insertion
    // order.
    Spawn(*context, eQelAIType::Unit, 3);
    // The stray entry shows that the query empties the caller's list first, even when no unit has
    // settled yet.
    std::vector<QelBrainData*> units{nullptr};
    QelAILibInterface::GetBrains(*context, eQelAIType::Unit, &units);
    EXPECT_TRUE(units.empty());
    QelAILibInterface::GetBrains(*context, eQelAIType::Unit, nullptr);
    // This tick settles the two units; until then the queries do not report them.
    QelAILibInterface::UpdateAI(*context);
    QelAILibInterface::GetBrains(*context, eQelAIType::Unit, &units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]->BrainId(), 3);
    EXPECT_EQ(QelAILibInterface::GetBrainData(*context, 9, eQelAIType::Unit), units[1]);
    // The id exists but the kind does not match, so the lookup gives null and not the unit.
    EXPECT_EQ(QelAILibInterface::GetBrainData(*context, 9, eQelAIType::Count_Update), nullptr);
    EXPECT_EQ(QelAILibInterface::GetBrainListSize(*context, eQelAIType::Unit), 2);
    EXPECT_EQ(QelAILibInterface::GetCurStateScaledTime(nullptr).i(), 0);
}

TEST_F(FacadeTest, ScaledStateTimeCountsAZeroScaleAsOne) {
    ScriptedIdle::s_Scripted = false;
    // Step lists are cached across contexts. Without clearing, an earlier test's list could be
    // used in place of this one, and the clear at the end keeps this one from leaking.
    QelAIStateStepFactory::ClearCacheForTests();
    QelDelegateCenter::m_QelAIStateStepLoadHandler = [](const std::string&) {
        return std::string("2;c:2:0,t:1:0.25;c:2:0,t:1:0.5");
    };
    auto context = QelAILibInterface::CreateContext();
    QelBrainData* unit = Spawn(*context, eQelAIType::Unit, 1, "scaled");
    QelAILibInterface::UpdateAI(*context);  // Init
    QelAILibInterface::UpdateAI(*context);  // Idle
    // The two step times add up to 0.25 + 0.5 = 0.75, which is 7500 in scaled units. A scale of 2
    // then doubles it to 15000.
    EXPECT_EQ(QelAILibInterface::GetCurStateScaledTime(unit).i(), 7500);
    unit->m_StaticStruct.m_StateStruct.m_AIStepTimeScale = QelFloat(2.0f);
    EXPECT_EQ(QelAILibInterface::GetCurStateScaledTime(unit).i(), 15000);
    // The host reads the same list by slot and id; a wrong id or a brain in no state gives none.
    const int32_t slot = unit->m_ConstData->m_InputStruct.m_ArrayIndex;
    const QelAIStateStepList* steps = QelStateStepInterface::GetStateStepData(*context, slot, 1, eQelAIType::Unit);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->Count(), 2);
    // Swallows error messages from the lookups below, which are meant to fail. TearDown removes
    // the handler.
    QelDebug::LogErrorHandler([](const std::string&) {});
    EXPECT_EQ(QelStateStepInterface::GetStateStepData(*context, slot, 2, eQelAIType::Unit), nullptr);
    unit->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::None;
    EXPECT_EQ(QelStateStepInterface::GetStateStepData(*context, slot, 1, eQelAIType::Unit), nullptr);
    QelDelegateCenter::m_QelAIStateStepLoadHandler = nullptr;
    QelAIStateStepFactory::ClearCacheForTests();
}

TEST_F(FacadeTest, RankingByLifeThenRoundsThenHigherId) {
    auto context = QelAILibInterface::CreateContext();
    struct Seat {
        int64_t id;
        float life;
        int16_t wins, loses;
    };
    // 3.7 and 3.2 tie on life; then rounds played; then the higher id.
    const Seat seats[] = {{1, 3.2f, 2, 2}, {2, 3.7f, 1, 2}, {3, 0.0f, 3, 3}, {4, 3.9f, 2, 2}, {5, -2.0f, 1, 1}};
    for (const Seat& seat : seats) {
        // The players are built by hand so that the frame holds real player records with chosen
        // life and round counts.
        auto player = std::make_unique<QelBrainData_Player>();
        auto constData = std::make_shared<QelBrainConstData>();
        constData->m_Context = context.get();
        constData->m_SpawnStruct.m_BrainId = seat.id;
        constData->m_SpawnStruct.m_TypeAI = eQelAIType::Player;
        player->SetConstData(constData);
        player->m_DynamicStruct.m_Life = QelFloat(seat.life);
        player->m_DynamicStruct.m_Wins = seat.wins;
        player->m_DynamicStruct.m_Loses = seat.loses;
        // The slot is known only once the frame has taken the player. The local pointer is empty
        // by then, so the slot is written through the const data, which is still held here.
        constData->m_InputStruct.m_ArrayIndex = context->CurrentFrame().AddBrain(std::move(player));
    }
    // Settles the players; the ranking and lookups below read settled brains.
    context->CurrentFrame().UpdateFrame(*context);
    std::vector<int64_t> order;
    for (const QelBrainData_Player* p : QelAILibInterface::GetCurRankList(*context)) order.push_back(p->BrainId());
    // Seats 1, 2 and 4 tie on life. Seats 4 and 1 have played 4 rounds against 3 for seat 2, and 4
    // goes before 1 by its higher id. Seats 3 and 5, with no life left, come last.
    EXPECT_EQ(order, (std::vector<int64_t>{4, 1, 2, 3, 5}));
    // A player still alive has no final rank yet. The same -1 answers for an unknown id such as
    // 99, so a caller cannot tell the two apart by it.
    EXPECT_EQ(QelAILibInterface::GetPlayerFinalRank(*context, 1), -1);
    EXPECT_EQ(QelAILibInterface::GetPlayerFinalRank(*context, 3), 4);
    EXPECT_EQ(QelAILibInterface::GetPlayerFinalRank(*context, 5), 5);
    EXPECT_EQ(QelAILibInterface::GetPlayerFinalRank(*context, 99), -1);

    auto& first = *static_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*context, 1, eQelAIType::Player));
    first.m_DynamicStruct.m_BoardUnitInfoList.emplace();
    EXPECT_FALSE(QelAILibInterface::IsSlotOccupied(first, 2, 1));
    first.m_DynamicStruct.m_BoardUnitInfoList->emplace_back(QelBrainInfo{}, CardInfo{}, int16_t{2}, int16_t{1});
    EXPECT_TRUE(QelAILibInterface::IsSlotOccupied(first, 2, 1));
    // The slot (2, 1) is taken; asking for (1, 2) shows that the coordinates are not swapped.
    EXPECT_FALSE(QelAILibInterface::IsSlotOccupied(first, 1, 2));
}

}  // namespace
