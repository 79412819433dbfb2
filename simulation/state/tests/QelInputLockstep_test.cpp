// Inputs in a running match: time stamps, the order in which a frame applies its inputs, and the
// late input that rolls the match back and re-runs it to the same state as on-time delivery.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/tests/QelBrainTestKit.h"
#include "simulation/state/tests/QelInputTestLog.h"

namespace {

using brain_test::TestBrain;

// A command whose rule folds the frame it runs in into its player's counter, and notes the run.
class FoldInput : public QelInput {
public:
    // One entry per call of Process, so a frame that is run again after a rollback adds its inputs
    // a second time.
    struct Applied {
        int32_t m_Frame;
        int64_t m_Player;
        eQelInput m_Type;
    };
    // Shared by all inputs of the type and not tied to a context, so it has to be cleared before
    // each run that counts entries.
    static inline std::vector<Applied> s_Applied;

    // The base class stamps the time from the context, so the frame current at construction
    // decides when the input is due, not the frame at which it is delivered.
    FoldInput(QelContext& context, int64_t player, eQelInput type) : QelInput(context, player), m_Type(type) {}
    eQelInput GetQelInputType() const override { return m_Type; }
    // Multiplying by 31 before adding makes the result depend on order: terms a then b turn a
    // counter of 0 into 31a + b, the reverse into 31b + a. The term contains the frame number as
    // well, so an input applied in the wrong frame or order leaves a lasting trace in the player's
    // state. A missing player is still noted in the log but changes no counter.
    void Process(QelContext& context) override {
        const int32_t frame = context.CurrentFrame().FrameCount();
        s_Applied.push_back({frame, m_BrainId, m_Type});
        if (auto* player = static_cast<TestBrain*>(
                QelAILibInterface::GetBrainData(context, m_BrainId, eQelAIType::Player)))
            player->m_DynamicStruct.m_Counter = player->m_DynamicStruct.m_Counter * 31 + frame + 7 * static_cast<int>(m_Type);
    }

private:
    eQelInput m_Type;
};

class QelInputLockstep : public ::testing::Test {
protected:
    void SetUp() override {
        brain_test::InstallTestBrains();
        brain_test::ScriptedIdle::s_Scripted = true;
        FoldInput::s_Applied.clear();
    }
    void TearDown() override { brain_test::ScriptedIdle::s_Scripted = false; }

    // Builds the same three players and four units each time, so two matches differ only in the
    // inputs they receive.
    static std::unique_ptr<QelContext> Match() {
        auto context = QelAILibInterface::CreateContext();
        for (int64_t id = 1; id <= 3; ++id) brain_test::Spawn(*context, eQelAIType::Player, id);
        for (int64_t id = 1; id <= 4; ++id) brain_test::Spawn(*context, eQelAIType::Unit, id);
        return context;
    }

    static void RunTo(QelContext& context, int32_t frame) {
        while (QelAILibInterface::CurrentFrameCount(context) < frame) QelAILibInterface::UpdateAI(context);
    }
};

TEST_F(QelInputLockstep, NewInputsAreStampedWithTheInputDelay) {
    auto context = QelAILibInterface::CreateContext();
    const QelInput_StartGame start(*context, {"alice", ""}, eGameMode::Pve);
    EXPECT_EQ(start.m_Time.i(), 1600);
    EXPECT_EQ(start.m_BrainId, 0);
    EXPECT_EQ(start.m_Uids, (std::vector<std::string>{"alice", "IsNullOrEmpty"}));
    // A frame lasts 500 scaled units, so 1600 / 500 = 3.2 gives frame 3.
    EXPECT_EQ(QelInputFrameKey(start.m_Time), 3);

    RunTo(*context, 40);
    auto card = std::make_shared<QelInput_PickUpCard>(*context, 3, 2);
    QelByteWriteStream stream;
    card->WriteToStream(stream);
    // At frame 40 the stamp is 40 * 500 + 1600 = 21600, or 0x5460, which gives the bytes 96, 84,
    // 0, 0.
    EXPECT_EQ(stream.Result(), (std::vector<uint8_t>{3, 3, 96, 84, 0, 0, 2, 0}));

    std::vector<std::string> console;
    QelDebug::ConsoleHandler([&](const std::string& line) { console.push_back(line); });
    const QelInput_EquipUnitItem equip(*context, 3, -1, 50331650, 207);
    // The handler refers to the local vector, so it is removed as soon as the constructor has
    // printed its line.
    QelDebug::ConsoleHandler(nullptr);
    EXPECT_EQ(console, std::vector<std::string>{"QelInput_EquipUnitItem: 3, -1, 50331650, 207"});

    QelAILibInterface::Input(*context, card);
    QelAILibInterface::UpdateAI(*context);
    // The card appears twice: under 43, its due frame (21600 / 500 = 43.2), and under 40, the
    // frame at which it was handed in.
    EXPECT_EQ(QelAILibInterface::GetReplayStr(*context),
              "43\n\t\t3,3,96,84,0,0,2,0,\n====\n====\n====\n##40\t\t3,3,96,84,0,0,2,0,\n====\n====\n====\n");
}

TEST_F(QelInputLockstep, AFrameAppliesItsInputsByPlayerThenType) {
    auto context = Match();
    RunTo(*context, 10);
    // The four inputs are made in the same frame and carry the same time, and they are handed in
    // out of order. Player 1's cheat arrives before the card pick-up yet is expected after it, so
    // arrival order cannot explain the result.
    for (auto [player, type] : {std::pair{3, eQelInput::QelInput_BuyExp}, {1, eQelInput::QelInput_Cheat},
                                {2, eQelInput::QelInput_PickUpCard}, {1, eQelInput::QelInput_PickUpCard}})
        QelAILibInterface::Input(*context, std::make_shared<FoldInput>(*context, player, type));
    RunTo(*context, 20);
    ASSERT_EQ(FoldInput::s_Applied.size(), 4u);
    const std::vector<std::pair<int64_t, eQelInput>> expected = {
        {1, eQelInput::QelInput_PickUpCard}, {1, eQelInput::QelInput_Cheat},
        {2, eQelInput::QelInput_PickUpCard}, {3, eQelInput::QelInput_BuyExp}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(FoldInput::s_Applied[i].m_Frame, 13);  // created at frame 10, due 0.16 s later
        EXPECT_EQ(FoldInput::s_Applied[i].m_Player, expected[i].first);
        EXPECT_EQ(FoldInput::s_Applied[i].m_Type, expected[i].second);
    }
}

// The property the lockstep rests on: delivering inputs late (as the room may) gives, once they
// are in, exactly the frames that on-time delivery gives.
TEST_F(QelInputLockstep, LateDeliveryRollsBackToTheSameFramesAsOnTimeDelivery) {
    struct Planned {
        int32_t m_Created;  // frame at which the input is made (due three frames later)
        int32_t m_Delay;    // frames it travels before the late client gets it
        int64_t m_Player;
        eQelInput m_Type;
    };
    // The delays cover both sides of the due frame. Delay 2 from frame 70 arrives at 72, before
    // the due frame 73, and delay 3 arrives exactly at 73. The cheat made at 31 is due at 34 but
    // arrives at 71, so the match must go back to the snapshot of frame 30. The last input is due
    // at 121 and arrives at 143, which needs the snapshot of 120.
    const std::vector<Planned> plan = {
        {5, 0, 1, eQelInput::QelInput_PickUpCard},  {5, 9, 2, eQelInput::QelInput_BuyExp},
        {31, 40, 3, eQelInput::QelInput_Cheat},     {70, 2, 1, eQelInput::QelInput_BuyExp},
        {70, 3, 2, eQelInput::QelInput_RefreshCards}, {118, 25, 3, eQelInput::QelInput_PickUpCard},
    };
    constexpr int32_t kEnd = 200;

    // Plays one whole match and records its dump and hash after every call. Inputs are created at
    // the same frame in both modes, so their stamps agree and only the delivery differs.
    auto run = [&](bool late) {
        auto context = Match();
        std::map<int32_t, std::string> frames;
        std::map<int32_t, int32_t> hashes;
        std::multimap<int32_t, std::shared_ptr<QelInput>> mail;  // delivery frame -> input
        while (QelAILibInterface::CurrentFrameCount(*context) < kEnd) {
            const int32_t now = QelAILibInterface::CurrentFrameCount(*context);
            for (const Planned& p : plan) {
                if (p.m_Created != now) continue;
                auto input = std::make_shared<FoldInput>(*context, p.m_Player, p.m_Type);
                // Posting comes before the lookup below, so an input without delay is delivered in
                // the same pass. A multimap is needed because two inputs can share a delivery
                // frame.
                mail.emplace(late ? now + p.m_Delay : now, input);
            }
            const auto [from, to] = mail.equal_range(now);
            for (auto it = from; it != to; ++it) QelAILibInterface::Input(*context, it->second);
            QelAILibInterface::UpdateAI(*context);
            // A rollback and its re-run must finish within one call. Otherwise the loop would meet
            // a creation frame twice and post its inputs again.
            EXPECT_EQ(QelAILibInterface::CurrentFrameCount(*context), now + 1) << "one frame per call";
            // The two runs have separate contexts and therefore different const-data addresses, so
            // these are left out of the dump.
            frames[now + 1] = brain_test::DumpFrame(context->CurrentFrame(), false);
            hashes[now + 1] = QelAILibInterface::GetHash(*context);
        }
        return std::pair{frames, hashes};
    };

    const auto [onTimeFrames, onTimeHashes] = run(false);
    const std::size_t onTimeApplied = FoldInput::s_Applied.size();
    EXPECT_EQ(onTimeApplied, plan.size());
    FoldInput::s_Applied.clear();
    const auto [lateFrames, lateHashes] = run(true);
    EXPECT_GT(FoldInput::s_Applied.size(), onTimeApplied) << "re-run frames apply their inputs again";

    // The last input reaches the late client at frame 143; from then on both agree frame by frame.
    for (int32_t f = 144; f <= kEnd; ++f) {
        // Frame 144 is the one produced by the call that receives the last input, so it is the
        // first that can reflect the whole plan.
        EXPECT_EQ(lateHashes.at(f), onTimeHashes.at(f)) << "frame " << f;
        EXPECT_EQ(lateFrames.at(f), onTimeFrames.at(f)) << "frame " << f;
    }
    // Frame 130 lies between the due frame 121 and the arrival at 143. Without this difference the
    // equalities above could hold merely because inputs have no effect.
    EXPECT_NE(lateHashes.at(130), onTimeHashes.at(130)) << "an input still on its way makes a difference";
}

TEST_F(QelInputLockstep, InputOlderThanTheSnapshotRingIsDroppedWithRollbackFailed) {
    auto context = Match();
    auto old = std::make_shared<FoldInput>(*context, 1, eQelInput::QelInput_BuyExp);  // due at frame 3
    RunTo(*context, 97);
    // Created now but held back until the end of the test, when it is late as well.
    auto recent = std::make_shared<FoldInput>(*context, 2, eQelInput::QelInput_BuyExp);  // due at frame 100
    RunTo(*context, 400);  // snapshots 240..390 are left

    QelInputTestLog log;
    QelAILibInterface::Input(*context, old);
    QelAILibInterface::UpdateAI(*context);
    // The second line gives the type, the input's own time of 0.16 s and the match time of 20 s,
    // which is 400 frames of 0.05 s.
    EXPECT_EQ(log.m_Errors, (std::vector<std::string>{"rollback failed", "QelInput_BuyExp  0.16  20"}));
    // The match goes on after dropping the input: the frame still advances, and the replay below
    // has no trace of the input.
    EXPECT_EQ(QelAILibInterface::CurrentFrameCount(*context), 401);
    EXPECT_EQ(QelAILibInterface::GetReplayStr(*context), "====\n====\n====\n====\n====\n====\n");
    EXPECT_TRUE(FoldInput::s_Applied.empty());

    // With rollback off, a late input stops the match.
    context->m_RollbackEnabled = false;
    QelAILibInterface::Input(*context, recent);
    // The match is at frame 401 and this input was due at 100. With no rollback allowed it cannot
    // be applied in its own frame, so the update throws where the earlier case logged and went on.
    EXPECT_THROW(QelAILibInterface::UpdateAI(*context), QelAssertException);
}

}  // namespace
