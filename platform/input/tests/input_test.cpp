// Touches injected through their phases, two fingers, quick taps, the mouse as a finger, keys.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessDriver.h"
#include "platform/input/InputState.h"

using namespace plat;

namespace {
// Feeds touches, mouse and keys into an engine and checks the resulting input state after each
// frame. Phases flattens the touch list into a string such as "3:Moved 7:Began ", so one
// comparison covers ids, phases and order. The first test walks a table of frames, the second
// makes the input state from inside a component's update, and the third uses the mouse as a finger
// along with axes and keys.
std::string Phases(const InputState& in) {
  std::string s;
  for (const Touch& t : in.Touches()) {
    // Indexed by the phase's enum value, so the order must match TouchPhase.
    static const char* kNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    s += std::to_string(t.m_FingerId) + ":" + kNames[static_cast<int>(t.m_Phase)] + " ";
  }
  return s;
}
}  // namespace

TEST(PlatInput, TouchPhasesFrameByFrame) {
  Engine engine;
  HeadlessDriver driver(engine);
  InputState& in = engine.Service<InputState>();
  struct Frame {
    std::function<void()> inject;
    const char* expected;
  };
  // Each row is one frame: its events are injected, then one step runs. The rows share one input
  // state, so a row depends on those before it, and moving or removing one changes what later rows
  // should expect.
  const Frame frames[] = {
      {[&] { driver.TouchDown(3, {10, 10}); }, "3:Began "},
      {[] {}, "3:Stationary "},
      {[&] { driver.TouchMove(3, {14, 13}); driver.TouchDown(7, {100, 100}); }, "3:Moved 7:Began "},
      {[&] { driver.TouchMove(7, {100, 100}); }, "3:Stationary 7:Stationary "},
      {[&] { driver.TouchUp(3, {14, 13}); driver.TouchCancel(7, {101, 100}); }, "3:Ended 7:Canceled "},
      {[] {}, ""},
      // A tap inside one frame still shows both ends, and the id can be used again.
      {[&] { driver.TouchDown(3, {5, 5}); driver.TouchUp(3, {5, 5}); }, "3:Began "},
      {[] {}, "3:Ended "},
      {[] {}, ""},
      {[&] { driver.TouchUp(9, {1, 1}); driver.TouchMove(9, {1, 1}); }, ""},  // unknown finger
      // Lifted and put down again within one frame: the first touch still ends.
      {[&] { driver.TouchDown(3, {5, 5}); }, "3:Began "},
      {[&] { driver.TouchUp(3, {6, 5}); driver.TouchDown(3, {40, 40}); driver.TouchMove(3, {42, 40}); }, "3:Ended "},
      {[] {}, "3:Began "},
      {[] {}, "3:Stationary "},
      // Down, up and down again within one frame: a tap, then the next touch.
      {[&] { driver.TouchUp(3, {42, 40}); }, "3:Ended "},
      {[&] { driver.TouchDown(3, {1, 1}); driver.TouchUp(3, {1, 1}); driver.TouchDown(3, {2, 2}); }, "3:Began "},
      {[] {}, "3:Ended "},
      {[] {}, "3:Began "},
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    // Names the failing row in the test output.
    SCOPED_TRACE(i);
    frames[i].inject();
    driver.Step();
    EXPECT_EQ(Phases(in), frames[i].expected);
  }
  // The touch left at the end is the last down at (2, 2), which waited two frames behind the tap
  // before it.
  EXPECT_EQ(in.GetTouch(0)->m_Position, Vec2(2, 2));
}

TEST(PlatInput, AStateMadeInTheMiddleOfAFrameSeesThatFramesTouches) {
  struct Reader : Component {
    std::string m_Seen;
    void Update() override { m_Seen = Phases(GetEngine().Service<InputState>()); }
  };
  // No HeadlessDriver here: its constructor would make the input state up front, while this test
  // wants the reader's own Service call to make it.
  Engine late;
  auto& lateReader = late.CreateObject("reader").AddComponent<Reader>();
  late.Step(0.016f);
  late.Input().Push({InputEvent::Kind::TouchDown, 4, {5, 6}});
  late.Step(0.016f);  // the state is made in this frame's update
  EXPECT_EQ(lateReader.m_Seen, "4:Began ");
}

TEST(PlatInput, MoveDeltaMouseAsFingerAxisAndKeys) {
  Engine engine;
  HeadlessDriver driver(engine);
  InputState& in = engine.Service<InputState>();
  in.SetMouseAsTouch(true);
  in.SetAxisScale(0.5f);
  // The driver has no mouse helpers, so mouse events go straight into the engine's input queue.
  auto push = [&](InputEvent::Kind k, int id, Vec2 p) { engine.Input().Push({k, id, p}); };

  push(InputEvent::Kind::MouseDown, 0, {20, 30});
  driver.Step();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_EQ(Phases(in), "0:Began ");

  push(InputEvent::Kind::MouseMove, 0, {30, 30});
  driver.Step();
  // The button is still held, but its down flag lasts only for the frame of the press.
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_EQ(Phases(in), "0:Moved ");
  EXPECT_FLOAT_EQ(in.GetTouch(0)->m_DeltaPosition.x, 10);
  // 10 pixels from x = 20 to 30, times the axis scale of 0.5.
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 5);
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), 0);

  push(InputEvent::Kind::MouseUp, 0, {30, 30});
  driver.KeyDown(Key::Escape);
  driver.Step();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(Phases(in), "0:Ended ");
  // The release is at the place of the last move, so the mouse has not moved this frame.
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0);
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));

  driver.Step();
  // No new key event came in: the key stays held, while its down flag is gone.
  EXPECT_TRUE(in.GetKey(Key::Escape));
  EXPECT_FALSE(in.GetKeyDown(Key::Escape));
  driver.KeyUp(Key::Escape);
  driver.Step();
  EXPECT_TRUE(in.GetKeyUp(Key::Escape));
  EXPECT_FALSE(in.GetKey(Key::Escape));
  // The finger showed Ended two frames ago and left the list in the frame after.
  EXPECT_EQ(in.TouchCount(), 0);
  // No UI query is set, so the answer is false.
  EXPECT_FALSE(in.IsPointerOverUi(0));
}
