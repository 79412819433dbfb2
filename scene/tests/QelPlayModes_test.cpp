// The play modes on the engine's frame loop: ticks per frame (the limit of 64, the first frame,
// pause banking outside Pvp against the running Pvp clock, a wall-clock jump), the one error
// report after a throwing tick, the rejoin catch-up, Pvp by room name, a mode replaced inside its
// own tick, and the host hooks and the replay file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAIStateStepVornAgent.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "scene/tests/QelSceneTestKit.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelAILibInterface.h"

namespace {

using Event = QelDelegateCenter::Event;
using plat::LogLevel;

// Runs real play modes in a test world, frame by frame, and checks what they did by tick counts,
// recorded client events, agents and log lines. Most tests install a mode, start a game with bot
// seats, set the elapsed time relative to the simulation's frame time and then push frames of
// chosen length. That order matters: the start itself runs one simulation update, so the frame
// time is read only afterwards. Tables of cases drive the clock, exception and rejoin tests.
float FrameTimeNow() {
    return QelAILibInterface::CurrentFrameTime(*QelVornLibInterface::Instance().ContextObj()).floatValue();
}

// ---- Ticks per frame ----

enum class PauseAction { Keep, Pause, Resume };

// One engine frame of a case. The pause action is applied before the frame runs, so a Resume
// already counts for the ticks of its own frame.
struct FrameStep {
    float m_Dt;
    PauseAction m_Pause;
    int m_Ticks;  // expected
};

struct ClockCase {
    const char* m_Name;
    const char* m_Room;    // "" for no room
    // A tick is 0.05 s and needs game time strictly beyond the frame time. An offset of 0.025
    // therefore makes one tick due, and 6.475, being 129.5 ticks, makes 130 due, run as 64, 64 and
    // 2.
    float m_InitOffset;    // InitElapsedTime = the frame time after the start + this
    std::vector<FrameStep> m_Frames;
};

class QelSceneTicksPerFrame : public ::testing::TestWithParam<ClockCase> {};

TEST_P(QelSceneTicksPerFrame, FollowTheGameClock) {
    const ClockCase& c = GetParam();
    QelSceneWorld world;
    ASSERT_EQ(world.m_DataError, "");
    // The room is entered before the mode is installed, so the mode meets the room's name from its
    // beginning.
    if (*c.m_Room != '\0') {
        ASSERT_TRUE(world.m_Room.Enter(c.m_Room));
    }
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    world.StartGame(QelBotSeats());
    mode->InitElapsedTime(FrameTimeNow() + c.m_InitOffset);
    std::vector<int> ticks;
    std::vector<int> expected;
    for (const FrameStep& f : c.m_Frames) {
        if (f.m_Pause == PauseAction::Pause) mode->SetPause(true);
        if (f.m_Pause == PauseAction::Resume) mode->SetPause(false);
        // The length of a case's first frame adds no game time: 0.5 s with an offset of 0.025
        // expects 1 tick, where 0.525 s would give 11. From the second frame on, 0.5 s means 10
        // ticks.
        ticks.push_back(world.Frame(f.m_Dt));
        expected.push_back(f.m_Ticks);
    }
    // Comparing the whole lists shows the full sequence on a failure, which tells a late tick from
    // a lost one.
    EXPECT_EQ(ticks, expected);
}

constexpr PauseAction K = PauseAction::Keep;
constexpr PauseAction P = PauseAction::Pause;
constexpr PauseAction R = PauseAction::Resume;

// Offsets of half a tick keep every comparison away from the exact frame time.
INSTANTIATE_TEST_SUITE_P(
    Frames, QelSceneTicksPerFrame,
    ::testing::Values(
        // The comparison is strictly greater: no game time past the frame time, no tick.
        ClockCase{"FirstFrameAtTheFrameTime", "", 0.0f, {{0.0f, K, 0}, {0.0f, K, 0}}},
        ClockCase{"FirstFrameJustPastIt", "", 0.025f, {{0.0f, K, 1}, {0.0f, K, 0}}},
        // 130 ticks due and no time passing: the limit spreads them over three frames.
        ClockCase{"BacklogOf130", "", 6.475f, {{0.0f, K, 64}, {0.0f, K, 64}, {0.0f, K, 2}, {0.0f, K, 0}}},
        // Outside Pvp a 10 s pause is banked: the game continues where it stood.
        ClockCase{"PauseOutsidePvp",
                  "",
                  0.025f,
                  {{0.5f, K, 1}, {0.5f, K, 10}, {0.0f, P, 0}, {10.0f, K, 0}, {0.0f, R, 0}, {0.5f, K, 10}}},
        // In Pvp the clock runs on through the pause: 200 ticks over four frames.
        ClockCase{"PauseInPvp",
                  "p1",
                  0.025f,
                  {{0.5f, K, 1}, {0.5f, K, 10}, {0.0f, P, 0}, {10.0f, K, 0}, {0.0f, R, 64}, {0.0f, K, 64}, {0.0f, K, 64},
                   {0.0f, K, 8}, {0.0f, K, 0}}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.m_Name); });

// Each frame passes 0.5 s of engine time while the local clock is moved between frames. The tick
// count must stay at 10: following the clock, the hour forward would make 72000 ticks due and fill
// the frame to its limit of 64, and the jump back would leave none.
TEST(QelScenePlayModes, PvpClockIgnoresJumpsOfTheLocalWallClock) {
    QelSceneWorld world;
    ASSERT_TRUE(world.m_Room.Enter("p7"));
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    ASSERT_TRUE(mode->IsPvp());
    world.StartGame(QelBotSeats());
    mode->InitElapsedTime(FrameTimeNow() + 0.025f);
    EXPECT_EQ(world.Frame(0.5f), 1);
    EXPECT_EQ(world.Frame(0.5f), 10);
    // A daylight-saving shift forward, then the user setting the clock back a day.
    const int64_t local = world.m_Driver.Clock().LocalTicks();
    world.m_Driver.Clock().SetLocalTicks(local + 3600 * plat::kTicksPerSecond);
    EXPECT_EQ(world.Frame(0.5f), 10);
    world.m_Driver.Clock().SetLocalTicks(local - 86400 * plat::kTicksPerSecond);
    EXPECT_EQ(world.Frame(0.5f), 10);
    // Four frames of 0.5 s make 2.0, with no trace of either jump.
    EXPECT_FLOAT_EQ(mode->TimeNow(), 2.0f);
}

// The test is case-sensitive: "p1" and "f1" count as Pvp, "P1" and "F1" do not. Having no room at
// all is a case of its own, marked by a null pointer.
TEST(QelScenePlayModes, PvpByTheCurrentRoomsName) {
    struct Case {
        const char* m_Room;  // nullptr: not in a room
        bool m_Pvp;
    };
    for (const Case& c : {Case{"p1", true}, Case{"f1", true}, Case{"P1", false}, Case{"F1", false},
                          Case{"offline", false}, Case{nullptr, false}}) {
        // A new world for each case, so that the room entered in one is not still current in the
        // next.
        QelSceneWorld world;
        if (c.m_Room != nullptr) {
            ASSERT_TRUE(world.m_Room.Enter(c.m_Room)) << c.m_Room;
        }
        auto mode = world.Install<QelPlatform_SingleGamePlay>();
        EXPECT_EQ(mode->IsPvp(), c.m_Pvp) << (c.m_Room != nullptr ? c.m_Room : "no room");
    }
}

// ---- A throwing tick ----

struct ThrowCase {
    const char* m_Name;
    std::function<void()> m_Throw;
    std::string m_Message;  // the report's text before the replay text
};

class QelSceneThrowingTick : public ::testing::TestWithParam<ThrowCase> {};

// A callback throws at the end of the third tick, in the middle of a frame that has about twenty
// ticks due. The mode must stop there, pause itself, send exactly one report and stay stopped even
// when it is unpaused.
TEST_P(QelSceneThrowingTick, ReportsOnceAndNeverTicksAgain) {
    QelSceneWorld world;
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    world.StartGame(QelBotSeats());
    int calls = 0;
    // Added after StartGame, and counting its own calls, so that the throw falls on the third tick
    // of the long frame below.
    mode->AddTickCallback([&] {
        if (++calls == 3) GetParam().m_Throw();
    });
    // Elapsed time equal to the frame time makes no tick due, so the empty frame that follows uses
    // up the first frame without a callback. The two counters are read after it.
    mode->InitElapsedTime(FrameTimeNow());
    world.Frame(0.0f);
    const int64_t before = world.Ticks();
    const int32_t frameBefore = QelAILibInterface::CurrentFrameCount(*mode->ContextObj());
    world.Frame(1.0f);
    // The difference is 3 and not 2, because the tick whose callback throws has already been
    // counted.
    EXPECT_EQ(world.Ticks() - before, 3) << "the third tick's callback throws";
    EXPECT_TRUE(mode->HasException());
    EXPECT_TRUE(mode->Pause());

    // An assertion that ends the test, since front() on an empty list is undefined.
    ASSERT_EQ(world.m_Client.Count(Event::ReportError), 1);
    const QelFakeEvent report = world.m_Client.Events(Event::ReportError).front();
    // The pointer form of any_cast gives null for another type instead of throwing, and the next
    // line checks that.
    const std::string* text = std::any_cast<std::string>(&report.m_Obj1);
    ASSERT_NE(text, nullptr);
    // The replay text is taken after the exception and still has to match the report, which works
    // because the simulation has not moved since.
    const std::string replay = QelAILibInterface::GetReplayStr(*mode->ContextObj());
    EXPECT_EQ(*text, GetParam().m_Message + "\r\n" + replay);
    EXPECT_FALSE(report.m_Obj2.has_value());
    EXPECT_EQ(std::tie(report.m_P1, report.m_P2, report.m_P3), std::make_tuple(0, 0, 0));

    // Unpausing does not bring the simulation back.
    mode->SetPause(false);
    const int32_t frameAfter = QelAILibInterface::CurrentFrameCount(*mode->ContextObj());
    EXPECT_EQ(frameAfter, frameBefore + 3);
    // Five seconds would make a hundred ticks due. Neither the simulation's frame count nor the
    // number of reports may change.
    for (int i = 0; i < 5; ++i) world.Frame(1.0f);
    EXPECT_EQ(QelAILibInterface::CurrentFrameCount(*mode->ContextObj()), frameAfter);
    EXPECT_EQ(world.m_Client.Count(Event::ReportError), 1);
}

// A standard exception is reported with its message and its type name on two lines. A thrown int
// has neither, so the text is a set phrase followed by an empty second line.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, QelSceneThrowingTick,
    ::testing::Values(ThrowCase{"Standard", [] { throw std::runtime_error("boom"); }, "boom\r\nstd::runtime_error"},
                      ThrowCase{"NonStandard", [] { throw 42; }, "unknown exception\r\n"}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.m_Name); });

// ---- Rejoin catch-up ----

// The round the running tick began in, and every step processed by the recording commands.
struct StepLog {
    // Static because the step table takes ownership of the recording commands, leaving the test no
    // object to ask. The values outlive a case, so the test clears both before it starts.
    static inline int s_TickRound = 0;
    static inline std::vector<int> s_Rounds;
};

// Takes the place of a real step command under the given code and only notes the round in which it
// was processed. One class serves several codes.
class RecordingStep final : public QelAIStateStepVornAgent {
public:
    explicit RecordingStep(eQelCmd code) : m_Code(code) {}
    eQelCmd GetQelCmd() const override { return m_Code; }
    void Process(QelAIStateStep&, QelBrainData&) override { StepLog::s_Rounds.push_back(StepLog::s_TickRound); }

private:
    eQelCmd m_Code;
};

// Only a rejoin round above zero suppresses: with 0 and with -3 the game shows everything from its
// start.
struct RejoinCase {
    int16_t m_Round;
    bool m_Suppresses;  // unit, skill and projectile agents, steps and events wait for round 5
};

class QelSceneRejoin : public ::testing::TestWithParam<RejoinCase> {};

// Plays up to round 6 and records the round in which each agent was created, each event arrived
// and each step was processed. The checks then look at the earliest round of each kind. Frames of
// 3 s make 60 ticks, just under the limit of 64, so no backlog builds up.
TEST_P(QelSceneRejoin, SuppressesVisualsBelowTheRejoinRound) {
    const RejoinCase& c = GetParam();
    QelSceneWorld world;
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    // Set before the game starts, because the start already raises events and fires steps in round
    // 0 that a rejoin has to hold back.
    mode->SetRejoining(c.m_Round);

    int& tickRound = StepLog::s_TickRound;
    tickRound = 0;
    StepLog::s_Rounds.clear();
    // The callback runs at the end of a tick, so the round stored here is the one in which the
    // next tick begins.
    mode->AddTickCallback([&] { tickRound = world.Round(); });
    std::map<eQelAIType, std::vector<int>> agents;
    QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& a) { agents[a.AIType()].push_back(tickRound); };
    std::vector<int> events;
    // The simulation's events; the player agents raise their own start and update events.
    world.m_Client.OnEvent([&](const QelFakeEvent& e) {
        // Player agents exist even during a rejoin, so counting the events they raise themselves
        // would put round 0 in the list and hide whether the simulation's events were held back.
        if (e.m_Event != Event::PlayerAgentStart && e.m_Event != Event::PlayerBrainUpdate) events.push_back(tickRound);
    });
    // Level and player brains fire DoNothing steps, units MecanimPlayAnimation ones.
    QelAIStateStepVornAgent::AddIntoTable(std::make_unique<RecordingStep>(eQelCmd::DoNothing));
    QelAIStateStepVornAgent::AddIntoTable(std::make_unique<RecordingStep>(eQelCmd::MecanimPlayAnimation));

    world.StartGame(QelBotSeats());
    // StartGame updates the simulation directly and not through the mode's Update, so the round
    // for the first tick is set by hand.
    tickRound = world.Round();
    EXPECT_EQ(mode->Rejoining(), c.m_Suppresses);
    while (world.Round() < 6) world.Frame(3.0f);
    EXPECT_FALSE(mode->Rejoining());

    // Gives -1 for an empty list, so a kind that never appeared fails the checks below instead of
    // passing unnoticed.
    const auto first = [](const std::vector<int>& rounds) {
        return rounds.empty() ? -1 : *std::min_element(rounds.begin(), rounds.end());
    };
    // The reference stays valid although the next lines may add keys, because inserting into a
    // std::map does not move its elements.
    const std::vector<int>& units = agents[eQelAIType::Unit];
    std::vector<int> skillsAndAmmo = agents[eQelAIType::Skill];
    skillsAndAmmo.insert(skillsAndAmmo.end(), agents[eQelAIType::Ammo].begin(), agents[eQelAIType::Ammo].end());
    EXPECT_EQ(agents[eQelAIType::Level], std::vector<int>{0});
    // Round brackets matter here: they make four entries of 0, one for each player agent, where
    // braces would make the two entries 4 and 0. Level and player agents come with the start in
    // every case, rejoining or not.
    EXPECT_EQ(agents[eQelAIType::Player], std::vector<int>(4, 0));
    if (c.m_Suppresses) {
        EXPECT_EQ(first(units), 5);
        EXPECT_EQ(first(skillsAndAmmo), 5);
        EXPECT_EQ(first(events), 5);
        EXPECT_EQ(first(StepLog::s_Rounds), 5);
    } else {
        EXPECT_EQ(first(units), 1);
        // Only a lower bound: skill and projectile agents have no fixed round of first appearance
        // here, but none may come before the units' first round.
        EXPECT_GE(first(skillsAndAmmo), 1);
        EXPECT_EQ(first(events), 0) << "the start's own events reach the client";
        EXPECT_EQ(first(StepLog::s_Rounds), 0);
    }
}

// Test names may hold only letters, digits and underscores, so the negative round gets a word
// instead of its minus sign.
INSTANTIATE_TEST_SUITE_P(Rounds, QelSceneRejoin,
                         ::testing::Values(RejoinCase{5, true}, RejoinCase{0, false}, RejoinCase{-3, false}),
                         [](const ::testing::TestParamInfo<RejoinCase>& info) {
                             return info.param.m_Round < 0 ? "Negative" : "Round" + std::to_string(info.param.m_Round);
                         });

// ---- A mode replaced inside its own tick ----

TEST(QelScenePlayModes, ModeReplacedDuringItsTickLivesUntilItsUpdateReturnsAndTicksNoMore) {
    QelSceneWorld world;
    auto first = world.Install<QelPlatform_SingleGamePlay>();
    world.StartGame(QelBotSeats());
    // The lambdas below capture this raw pointer and not the shared one. A callback holding a
    // shared pointer to its own mode would keep that mode alive for good, and the check on the
    // weak pointer would fail.
    QelContext* firstContext = first->ContextObj();
    int32_t lastFirstFrame = -1;
    // Notes the frame count at the end of each tick of the first mode, so its last value tells
    // which tick was the final one.
    first->AddTickCallback([&] { lastFirstFrame = QelAILibInterface::CurrentFrameCount(*firstContext); });
    const std::weak_ptr<QelPlatform> watch = first;
    first.reset();  // the bridge holds the only reference now

    // The client's handler quits the game on the first round's hash, as the battle flow does.
    std::shared_ptr<QelPlatform_SingleGamePlay> second;
    int32_t replacedAt = -1;
    world.m_Client.OnEvent([&](const QelFakeEvent& e) {
        // Once the second mode exists, further hash events are ignored, so the replacement happens
        // a single time.
        if (e.m_Event != Event::Hash || second) return;
        replacedAt = QelAILibInterface::CurrentFrameCount(*firstContext);
        second = std::make_shared<QelPlatform_SingleGamePlay>();
        // Runs inside the first mode's own Update. The bridge lets go of its reference here, and
        // only the copy held by the bridge's Update keeps the old mode alive until it returns.
        QelVornLibInterface::Instance().Reset(second);
    });
    // The limit of 200 frames turns a hash event that never comes into a failed assertion below
    // instead of an endless loop.
    for (int i = 0; i < 200 && !second; ++i) world.Frame(2.0f);
    ASSERT_TRUE(second);
    // Equal values show two things: the replacing tick still reached its callback after the
    // handler returned, and the other ticks due in that frame were given up.
    EXPECT_EQ(lastFirstFrame, replacedAt) << "the replacing tick ends, no further tick runs";
    EXPECT_TRUE(watch.expired()) << "released once its Update returned";
    EXPECT_EQ(QelVornLibInterface::Instance().Platform(), second.get());
    EXPECT_EQ(world.m_Driver.Log().Count(LogLevel::Exception), 0);
}

// ---- Host hooks and the replay file ----

TEST(QelScenePlayModes, HostHooksServeTheRegisteredGameData) {
    // Calls the hooks directly, with no play mode installed: they need only the world's registered
    // assets and the log.
    QelSceneWorld world;
    ASSERT_EQ(world.m_DataError, "");
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
    const plat::LogCapture& log = world.m_Driver.Log();

    const auto unit = QelVornLibInterface::ReadTableBytes("tUnit");
    ASSERT_TRUE(unit.has_value());
    EXPECT_FALSE(unit->empty());
    EXPECT_FALSE(QelVornLibInterface::ReadTableBytes("tMissing").has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to load dat/tMissing"));

    // "none" in any case is the empty script, without a look at the assets.
    for (const char* none : {"None", "NONE", "none", "nOnE"}) {
        EXPECT_EQ(QelVornLibInterface::QelAIStateStepLoadHandler(none), "");
        // A load count of zero shows that the name was caught before the asset lookup, not looked
        // up and missed.
        EXPECT_EQ(resources.LoadCount(QelConfigAssetPath(none)), 0) << none;
    }
    // The one error so far is the missing table's line from above; the four spellings of "none"
    // added nothing.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);

    // Reads the same script straight from the data folder, in binary mode, so that the hook's text
    // is compared character by character.
    std::ifstream file(std::string(std::getenv("QEL_DATA_DIR")) + "/steps/unit_1001.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(QelVornLibInterface::QelAIStateStepLoadHandler("unit_1001"), text.str());

    struct Missing {
        std::string m_Name;
        std::string m_Line;
    };
    // Each name returns empty text along with its own error line. The second has the shape of a
    // path to a script that does exist, yet it is not found: names are looked up as assets and not
    // followed through folders.
    for (const Missing& m : {Missing{"unit_9999", "Failed to LoadConfigFile = unit_9999"},
                             Missing{"../steps/unit_1001", "Failed to LoadConfigFile = ../steps/unit_1001"},
                             Missing{"", "Failed to LoadConfigFile = "}}) {
        EXPECT_EQ(QelVornLibInterface::QelAIStateStepLoadHandler(m.m_Name), "");
        EXPECT_TRUE(log.Contains(LogLevel::Error, m.m_Line)) << m.m_Line;
    }
    EXPECT_FALSE(QelVornLibInterface::QelLELevelFileHandler("level1").has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to Load Level ConfigFile = level1"));
}

// Sends lines through the configuration library and the simulation's debug functions, and expects
// each in the engine log at its level; a game result arrives as Info. The last part removes the
// mode and logs once more.
TEST(QelScenePlayModes, LibraryLogLinesReachTheEngineLogThroughTheNewestMode) {
    QelSceneWorld world;
    const plat::LogCapture& log = world.m_Driver.Log();
    world.Install<QelPlatform_SingleGamePlay>();
    EXPECT_EQ(ConfigLibInterface::Instance().GetTableUnit().GetUnitData(31999, 1), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Not found in unit table: 31999"));
    QelDebug::LogWarning("from the simulation");
    QelDebug::LogGameResult("a result");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "from the simulation"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "a result"));
    // With no play mode left the lines still reach the engine log.
    QelVornLibInterface::Instance().Reset(nullptr);
    QelDebug::LogError("after the mode");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "after the mode"));
}

// Binary mode keeps line ends as they are in the file, so the comparisons below cover them too.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes once and then tries two names that are already taken, one by a regular file and one by a
// link. Both attempts must return false and leave the existing content as it was.
TEST(QelScenePlayModes, ReplayFileIsANewFileInTheUserDataFolder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qel_scene_replay_XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so the folder is taken
    // from the pattern only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    {
        // The world lives in an inner block, so it is gone before the folder is removed at the
        // end.
        QelSceneWorld world;
        QelVornHost host = QelVornLibInterface::Instance().Host();
        // The "user" folder does not exist yet, so the first write also shows that missing folders
        // are created. The host is set before the mode is installed, because modes read it from
        // then on.
        host.m_UserDataFolder = folder / "user";
        QelVornLibInterface::Instance().SetHost(host);
        auto mode = world.Install<QelPlatform_SingleGamePlay>();
        world.StartGame(QelBotSeats());
        // Puts the clock past the frame time, so the next frame runs ticks and the "time:" line
        // holds a value above zero, as checked further down.
        mode->InitElapsedTime(1.0f);
        world.Frame(0.0f);
        QelContext* context = mode->ContextObj();

        // A frame of length zero does not move the clock, so the file name built here fits both
        // the first write and the repeated one.
        const int64_t ticks = world.m_Driver.Clock().LocalTicks();
        const std::filesystem::path file = host.m_UserDataFolder / ("replaylog_" + std::to_string(ticks) + ".txt");
        ASSERT_TRUE(QelVornLibInterface::WriteReplayFile(context, "boom"));
        const std::string expected = "boom\ntime:" + QelAILibInterface::CurrentFrameTime(*context).ToString() + "\n" +
                                     QelAILibInterface::GetReplayStr(*context);
        EXPECT_EQ(ReadAll(file), expected);
        EXPECT_GT(QelAILibInterface::CurrentFrameTime(*context).i(), 0);

        // The same name again: refused, the first file untouched.
        world.Frame(0.0f);
        EXPECT_FALSE(QelVornLibInterface::WriteReplayFile(context, "again"));
        EXPECT_EQ(ReadAll(file), expected);

        // A link planted at the next name is not followed.
        world.m_Driver.Clock().Advance(1);
        const std::filesystem::path target = folder / "target.txt";
        // The temporary stream closes at the end of this statement, so "keep" is on disk before
        // the link is made and the write is tried.
        std::ofstream(target) << "keep";
        std::filesystem::create_symlink(target,
                                        host.m_UserDataFolder / ("replaylog_" + std::to_string(ticks + 1) + ".txt"));
        EXPECT_FALSE(QelVornLibInterface::WriteReplayFile(context, "boom"));
        EXPECT_EQ(ReadAll(target), "keep");
        // This line comes from the second attempt, whose name was the same as the first file's.
        EXPECT_TRUE(world.m_Driver.Log().Contains(LogLevel::Error, "Failed to write the replay file " + file.string()));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
