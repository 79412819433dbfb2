// Snapshots every 30 frames in a ring of six, and rollback to the newest early-enough one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameManager.h"
#include "simulation/state/tests/QelBrainTestKit.h"

namespace {

using namespace brain_test;

class FrameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestBrains();
        ScriptedIdle::s_Scripted = true;
        QelDebug::LogErrorHandler([this](const std::string& s) { errors.push_back(s); });
        Spawn(context, eQelAIType::Level, 255);
        Spawn(context, eQelAIType::Player, 1);
        Spawn(context, eQelAIType::Unit, 3);
        Spawn(context, eQelAIType::Unit, 4);
    }
    void TearDown() override {
        ScriptedIdle::s_Scripted = false;
        QelDebug::LogErrorHandler(nullptr);
    }
    // One frame step as the facade runs it (no inputs).
    void Step() {
        manager.Update(context);
        manager.CurrentFrame().UpdateAllBrain(context);
    }
    void StepTo(int32_t count) {
        while (manager.CurrentFrame().FrameCount() < count) Step();
    }
    std::vector<int32_t> RingCounts() const {
        std::vector<int32_t> counts;
        for (int32_t i = 0; i < manager.RingBuffer().Count(); ++i) counts.push_back(manager.RingBuffer().Get(i).FrameCount());
        return counts;
    }

    TestBrainsInstalled installed;
    QelContext context;
    QelFrameManager& manager = context.m_QelFrameManager;
    std::vector<std::string> errors;
};

QelFloat FrameTime(int32_t count) { return QelFloat::FromScaledValue(500LL * count); }

TEST_F(FrameManagerTest, SnapshotEveryThirtyFramesSeventhOverwritesFirst) {
    Step();  // count 0 is stored in the entry after the initial one
    EXPECT_EQ(manager.RingBuffer().Index(), 1);
    EXPECT_EQ(manager.RingBuffer().Current().FrameCount(), 0);
    StepTo(151);  // snapshots of 0, 30, 60, 90, 120, 150
    EXPECT_EQ(RingCounts(), (std::vector<int32_t>{150, 120, 90, 60, 30, 0}));
    StepTo(181);
    EXPECT_EQ(RingCounts(), (std::vector<int32_t>{180, 150, 120, 90, 60, 30}));

    QelContext offline;
    offline.m_RollbackEnabled = false;
    for (int i = 0; i < 40; ++i) offline.m_QelFrameManager.Update(offline);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(offline.m_QelFrameManager.RingBuffer().Get(i).FrameCount(), 0);
    EXPECT_EQ(offline.m_QelFrameManager.RingBuffer().Index(), 0);
}

TEST_F(FrameManagerTest, RollbackRestoresEveryRecordExactly) {
    std::map<int32_t, std::string> dumps;
    std::map<int32_t, std::string> plain;  // without const-data addresses: re-created brains get new ones
    std::map<int32_t, int32_t> hashes;
    for (int32_t count = 1; count <= 100; ++count) {
        Step();
        dumps[count] = DumpFrame(manager.CurrentFrame());
        plain[count] = DumpFrame(manager.CurrentFrame(), false);
        hashes[count] = manager.CurrentFrame().Hash();
    }
    // Between two snapshots: the older one; exactly at one: that one.
    ASSERT_TRUE(manager.RollBack(FrameTime(75)));
    EXPECT_EQ(manager.CurrentFrame().FrameCount(), 60);
    EXPECT_EQ(DumpFrame(manager.CurrentFrame()), dumps[60]);
    EXPECT_EQ(manager.CurrentFrame().Hash(), hashes[60]);
    // Re-running gives the same frames, and frame 60 is stored again in the next entry.
    for (int32_t count = 61; count <= 100; ++count) {
        Step();
        EXPECT_EQ(DumpFrame(manager.CurrentFrame(), false), plain[count]) << count;
        EXPECT_EQ(manager.CurrentFrame().Hash(), hashes[count]) << count;
    }
    EXPECT_EQ(RingCounts()[0], 90);
    EXPECT_EQ(RingCounts()[1], 60);
    EXPECT_EQ(RingCounts()[2], 60);
    ASSERT_TRUE(manager.RollBack(FrameTime(30)));
    EXPECT_EQ(DumpFrame(manager.CurrentFrame()), dumps[30]);
    EXPECT_THROW(manager.RollBack(FrameTime(30)), std::exception);  // not earlier than the current frame
    EXPECT_EQ(errors.back(), "can't rollback to future");
}

TEST_F(FrameManagerTest, RollbackOlderThanEverySnapshotFails) {
    StepTo(200);
    std::string before = DumpFrame(manager.CurrentFrame());
    EXPECT_FALSE(manager.RollBack(FrameTime(20)));
    EXPECT_EQ(errors.back(), "rollback failed");
    EXPECT_EQ(DumpFrame(manager.CurrentFrame()), before);
}

}  // namespace
