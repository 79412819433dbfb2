// Whole matches through the scene layer: the bridge and the single-game play mode on the
// engine's frame loop give the same per-round hashes as the headless match tool for the same
// seats, and a match's replay text played through the replay mode reproduces its hashes.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/core/Log.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "scene/tests/QelSceneTestKit.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInputReplayText.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

using Event = QelDelegateCenter::Event;

struct HashLine {
    int m_Round = 0;
    int m_Frame = 0;
    int m_Value = 0;
    bool operator==(const HashLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HashLine& h) {
    return out << "round " << h.m_Round << " frame " << h.m_Frame << " value " << h.m_Value;
}

struct SceneMatch {
    std::vector<HashLine> m_Hashes;
    int m_GameEndFrame = -1;
    int m_Frames = 0;
};

// Records the hashes the level agent passes to the client, with the round and frame then.
void RecordHashes(QelSceneWorld& world, SceneMatch& match) {
    world.m_Client.OnEvent([&world, &match](const QelFakeEvent& e) {
        const QelContext* context = QelVornLibInterface::Instance().ContextObj();
        const int frame = QelAILibInterface::CurrentFrameCount(*context);
        if (e.m_Event == Event::Hash) match.m_Hashes.push_back({world.Round(), frame, static_cast<int>(e.m_P1)});
        if (e.m_Event == Event::GameEnd && match.m_GameEndFrame < 0) match.m_GameEndFrame = frame;
    });
}

// The hashes raised up to that frame.
std::vector<HashLine> UpToEnd(const std::vector<HashLine>& hashes, int endFrame) {
    std::vector<HashLine> out;
    for (const HashLine& h : hashes) {
        if (h.m_Frame <= endFrame) out.push_back(h);
    }
    return out;
}

std::vector<HashLine> ToolHashes(const std::vector<std::string>& seats, eGameMode mode, int& endFrame) {
    qelsim::LoadGameData("");
    qelsim::HeadlessMatch match(seats, mode);
    EXPECT_TRUE(match.RunToEnd(400000));
    endFrame = match.FrameCount();
    std::vector<HashLine> out;
    for (const qelsim::HashLine& h : match.Hashes()) out.push_back({h.m_Round, h.m_Frame, h.m_Value});
    return out;
}

#ifdef QEL_SCENE_SHORT_MATCHES
constexpr int kSeats = 2;
#else
constexpr int kSeats = 4;
#endif

TEST(QelSceneMatch, BotMatchThroughTheBridgeGivesTheToolsHashes) {
    const std::vector<std::string> seats = QelBotSeats(kSeats);
    SceneMatch scene;
    {
        QelSceneWorld world;
        ASSERT_EQ(world.m_DataError, "");
        world.Install<QelPlatform_SingleGamePlay>();
        RecordHashes(world, scene);
        std::map<eQelAIType, int> created;
        QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& a) { ++created[a.AIType()]; };
        world.StartGame(seats, eGameMode::Pvp);
        // Two seconds a frame: 40 ticks, below the limit of 64.
        while (scene.m_GameEndFrame < 0 && scene.m_Frames < 5000) {
            world.Frame(2.0f);
            ++scene.m_Frames;
        }
        world.Frame(2.0f);
        EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Error), 0);
        EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Exception), 0);
        EXPECT_EQ(created[eQelAIType::Level], 1);
        EXPECT_EQ(created[eQelAIType::Player], kSeats);
        EXPECT_GT(created[eQelAIType::Unit], 40);
        EXPECT_GT(created[eQelAIType::Ammo], 0);
        ASSERT_NE(QelAILibVornAgent_Level::Instance(), nullptr);
        EXPECT_EQ(QelAILibVornAgent_Level::Instance()->GetTransform().Position(), (plat::Vec3{0, 0, 20}));
    }
    ASSERT_GT(scene.m_GameEndFrame, 0) << "the match did not end";

    int toolEnd = 0;
    const std::vector<HashLine> tool = ToolHashes(seats, eGameMode::Pvp, toolEnd);
    EXPECT_LE(scene.m_GameEndFrame, toolEnd);
    ASSERT_GE(tool.size(), 10u);
    // The tool runs on past the end until the last hash is in; the bridge's frames ran further.
    EXPECT_EQ(UpToEnd(scene.m_Hashes, toolEnd), tool);
}

TEST(QelSceneMatch, ReplayTextThroughTheReplayModeReproducesTheHashes) {
    SceneMatch recorded;
    std::string replayText;
    {
        QelSceneWorld world;
        world.Install<QelPlatform_SingleGamePlay>();
        RecordHashes(world, recorded);
        world.StartGame(QelBotSeats(3), eGameMode::Pvp);
        while (recorded.m_Hashes.size() < 4) world.Frame(2.0f);
        replayText = QelAILibInterface::GetReplayStr(*QelVornLibInterface::Instance().ContextObj());
    }
    const QelReplayText replay = QelParseReplayText(replayText);
    ASSERT_FALSE(replay.m_Received.empty());

    // The replay driver's part: every received input handed over at the frame it was filed, and
    // the ticks run by the driver itself, up to 40 an engine frame.
    SceneMatch replayed;
    QelSceneWorld world;
    auto mode = world.Install<QelPlatform_Replay>();
    RecordHashes(world, replayed);
    QelContext& context = *mode->ContextObj();
    std::size_t next = 0;
    const int lastFrame = recorded.m_Hashes[3].m_Frame;
    while (QelAILibInterface::CurrentFrameCount(context) <= lastFrame) {
        for (int i = 0; i < 40; ++i) {
            while (next < replay.m_Received.size() &&
                   replay.m_Received[next].m_FrameWhenAdd <= QelAILibInterface::CurrentFrameCount(context)) {
                QelAILibInterface::Input(context, replay.m_Received[next++].m_Record.m_Input);
            }
            mode->Tick();
        }
        world.Frame(2.0f);
    }
    EXPECT_EQ(UpToEnd(replayed.m_Hashes, lastFrame), recorded.m_Hashes);
    EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Error), 0);
}

}  // namespace
