// The headless driver: input arrives in the next frame, the tree dump, the clock and the log.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessDriver.h"

using namespace plat;

namespace {
// Steps an engine through a headless driver and checks what one component sees. TouchLog writes
// each frame event as frame:kind:id@x during its update, so the test can tell in which frame an
// event arrived and in what order. The same run then checks the tree dump, the manual clock and
// the log capture.
struct TouchLog : Component {
  std::vector<std::string> m_Seen;
  void Update() override {
    for (const InputEvent& e : GetEngine().Input().FrameEvents())
      m_Seen.push_back(std::to_string(GetEngine().Time().FrameCount()) + ":" + std::to_string(static_cast<int>(e.m_Kind)) +
                       ":" + std::to_string(e.m_Id) + "@" + std::to_string(static_cast<int>(e.m_Position.x)));
  }
};
}  // namespace

TEST(PlatHeadless, DrivesFramesInputTreeClockAndLog) {
  Log::SetEchoToStderr(false);
  Engine engine;
  HeadlessDriver driver(engine);
  GameObject& board = engine.CreateObject("board");
  auto& log = board.AddComponent<TouchLog>();
  GameObject& cell = engine.CreateObject("cell");
  cell.GetTransform().SetParent(&board.GetTransform());
  cell.GetTransform().SetLocalPosition({1, 0, 2});
  board.GetTransform().SetPosition({0.5f, 0, 0});
  cell.SetActive(false);

  driver.Step(0.5f);  // start
  driver.TouchDown(3, {10, 20});
  driver.TouchMove(3, {12, 20});
  driver.Step(0.5f);
  driver.TouchUp(3, {12, 20});
  driver.KeyDown(27);
  driver.Step(0.5f);
  driver.Step(0.5f);
  // Events pushed after the first step show up in frame 2, and the key event has x = 0 because
  // KeyDown passes an empty position.
  EXPECT_EQ(log.m_Seen, (std::vector<std::string>{"2:0:3@10", "2:1:3@12", "3:2:3@12", "3:4:27@0"}));

  EXPECT_EQ(driver.DumpTree(),
            "board local=(0.5,0,0) world=(0.5,0,0)\n"
            "  cell [inactive] local=(1,0,2) world=(1.5,0,2)\n");
  // Four steps of 0.5 s make 2 s.
  EXPECT_EQ(Clock().MonotonicTicks(), 2 * kTicksPerSecond);
  EXPECT_EQ(Clock().LocalTicks(), kUnixEpochTicks + 2 * kTicksPerSecond);
  Log::Warning("seen");
  EXPECT_TRUE(driver.Log().Contains(LogLevel::Warning, "seen"));
  int frames = 0;
  EXPECT_TRUE(driver.StepUntil([&] { return ++frames == 3; }, 10));
  // Four single steps plus the three StepUntil needed.
  EXPECT_EQ(engine.Time().FrameCount(), 7);
}
