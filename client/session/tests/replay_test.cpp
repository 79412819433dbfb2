// The replay driver: reading replay files, waiting for the bundle table, handing every input over
// at once, stepping under UpdateFast/UpdateSlow until the duration, and pausing for good on an
// error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "client/services/boot/ClientScreens.h"
#include "client/session/ReplayDriver.h"
#include "config/TEA.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

namespace {

// The first seat gets brain 1, the one whose shop lock the playback test follows; the other three
// are bots.
const std::vector<std::string> kSeats = {"1", "-2", "-3", "-4"};

// A stored match: the replay file's text and the level hash after each recorded frame.
struct Recording {
  // The hashes are keyed by the frame count after the tick. A recording of 80 frames has the keys
  // 1 to 80 and none for 0.
  std::string m_Text;
  std::map<int32_t, int32_t> m_Hashes;
};

// One headless engine with the game data in its resources and the bridge's host on it.
class ReplayWorld {
 public:
  // A constructor cannot use the ASSERT macros, so a failure is kept in m_Error and each test
  // checks that first. The text starts as "no data" and is cleared only when the data folder is
  // set and its assets were registered.
  ReplayWorld() {
    plat::Log::SetEchoToStderr(false);
    QelVornHost host;
    host.m_Engine = &m_Engine;
    host.m_WallClock = &m_Driver.Clock();
    const char* dir = std::getenv("QEL_DATA_DIR");
    TableKey key{};
    if (dir == nullptr || !QelRegisterGameDataAssets(m_Engine.Service<plat::Resources>(), dir, key, m_Error))
      m_Error += " (QEL_DATA_DIR)";
    else
      m_Error.clear();
    host.m_TableKey = key;
    if (dir) host.m_DataFolder = dir;
    QelVornLibInterface::Instance().SetHost(host);
    // The process id keeps test processes that run side by side out of each other's folder.
    m_Folder = std::filesystem::temp_directory_path() / ("qel_replay_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_Folder);
  }
  // The bridge and the hooks are global and outlive the test. The host points into this object's
  // engine and clock, and a hook may hold references to a test's locals, so all are cleared here
  // before the next test runs.
  ~ReplayWorld() {
    QelVornLibInterface::Instance().Reset(nullptr);
    QelVornLibInterface::Instance().SetHost({});
    QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr;
    ClientScreens::InstallEventHandler = {};
    QelExtensions::HandleEvent = nullptr;
    // With an error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }

  // Plays a bot match for `frames` frames in a game mode, locking the first seat's shop at
  // `lockFrame`, and writes the replay text as a replay file does.
  Recording Record(int frames, int lockFrame = -1) {
    // The recording runs on a platform of its own, which is taken off the bridge at the end so
    // that the driver starts with a fresh one.
    auto mode = std::make_shared<QelPlatform_SingleGamePlay>();
    QelVornLibInterface::Instance().Reset(mode);
    QelVornLibInterface::Instance().StartGame(kSeats, eGameMode::Pve);
    QelContext& context = *mode->ContextObj();
    Recording rec;
    while (QelAILibInterface::CurrentFrameCount(context) < frames) {
      // The default of -1 never matches a frame, so nothing is locked. The input goes in before
      // the tick and carries the frame it was made in.
      if (QelAILibInterface::CurrentFrameCount(context) == lockFrame)
        QelAILibInterface::Input(context, std::make_shared<QelInput_LockCards>(context, 1, true));
      QelAILibInterface::UpdateAI(context);
      rec.m_Hashes[QelAILibInterface::CurrentFrameCount(context)] = QelAILibInterface::GetHash(context);
    }
    // The file is a title line, a "time:" line with the duration in seconds and then the recorded
    // inputs. At 0.05 s a tick, 80 frames give 4 s.
    rec.m_Text = "a test match\ntime:" + QelAILibInterface::CurrentFrameTime(context).ToString() + "\n" +
                 QelAILibInterface::GetReplayStr(context);
    QelVornLibInterface::Instance().Reset(nullptr);
    return rec;
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = m_Folder / name;
    // Binary mode keeps the line ends as they are. The stream is a temporary, so the file is
    // flushed and closed by the end of this statement.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The replay scene's parts: the bundle downloader (not started) and the driver.
  ReplayDriver& AddDriver(const std::string& file, bool withDownloader = true) {
    // Tests that add several drivers to one world pass false once a downloader exists, so there is
    // only ever one.
    if (withDownloader) m_Engine.CreateObject("QelAssetBundleDownload").AddComponent<QelAssetBundleDownload>();
    ReplayDriver& driver = m_Engine.CreateObject("ReplayDriver").AddComponent<ReplayDriver>();
    driver.filename = file;
    return driver;
  }
  // Frames until the driver has read its file (at most 20).
  bool StepUntilInited(ReplayDriver& driver) {
    // Also stops on a pause, so a file that cannot be read fails at once instead of using up the
    // 20 frames; the second half then tells the two outcomes apart.
    return m_Driver.StepUntil([&] { return driver.m_bInited || driver.pause; }, 20) && driver.m_bInited;
  }
  // Needs a driver that already has its platform.
  static int32_t FrameOf(ReplayDriver& driver) {
    return QelAILibInterface::CurrentFrameCount(*driver.platform->ContextObj());
  }

  // Has to stay before m_Driver, which is built on a reference to it.
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  std::filesystem::path m_Folder;
  std::string m_Error = "no data";
};

// Replays 80 recorded frames at 8 ticks a step and compares the level hash after each step with
// the one stored for that frame. Equal hashes show that the inputs took effect on the same frames
// as in the recording.
TEST(ReplayDriver, PlaysAStoredMatchBackToTheSameHashesAndLogsTheEndOnce) {
  ReplayWorld world;
  ASSERT_EQ(world.m_Error, "");
  // The lock arrives at frame 30 but is stamped with its own frame: the driver hands it over
  // on its first stepping frame and the simulation files it by the stamp.
  const Recording rec = world.Record(80, 30);
  ASSERT_NE(rec.m_Text.find("\n##"), std::string::npos);
  bool handlerInstalled = false;
  ClientScreens::InstallEventHandler = [&] { handlerInstalled = true; };
  ReplayDriver& driver = world.AddDriver(world.Write("match.txt", rec.m_Text));
  driver.UpdateFast = 8;
  plat::LogCapture log;
  ASSERT_TRUE(world.StepUntilInited(driver));
  EXPECT_TRUE(handlerInstalled);
  EXPECT_EQ(QelVornLibInterface::Instance().Platform(), driver.platform.get());
  EXPECT_NEAR(driver.replayDuration, 4.0f, 1e-4f);
  EXPECT_FALSE(driver.replayInputList.empty());
  EXPECT_EQ(ReplayWorld::FrameOf(driver), 0) << "nothing steps before the file is read";

  bool lockedEarly = false, lockedLate = false;
  // 80 ticks need about ten steps, so 30 is only a limit against a replay that does not end.
  for (int i = 0; i < 30 && !driver.printReplayEnd; ++i) {
    world.m_Driver.Step();
    // All inputs are handed over in the first stepping frame, whatever frame they are stamped
    // with.
    EXPECT_TRUE(driver.replayInputList.empty());
    QelContext& context = *driver.platform->ContextObj();
    const int32_t frame = ReplayWorld::FrameOf(driver);
    // Eight ticks a step can carry the replay past the last recorded frame, where there is no hash
    // to compare.
    ASSERT_TRUE(rec.m_Hashes.count(frame) || frame > 80) << frame;
    if (rec.m_Hashes.count(frame)) {
      EXPECT_EQ(QelAILibInterface::GetHash(context), rec.m_Hashes.at(frame)) << frame;
    }
    std::vector<QelBrainData*> players;
    QelAILibInterface::GetBrains(context, eQelAIType::Player, &players);
    for (QelBrainData* p : players) {
      if (p->BrainId() != 1) continue;
      const bool locked = static_cast<QelBrainData_Player*>(p)->m_DynamicStruct.m_LockCards;
      // A lock seen before frame 30 would mean that the input worked on arrival and not by its
      // stamp. Frames 30 to 32 are not judged, which leaves the simulation a little room to apply
      // it.
      if (frame < 30 && locked) lockedEarly = true;
      if (frame > 32 && locked) lockedLate = true;
    }
  }
  EXPECT_FALSE(lockedEarly);
  EXPECT_TRUE(lockedLate);
  EXPECT_TRUE(driver.printReplayEnd);
  EXPECT_FALSE(driver.pause);
  const int32_t end = ReplayWorld::FrameOf(driver);
  EXPECT_GT(end, 80);
  world.m_Driver.Steps(3);
  EXPECT_EQ(ReplayWorld::FrameOf(driver), end) << "no stepping after the end";
  // An entry with this text at another level adds 0, so the check asks for exactly one at error
  // level.
  int ends = 0;
  for (const plat::LogEntry& e : log.Entries())
    if (e.m_Text == "replay end") ends += e.m_Level == plat::LogLevel::Error;
  EXPECT_EQ(ends, 1);
}

// Counts the simulation ticks in six engine frames for each setting: UpdateFast is the number of
// ticks in a stepping frame and UpdateSlow the distance between stepping frames.
TEST(ReplayDriver, StepsUnderUpdateFastAndUpdateSlow) {
  struct Case {
    const char* m_Name;
    int m_Fast, m_Slow;
    bool m_TimeLine;
    std::vector<int> m_Ticks;  // ticks in each of 6 frames after the read, by frame count % 6
  };
  ReplayWorld world;
  ASSERT_EQ(world.m_Error, "");
  const Recording rec = world.Record(80);
  const std::string withTime = rec.m_Text;
  const std::size_t timeAt = rec.m_Text.find("time:");
  // Cuts out the whole "time:" line with its line end and leaves the title and the inputs
  // untouched.
  const std::string withoutTime = rec.m_Text.substr(0, timeAt) + rec.m_Text.substr(rec.m_Text.find('\n', timeAt) + 1);
  ASSERT_EQ(withoutTime.find("time:"), std::string::npos);
  const Case cases[] = {
      // Without a "time:" line the duration is 0: the first frame steps once, then the end.
      {"NoTimeLine", 1, 1, false, {1, 0, 0, 0, 0, 0}},
      {"Defaults", 1, 1, true, {1, 1, 1, 1, 1, 1}},
      {"FastFour", 4, 1, true, {4, 4, 4, 4, 4, 4}},
      // Every third frame, and UpdateSlow above 1 forces one tick per stepping frame.
      {"SlowThreeFastFour", 4, 3, true, {1, 0, 0, 1, 0, 0}},
      {"SlowZeroStepsEveryFrame", 2, 0, true, {2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Name);
    ReplayDriver& driver = world.AddDriver(world.Write(std::string(c.m_Name) + ".txt", c.m_TimeLine ? withTime : withoutTime),
                                           QelAssetBundleDownload::Instance() == nullptr);
    driver.UpdateFast = c.m_Fast;
    driver.UpdateSlow = c.m_Slow;
    // Stays 0 when the file has no "time:" line, which is what makes that replay end after one
    // step.
    driver.replayDuration = 0;
    ASSERT_TRUE(world.StepUntilInited(driver));
    // Line the frames up so that the first counted frame's count is a multiple of 6.
    if (c.m_TimeLine)
      while ((world.m_Engine.Time().FrameCount() + 1) % 6 != 0) world.m_Driver.Step();
    // The replay without a duration was not lined up above, since its single step would have been
    // spent there. The others may already have ticked, so only differences from here count.
    plat::LogCapture log;
    std::vector<int> ticks;
    int32_t before = ReplayWorld::FrameOf(driver);
    for (int i = 0; i < 6; ++i) {
      world.m_Driver.Step();
      const int32_t now = ReplayWorld::FrameOf(driver);
      ticks.push_back(now - before);
      before = now;
    }
    EXPECT_EQ(ticks, c.m_Ticks);
    // With a duration the end is out of reach: even four ticks a frame over at most 5 frames of
    // lining up and the 6 counted ones make 44 of the 80 recorded ticks.
    EXPECT_EQ(log.Contains(plat::LogLevel::Error, "replay end"), !c.m_TimeLine);
    // Removes the driver and runs one frame before the next case adds its own to the same engine.
    world.m_Engine.Destroy(&driver.GetGameObject());
    world.m_Driver.Step();
  }
}

// Each bad line is put in front of a good recording, so one error anywhere has to stop the whole
// replay: the driver pauses, never counts as read and does not tick.
TEST(ReplayDriver, AnErrorPausesForGoodAndIsLogged) {
  struct Case {
    const char* m_Name;
    std::string m_Line;
    const char* m_Logged;
  };
  ReplayWorld world;
  ASSERT_EQ(world.m_Error, "");
  const Recording rec = world.Record(2);
  // An input line is "##", the frame, two tabs and the record's bytes in decimal, each followed by
  // a comma. The rows break one part each; "time:inf" can be read as a number but is no usable
  // duration.
  const Case cases[] = {
      {"NotAByte", "##5\t\t1,2,x,", "is not a decimal byte"},
      {"ByteTooLarge", "##5\t\t256,", "is not a decimal byte"},
      {"BadFrame", "##5a\t\t1,", "bad frame number"},
      {"NoBytes", "##5", "needs a frame and its record bytes"},
      {"UnknownRecordType", "##5\t\t250,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", "line 1"},
      {"CutShortRecord", "##5\t\t1,", "line 1"},
      {"BadDuration", "time:soon", "bad duration"},
      {"InfiniteDuration", "time:inf", "bad duration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Name);
    plat::LogCapture log;
    ReplayDriver& driver = world.AddDriver(world.Write(std::string(c.m_Name) + ".txt", c.m_Line + "\n" + rec.m_Text),
                                           QelAssetBundleDownload::Instance() == nullptr);
    world.m_Driver.Steps(6);
    EXPECT_TRUE(driver.pause);
    EXPECT_FALSE(driver.m_bInited);
    // Both texts have to be in the same error entry, so an unrelated message cannot satisfy the
    // check.
    bool found = false;
    for (const plat::LogEntry& e : log.Entries())
      found |= e.m_Level == plat::LogLevel::Error && e.m_Text.find("replay stopped") != std::string::npos &&
               e.m_Text.find(c.m_Logged) != std::string::npos;
    EXPECT_TRUE(found) << c.m_Logged;
    EXPECT_EQ(ReplayWorld::FrameOf(driver), 0);
    EXPECT_FALSE(log.Contains(plat::LogLevel::Error, "replay end"));
    world.m_Engine.Destroy(&driver.GetGameObject());
    world.m_Driver.Step();
  }
  // A missing file, and one record followed by stray bytes.
  const std::size_t first = rec.m_Text.find("\n##") + 1;
  // The first input line without its line end. It closes with a comma, so adding "7," gives the
  // list one byte more than the record needs.
  const std::string firstInput = rec.m_Text.substr(first, rec.m_Text.find('\n', first) - first);
  for (const std::string& file : {world.m_Folder.string() + "/missing.txt", world.Write("extra.txt", firstInput + "7,\n")}) {
    SCOPED_TRACE(file);
    // The cases above left a downloader in the world, so none is added here.
    ReplayDriver& driver = world.AddDriver(file, false);
    world.m_Driver.Steps(6);
    EXPECT_TRUE(driver.pause);
    world.m_Engine.Destroy(&driver.GetGameObject());
    world.m_Driver.Step();
  }
}

// Without a downloader the driver neither reads its file nor treats the wait as an error. As soon
// as the component exists it goes on by itself.
TEST(ReplayDriver, WaitsForTheBundleDownloader) {
  ReplayWorld world;
  ASSERT_EQ(world.m_Error, "");
  const Recording rec = world.Record(2);
  ReplayDriver& driver = world.AddDriver(world.Write("wait.txt", rec.m_Text), false);
  world.m_Driver.Steps(5);
  EXPECT_FALSE(driver.m_bInited);
  EXPECT_FALSE(driver.pause);
  world.m_Engine.CreateObject("QelAssetBundleDownload").AddComponent<QelAssetBundleDownload>();
  EXPECT_TRUE(world.StepUntilInited(driver));
}

}  // namespace
