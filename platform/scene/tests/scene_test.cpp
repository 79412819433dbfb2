// Frame order, activation, destroy, routines, delayed calls, scenes and transforms.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"

using namespace plat;

namespace {
// Drives an Engine by hand, one Step(dt) at a time, and compares what components and callbacks did
// with exact lists. Tracer writes its hook calls into g_Trace as tag:hook@frame, so one comparison
// checks both order and frame; Waiter logs the frames of its routines in the same way. A fixture
// test gets its own Engine, whose frame count is 0 until the first Step, and SetUp empties the
// shared trace. Expected frame numbers come from counting the Step calls so far, so an added Step
// shifts the numbers after it.
std::vector<std::string> g_Trace;

struct Tracer : Component {
  std::string m_Tag;
  explicit Tracer(std::string tag) : m_Tag(std::move(tag)) {}
  // Reads the frame number at the moment of the call, so a hook fired between two steps carries
  // the number of the frame that has just ended.
  void Put(const std::string& what) {
    g_Trace.push_back(m_Tag + ":" + what + "@" + std::to_string(GetEngine().Time().FrameCount()));
  }
  void OnCreate() override { Put("create"); }
  void OnEnable() override { Put("enable"); }
  void OnStart() override { Put("start"); }
  void Update() override { Put("update"); }
  void LateUpdate() override { Put("late"); }
  void OnDisable() override { Put("disable"); }
  void OnDestroy() override { Put("destroy"); }
};

struct Thrower : Component {
  void Update() override { throw std::runtime_error("update failed"); }
};

struct Waiter : Component {
  std::vector<std::string> m_Log;
  // Goes through the four kinds of wait in turn. Each wait counts from the moment it is reached,
  // so one late wake-up moves the later ones as well.
  Routine Steps() {
    m_Log.push_back("begin@" + Frame());
    co_await NextFrame();
    m_Log.push_back("next@" + Frame());
    co_await EndOfFrame();
    m_Log.push_back("eof@" + Frame());
    co_await WaitSeconds(0.5f);
    m_Log.push_back("scaled@" + Frame());
    co_await WaitUnscaledSeconds(0.3f);
    m_Log.push_back("unscaled@" + Frame());
  }
  // Ticks into the trace every frame, named, until stopped.
  Routine Ticks(std::string name) {
    while (true) {
      // name is a by-value parameter, so the coroutine keeps its own copy across the waits; a
      // reference to the caller's temporary would be gone by the second tick.
      g_Trace.push_back(name + "@" + Frame());
      co_await NextFrame();
    }
  }
  std::string Frame() { return std::to_string(GetEngine().Time().FrameCount()); }
};

std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
  std::vector<std::string> out;
  for (auto* o : objects) out.push_back(o->Name());
  return out;
}

class PlatScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    g_Trace.clear();
  }
  Engine m_Engine;
};
}  // namespace

// The three systems mark their phases in the trace, which shows where component hooks fall: start
// and update after input, late update between timers and render.
TEST_F(PlatScene, HooksRunInFrameOrder) {
  m_Engine.AddSystem(FramePhase::Input, [] { g_Trace.push_back("input"); });
  m_Engine.AddSystem(FramePhase::Timers, [] { g_Trace.push_back("timers"); });
  m_Engine.AddSystem(FramePhase::Render, [] { g_Trace.push_back("render"); });
  GameObject& a = m_Engine.CreateObject("a");
  a.AddComponent<Tracer>("a");
  m_Engine.Step(0.1f);
  // A component made during an update starts in the next frame.
  Engine& e = m_Engine;
  // The frame check limits it to one object. b is created and enabled at once in frame 2 but gets
  // no late update there; its start comes in frame 3, ahead of a's update.
  struct Spawner : Component {
    void Update() override {
      if (GetEngine().Time().FrameCount() == 2) GetEngine().CreateObject("b").AddComponent<Tracer>("b");
    }
  };
  a.AddComponent<Spawner>();
  m_Engine.Step(0.1f);
  m_Engine.Step(0.1f);
  // Only queues a, which still updates in frame 4; its disable and destroy come after render.
  e.Destroy(&a);
  m_Engine.Step(0.1f);
  const std::vector<std::string> expected = {
      "a:create@0", "a:enable@0",                                                  // inside AddComponent
      "input", "a:start@1", "a:update@1", "timers", "a:late@1", "render",        // frame 1
      "input", "a:update@2", "b:create@2", "b:enable@2", "timers", "a:late@2", "render",  // frame 2
      "input", "b:start@3", "a:update@3", "b:update@3", "timers", "a:late@3", "b:late@3", "render",
      "input", "a:update@4", "b:update@4", "timers", "a:late@4", "b:late@4", "render",
      "a:disable@4", "a:destroy@4"};
  EXPECT_EQ(g_Trace, expected);
}

// Update stores the number of fixed steps since the previous Update. The leading 2 shows that a
// frame's fixed steps run before its Update; otherwise the list would begin with 0.
TEST_F(PlatScene, FixedStepsFollowScaledTime) {
  struct Fixed : Component {
    std::vector<int> m_PerFrame;
    int m_Count = 0;
    void FixedUpdate() override { ++m_Count; }
    void Update() override {
      m_PerFrame.push_back(m_Count);
      m_Count = 0;
    }
  };
  auto& f = m_Engine.CreateObject("f").AddComponent<Fixed>();
  // Four frames make 0.2 s and 2+3+2+3 = 10 steps, so a step is 0.02 s. The remainder is carried:
  // 0.05 s holds two steps and leaves 0.01 s, which gives the next frame three.
  for (int i = 0; i < 4; ++i) m_Engine.Step(0.05f);
  // At scale 0 no scaled time passes, so no fixed step runs, yet Update still does and records the
  // 0.
  m_Engine.Time().SetTimeScale(0);
  m_Engine.Step(0.05f);
  m_Engine.Time().SetTimeScale(1);
  m_Engine.Step(5.0f);  // a long stall runs a bounded number of steps
  EXPECT_EQ(f.m_PerFrame, (std::vector<int>{2, 3, 2, 3, 0, 17}));
}

TEST_F(PlatScene, ActivationGatesChildrenAndNeverStartsTwice) {
  GameObject& parent = m_Engine.CreateObject("parent");
  GameObject& child = m_Engine.CreateObject("child");
  child.GetTransform().SetParent(&parent.GetTransform());
  child.AddComponent<Tracer>("c");
  m_Engine.Step(0.1f);
  // Disable comes at once, still in frame 1, and frame 2 passes without a hook. The second
  // activation gives enable@2 and an update in frame 3, with no second start.
  parent.SetActive(false);
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());
  m_Engine.Step(0.1f);
  parent.SetActive(true);
  m_Engine.Step(0.1f);
  const std::vector<std::string> expected = {"c:create@0", "c:enable@0", "c:start@1", "c:update@1", "c:late@1",
                                             "c:disable@1", "c:enable@2", "c:update@3", "c:late@3"};
  EXPECT_EQ(g_Trace, expected);

  // Creation waits for the first activation; a disabled component gets create but not enable.
  g_Trace.clear();
  GameObject& sleeper = m_Engine.CreateObject("sleeper");
  sleeper.SetActive(false);
  // On an inactive object even create is held back, so the trace stays empty until the activation
  // below.
  auto& t = sleeper.AddComponent<Tracer>("s");
  EXPECT_TRUE(g_Trace.empty());
  t.SetEnabled(false);
  sleeper.SetActive(true);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"s:create@3"}));

  // Added while inactive, first activated early in a frame (by a click in the input phase):
  // it starts in the next frame, as if it had been made in this one.
  g_Trace.clear();
  GameObject& panel = m_Engine.CreateObject("panel");
  panel.SetActive(false);
  panel.AddComponent<Tracer>("p");
  m_Engine.Step(0.1f);
  // The callback fires in frame 5. The input phase would be early enough to update p in that same
  // frame, but its start is expected in frame 6.
  const int click = m_Engine.AddSystem(FramePhase::Input, [&panel] { panel.SetActive(true); });
  m_Engine.Step(0.1f);
  m_Engine.RemoveSystem(click);
  m_Engine.Step(0.1f);
  // child from the first part is still active and keeps tracing, so only entries that begin with
  // p: are kept; rfind at position 0 is a prefix test.
  std::erase_if(g_Trace, [](const std::string& e) { return e.rfind("p:", 0) != 0; });
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"p:create@5", "p:enable@5", "p:start@6", "p:update@6", "p:late@6"}));
}

// Destroying the root takes kid along. Both still get their hooks in frame 2, and kid's teardown
// is over before root's own begins.
TEST_F(PlatScene, DestroyIsDeferredChildrenFirstAndHandlesDie) {
  GameObject& root = m_Engine.CreateObject("root");
  GameObject& kid = m_Engine.CreateObject("kid");
  kid.GetTransform().SetParent(&root.GetTransform());
  root.AddComponent<Tracer>("root");
  kid.AddComponent<Tracer>("kid");
  m_Engine.Step(0.1f);
  g_Trace.clear();
  Ref<GameObject> rRoot(root), rKid(kid);
  Ref<Tracer> rTracer(kid.GetComponent<Tracer>());
  m_Engine.Destroy(&root);
  EXPECT_TRUE(rRoot);  // still there until the end of the frame
  m_Engine.Step(0.1f);
  const std::vector<std::string> expected = {"root:update@2", "kid:update@2", "root:late@2", "kid:late@2",
                                             "kid:disable@2", "kid:destroy@2", "root:disable@2", "root:destroy@2"};
  EXPECT_EQ(g_Trace, expected);
  EXPECT_FALSE(rRoot);
  EXPECT_FALSE(rKid);
  EXPECT_FALSE(rTracer);
  EXPECT_TRUE(m_Engine.Roots().empty());

  // Immediate destroy: handles are none at once; a lone component can go too.
  GameObject& now = m_Engine.CreateObject("now");
  auto& comp = now.AddComponent<Tracer>("now");
  Ref<Tracer> rComp(comp);
  m_Engine.DestroyNow(&comp);
  EXPECT_FALSE(rComp);
  EXPECT_EQ(now.GetComponent<Tracer>(), nullptr);
  Ref<GameObject> rNow(now);
  m_Engine.DestroyNow(&now);
  EXPECT_FALSE(rNow);
  EXPECT_EQ(m_Engine.Find("now"), nullptr);
  m_Engine.Step(0.1f);
}

// bad is created first, so its throw comes before good's update in the same pass. Two steps give
// two log entries: a throw neither ends the pass nor switches the thrower off.
TEST_F(PlatScene, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  LogCapture cap;
  m_Engine.CreateObject("bad").AddComponent<Thrower>();
  m_Engine.CreateObject("good").AddComponent<Tracer>("good");
  m_Engine.Step(0.1f);
  m_Engine.Step(0.1f);
  EXPECT_EQ(cap.Count(LogLevel::Exception), 2);
  EXPECT_TRUE(cap.Contains(LogLevel::Exception, "update failed"));
  EXPECT_NE(std::find(g_Trace.begin(), g_Trace.end(), "good:update@2"), g_Trace.end());
}

TEST_F(PlatScene, RoutinesWakeInTheRightFrame) {
  // A scale other than 1 sets the two clocks apart, so a wait on the wrong one would wake in
  // another frame.
  m_Engine.Time().SetTimeScale(0.5f);
  GameObject& obj = m_Engine.CreateObject("w");
  auto& w = obj.AddComponent<Waiter>();
  w.StartRoutine("steps", w.Steps());  // frame 0
  // dt 0.2, scale 0.5: scaled time 0.1 per frame, unscaled 0.2.
  for (int i = 0; i < 12; ++i) m_Engine.Step(0.2f);
  // eof at frame 1 (scaled 0.1) -> scaled wait to 0.6 -> frame 6 (0.6) -> unscaled 1.2 + 0.3 -> frame 8.
  const std::vector<std::string> expected = {"begin@0", "next@1", "eof@1", "scaled@6", "unscaled@8"};
  // Frame 7 is at 1.4 s unscaled, short of the 1.5 s due, so the last wake-up falls in frame 8 at
  // 1.6 s.
  EXPECT_EQ(w.m_Log, expected);
}

// StartRoutine runs the body up to its first wait straight away, hence a@0 and b@0 before any
// step. Stopping one name must leave the other routine alone.
TEST_F(PlatScene, RoutinesStopByNameAndEndWithTheirObject) {
  GameObject& obj = m_Engine.CreateObject("w");
  auto& w = obj.AddComponent<Waiter>();
  w.StartRoutine("a", w.Ticks("a"));
  w.StartRoutine("b", w.Ticks("b"));
  m_Engine.Step(0.1f);  // both tick in frame 1
  w.StopRoutine("a");
  m_Engine.Step(0.1f);  // b alone
  obj.SetActive(false);
  m_Engine.Step(0.1f);  // none: deactivation ends routines
  obj.SetActive(true);
  m_Engine.Step(0.1f);  // and reactivation does not bring them back
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"a@0", "b@0", "a@1", "b@1", "b@2"}));
  {
    LogCapture cap;
    obj.SetActive(false);
    // The refused routine must not be kept for later: if the activation below started it, c would
    // tick among the d entries.
    w.StartRoutine("c", w.Ticks("c"));
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Routine \"c\" cannot start: \"w\" is inactive"));
  }
  obj.SetActive(true);
  g_Trace.clear();
  w.StartRoutine("d", w.Ticks("d"));
  // d ticked in frame 4 when it was started. The deferred destroy lets it tick in frame 5, and the
  // steps after that must add nothing.
  m_Engine.Destroy(&obj);
  m_Engine.Step(0.1f);  // ticks once more, then dies with its object at the end of the frame
  m_Engine.Step(0.1f);
  m_Engine.Step(0.1f);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"d@4", "d@5"}));
}

TEST_F(PlatScene, RoutinesKeepTheirCallableAndRefuseWhatMayDangle) {
  GameObject& obj = m_Engine.CreateObject("w");
  auto& w = obj.AddComponent<Waiter>();
  {
    std::string label = "hop";  // gone before the routine first resumes
    // Passing the callable and its arguments apart lets StartRoutine keep the lambda while the
    // routine runs. A coroutine lambda reads its captures through the closure object, not from its
    // own frame, so the closure must outlive every suspension.
    w.StartRoutine(
        "kept",
        [label](int count) -> Routine {
          for (int i = 0; i < count; ++i) {
            g_Trace.push_back(label + std::to_string(i));
            co_await NextFrame();
          }
        },
        2);
  }
  {
    // A lambda called on the spot: its captures die at the end of this statement.
    LogCapture cap;
    // StartRoutine gets only the finished Routine here and cannot keep the closure, from which
    // label would be read after the wait. It is refused, so the label must not show up in the
    // trace.
    w.StartRoutine("dangling", [label = std::string("dangling")]() -> Routine {
      co_await NextFrame();
      g_Trace.push_back(label);
    }());
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Routine \"dangling\" on \"w\" is refused: start a lambda or a free "
                                              "function through StartRoutine(name, callable, args...)"));
  }
  // A routine of another component ends when that component goes, whoever runs it.
  GameObject& lender = m_Engine.CreateObject("lender");
  auto& other = lender.AddComponent<Waiter>();
  // w runs a body that uses other's members, so the routine has to stop when other goes, although
  // w lives on.
  w.StartRoutine("borrowed", other.Ticks("other"));
  m_Engine.Step(0.1f);
  m_Engine.DestroyNow(&lender);
  for (int i = 0; i < 3; ++i) m_Engine.Step(0.1f);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"hop0", "other@0", "hop1", "other@1"}));
}

// The callbacks record the frame number for a wanted call and -1 or -2 for one that should be
// dead, so a wrong entry tells which call it was.
TEST_F(PlatScene, DelayedCallsFireAtOrAfterTheDelayAndDieWithTheComponent) {
  GameObject& obj = m_Engine.CreateObject("o");
  auto& t = obj.AddComponent<Tracer>("o");
  std::vector<std::int64_t> fired;
  m_Engine.Step(0.02f);
  t.Invoke("EnableModelTransform", 0.05f, [&] { fired.push_back(m_Engine.Time().FrameCount()); });
  EXPECT_TRUE(t.IsInvoking("EnableModelTransform"));
  t.Invoke("cancelled", 0.01f, [&] { fired.push_back(-1); });
  t.CancelInvoke("cancelled");
  // At frame 3 the time is 0.06 s, short of the 0.07 s due. The steps run on to 0.12 s and would
  // catch a second firing.
  for (int i = 0; i < 5; ++i) m_Engine.Step(0.02f);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{4}));  // 0.02 + 0.05 = 0.07 -> time 0.08
  EXPECT_FALSE(t.IsInvoking("EnableModelTransform"));

  t.Invoke("late", 0.1f, [&] { fired.push_back(-2); });
  // The component goes at the end of the next frame, at 0.14 s, before the call is due at 0.22 s;
  // ten steps run on to 0.32 s.
  m_Engine.Destroy(&t);
  for (int i = 0; i < 10; ++i) m_Engine.Step(0.02f);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(PlatScene, SceneLoadsKeepPersistentObjects) {
  int builds = 0;
  // The builder runs when the load is carried out, inside a Step, and not on registration; builds
  // counts those runs.
  m_Engine.RegisterScene("bootstrap", [&](Engine& e) {
    ++builds;
    e.CreateObject("stage").AddComponent<Tracer>("stage");
  });
  m_Engine.RegisterScene("dummy", [](Engine& e) { e.CreateObject("dummy"); });
  GameObject& managers = m_Engine.CreateObject("managers");
  GameObject& kid = m_Engine.CreateObject("input");
  kid.GetTransform().SetParent(&managers.GetTransform());
  m_Engine.KeepAcrossLoads(kid);  // marks its root
  m_Engine.CreateObject("loose");
  // Only books the change, so the active name stays as it was until the next Step.
  m_Engine.LoadScene("bootstrap");
  EXPECT_EQ(m_Engine.ActiveSceneName(), "");
  m_Engine.Step(0.1f);
  EXPECT_EQ(m_Engine.ActiveSceneName(), "bootstrap");
  EXPECT_EQ(Names(m_Engine.Roots()), (std::vector<std::string>{"managers", "stage"}));
  Ref<GameObject> stage(m_Engine.Find("stage"));
  m_Engine.LoadScene("dummy");
  m_Engine.Step(0.1f);
  EXPECT_FALSE(stage);
  EXPECT_NE(m_Engine.Find("managers/input"), nullptr);
  EXPECT_EQ(Names(m_Engine.Roots()), (std::vector<std::string>{"managers", "dummy"}));
  LogCapture cap;
  m_Engine.LoadScene("nowhere");
  m_Engine.Step(0.1f);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "Scene \"nowhere\" is not registered"));
  EXPECT_EQ(m_Engine.ActiveSceneName(), "dummy");
  EXPECT_EQ(builds, 1);
}

namespace {
// Quaternion rotations leave small float errors, so each axis is compared within 0.0001 instead of
// exactly.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST_F(PlatScene, TransformsParentFindAndTurn) {
  Transform& board = m_Engine.CreateObject("board").GetTransform();
  board.SetPosition({10, 0, 0});
  board.SetRotation(Quat::Euler(0, 90, 0));
  board.SetLocalScale({2, 2, 2});
  Transform& unit = m_Engine.CreateObject("unit").GetTransform();
  unit.SetPosition({10, 0, 2});
  // The unit is 2 along world z from the board. A yaw of 90 degrees points the board's x axis
  // along world -z, so the offset is -2 on that axis, and the board's scale of 2 makes it -1. The
  // unit's scale of 1 becomes 0.5 likewise.
  unit.SetParent(&board);  // keeps the world pose
  ExpectNear(unit.Position(), {10, 0, 2});
  ExpectNear(unit.LocalPosition(), {-1, 0, 0});
  ExpectNear(unit.LocalScale(), {0.5f, 0.5f, 0.5f});
  Transform& model = m_Engine.CreateObject("model").GetTransform();
  model.SetParent(&unit, false);  // keeps the local pose
  ExpectNear(model.Position(), {10, 0, 2});
  EXPECT_EQ(m_Engine.Find("board/unit/model"), &model.GetGameObject());
  EXPECT_EQ(board.Find("unit/none"), nullptr);
  EXPECT_EQ(board.Find("unit//model"), nullptr);
  // Depth-first by name: the first match down the first child's line before a later sibling.
  Transform& lateModel = m_Engine.CreateObject("model").GetTransform();
  // This second model is a direct child of board and so nearer than the first, but it comes after
  // unit, whose line is searched to the end first.
  lateModel.SetParent(&board, false);
  EXPECT_EQ(board.FindDeep("model"), &model);
  EXPECT_EQ(model.FindDeep("model"), nullptr);  // never itself
  EXPECT_EQ(board.FindDeep("nowhere"), nullptr);
  EXPECT_EQ(&model.Root(), &board);
  ExpectNear(board.InverseTransformPoint(model.Position()), {-1, 0, 0});
  {
    LogCapture cap;
    // model is below board, so this would close a loop in the hierarchy; it is refused with one
    // error and board stays a root.
    board.SetParent(&model);
    EXPECT_EQ(board.Parent(), nullptr);
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
  }

  Transform& t = m_Engine.CreateObject("t").GetTransform();
  t.SetPosition({1, 0, 0});
  // Moves the position and turns the facing alike: (1, 0, 0) goes to (0, 0, -1), and forward goes
  // from z to x.
  t.RotateAround({0, 0, 0}, Vec3::Up(), 90);
  ExpectNear(t.Position(), {0, 0, -1});
  ExpectNear(t.Forward(), {1, 0, 0});
  t.LookAt({0, 0, 5});
  ExpectNear(t.Forward(), {0, 0, 1});
  t.LookAt(t.Position());  // no direction: unchanged
  ExpectNear(t.Forward(), {0, 0, 1});
}

// b is nearer to root than a1, yet a1's Tracer is found first, since a's whole line comes before
// b. With a inactive, a1 is passed over too unless inactive objects are asked for.
TEST_F(PlatScene, ComponentSearchIsDepthFirstAndHonoursInactive) {
  GameObject& root = m_Engine.CreateObject("root");
  GameObject& a = m_Engine.CreateObject("a");
  GameObject& b = m_Engine.CreateObject("b");
  GameObject& a1 = m_Engine.CreateObject("a1");
  a.GetTransform().SetParent(&root.GetTransform());
  b.GetTransform().SetParent(&root.GetTransform());
  a1.GetTransform().SetParent(&a.GetTransform());
  auto& t1 = a1.AddComponent<Tracer>("a1");
  auto& t2 = b.AddComponent<Tracer>("b");
  EXPECT_EQ(root.GetComponentInChildren<Tracer>(), &t1);
  a.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Tracer>(), &t2);
  EXPECT_EQ(root.GetComponentInChildren<Tracer>(true), &t1);
  EXPECT_EQ(root.GetComponentsInChildren<Tracer>(true).size(), 2u);
  EXPECT_EQ(root.GetComponentsInChildren<Transform>().size(), 2u);  // root and b
  EXPECT_EQ(root.GetComponent<Transform>(), &root.GetTransform());
}

namespace {
// A component with links inside and outside its hierarchy, checking them when it wakes.
struct Row : Component {
  Ref<Transform> m_Icon;    // a child: the copy's own child
  Ref<Component> m_Shared;  // outside: the same for both
  int m_Value = 0;
  // The icon's name when OnCreate ran, which tells whether the links were in place by then.
  std::string m_SeenAtCreate;
  // The copy constructor carries the handles over as they are, so m_Icon still points at the
  // original's child until OnCopied corrects it.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Row>(*this); }
  // AddComponent runs this before the test sets m_Icon, hence the null check and the value "none"
  // in the original.
  void OnCreate() override { m_SeenAtCreate = m_Icon ? m_Icon->GetGameObject().Name() : "none"; }
  // Has to run before OnCreate, which reads m_Icon. m_Shared is not remapped, so both rows keep
  // the same target.
  void OnCopied(const CopyMap& map) override { m_Icon = map.Remap(m_Icon); }
};
}  // namespace

TEST_F(PlatScene, CopiesOfLiveObjectsAreWholeBeforeTheyWake) {
  GameObject& list = m_Engine.CreateObject("List");
  GameObject& row = m_Engine.CreateObject("Row");
  row.GetTransform().SetParent(&list.GetTransform());
  row.GetTransform().SetLocalPosition({0, -120, 0});
  row.SetLayer(5);
  GameObject& icon = m_Engine.CreateObject("Icon");
  icon.GetTransform().SetParent(&row.GetTransform(), false);
  icon.GetTransform().SetLocalScale({2, 2, 2});
  GameObject& hidden = m_Engine.CreateObject("Badge");
  hidden.GetTransform().SetParent(&icon.GetTransform(), false);
  hidden.SetActive(false);
  hidden.AddComponent<Tracer>("badge");  // a kind that cannot be copied
  Tracer& outside = m_Engine.CreateObject("Manager").AddComponent<Tracer>("manager");
  Row& r = row.AddComponent<Row>();
  r.m_Icon = &icon.GetTransform();
  r.m_Shared = &outside;
  r.m_Value = 7;
  m_Engine.Step(0.1f);

  LogCapture cap;
  GameObject& copy = m_Engine.Copy(row, &list.GetTransform());
  EXPECT_EQ(copy.Name(), "Row(Clone)");
  EXPECT_EQ(copy.GetTransform().Parent(), &list.GetTransform());
  EXPECT_EQ(copy.GetTransform().LocalPosition(), Vec3(0, -120, 0));
  EXPECT_EQ(copy.Layer(), 5);
  Transform* copiedIcon = copy.GetTransform().Find("Icon");
  ASSERT_NE(copiedIcon, nullptr);
  EXPECT_NE(copiedIcon, &icon.GetTransform());
  EXPECT_EQ(copiedIcon->LocalScale(), Vec3(2, 2, 2));
  GameObject* copiedBadge = m_Engine.Find("List/Row(Clone)/Icon/Badge");
  ASSERT_NE(copiedBadge, nullptr);
  EXPECT_FALSE(copiedBadge->ActiveSelf());
  EXPECT_EQ(copiedBadge->GetComponent<Tracer>(), nullptr);
  EXPECT_EQ(cap.Count(LogLevel::Warning), 1);
  Row* copied = copy.GetComponent<Row>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->m_Value, 7);
  EXPECT_EQ(copied->m_Icon.Get(), copiedIcon);            // re-pointed at the copy's own child
  EXPECT_EQ(copied->m_Shared.Get(), &outside);             // kept
  EXPECT_EQ(copied->m_SeenAtCreate, "Icon");               // woke with its links in place
  EXPECT_EQ(r.m_Icon.Get(), &icon.GetTransform());         // the original is untouched
  // A copy of an inactive object stays asleep until activated.
  row.SetActive(false);
  GameObject& asleep = m_Engine.Copy(row);
  EXPECT_FALSE(asleep.ActiveSelf());
  EXPECT_EQ(asleep.GetComponent<Row>()->m_SeenAtCreate, "none");  // the original's, copied: not woken
  asleep.SetActive(true);
  EXPECT_EQ(asleep.GetComponent<Row>()->m_SeenAtCreate, "Icon");
}

TEST(PlatSceneLayers, NamesAndNumbersBothWays) {
  Log::SetEchoToStderr(false);
  struct Case { const char* name; int layer; };
  for (const Case& c : {Case{"Default", 0}, Case{"UI", 5}, Case{"Card", 8}, Case{"card", -1}, Case{"", -1}}) {
    EXPECT_EQ(Layers::NameToLayer(c.name), c.layer) << c.name;
    if (c.layer >= 0) {
      EXPECT_EQ(Layers::LayerToName(c.layer), c.name);
    }
  }
  EXPECT_EQ(Layers::LayerToName(3), "");
  EXPECT_EQ(Layers::LayerToName(40), "");
  EXPECT_TRUE(Layers::SetLayerName(9, "Champion"));
  // Nowhere has no layer and adds no bit, so the mask is 256 + 512 = 768.
  EXPECT_EQ(Layers::Mask({"Card", "Champion", "Nowhere"}), (1u << 8) | (1u << 9));
  LogCapture cap;
  EXPECT_FALSE(Layers::SetLayerName(5, "Menu"));       // the engine's own
  EXPECT_FALSE(Layers::SetLayerName(10, "Card"));      // taken
  EXPECT_FALSE(Layers::SetLayerName(32, "Outside"));
  EXPECT_EQ(cap.Count(LogLevel::Warning), 3);
  EXPECT_EQ(Layers::LayerToName(5), "UI");
}

namespace {
// Its destruction hook adds a component to another object (set by the test).
struct LateAdder : Component {
  GameObject* m_Other = nullptr;
  Tracer* m_Added = nullptr;
  // Runs inside the teardown pass, so AddComponent is called while the engine is destroying
  // objects.
  void OnDestroy() override {
    if (m_Other) m_Added = &m_Other->AddComponent<Tracer>("late");
  }
};
// Its destruction hook makes a new root object, once.
struct Spawner : Component {
  // The new object carries a Tracer and not another Spawner, so tearing it down makes nothing
  // further and the unload comes to an end.
  void OnDestroy() override { GetEngine().CreateObject("orphan").AddComponent<Tracer>("orphan"); }
};
}  // namespace

// An object destroyed at once keeps its memory to the end of the frame; nothing may link to it
// in that time, or the link outlives it.
TEST_F(PlatScene, ADyingObjectRefusesNewLinksAndComponents) {
  LogCapture cap;
  GameObject& live = m_Engine.CreateObject("live");
  GameObject& dead = m_Engine.CreateObject("dead");
  GameObject& kid = m_Engine.CreateObject("kid");
  GameObject& original = m_Engine.CreateObject("original");
  original.AddComponent<Tracer>("original");
  m_Engine.Step(0.1f);
  // dead stays a usable reference until the next Step, and the calls up to there depend on it. The
  // two SetParent calls, AddComponent and Copy log one error each, four in all.
  m_Engine.DestroyNow(&dead);

  kid.GetTransform().SetParent(&dead.GetTransform());   // onto the dead transform
  dead.GetTransform().SetParent(&live.GetTransform());  // the dead transform under a live one
  EXPECT_EQ(kid.GetTransform().Parent(), nullptr);
  EXPECT_EQ(live.GetTransform().ChildCount(), 0);
  // AddComponent returns a reference and cannot answer with null; the refusal shows in the handle,
  // which is empty.
  Tracer& refused = dead.AddComponent<Tracer>("refused");
  EXPECT_FALSE(Ref<Tracer>(refused));
  GameObject& copy = m_Engine.Copy(original, &dead.GetTransform());
  EXPECT_FALSE(Ref<GameObject>(copy));
  EXPECT_EQ(m_Engine.Find("original(Clone)"), nullptr);
  EXPECT_EQ(cap.Count(LogLevel::Error), 4);

  // A destruction hook that adds a component to an object torn down earlier in the same pass.
  GameObject& first = m_Engine.CreateObject("first");
  GameObject& second = m_Engine.CreateObject("second");
  auto& adder = second.AddComponent<LateAdder>();
  adder.m_Other = &first;
  m_Engine.Step(0.1f);
  g_Trace.clear();
  // The order matters: first is torn down before second, so second's OnDestroy meets an object
  // already on its way out.
  m_Engine.Destroy(&first);
  m_Engine.Destroy(&second);
  m_Engine.Step(0.1f);
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "A (anonymous namespace)::Tracer cannot be added to \"first\": it is being destroyed"));
  for (int i = 0; i < 2; ++i) m_Engine.Step(0.1f);
  EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "late:create@4"), 0);  // the refused component never ran
  EXPECT_EQ(Names(m_Engine.Roots()), (std::vector<std::string>{"live", "kid", "original"}));
}

TEST_F(PlatScene, ObjectsMadeWhileASceneUnloadsGoWithIt) {
  m_Engine.RegisterScene("next", [](Engine& e) { e.CreateObject("built"); });
  m_Engine.CreateObject("old").AddComponent<Spawner>();
  m_Engine.Step(0.1f);
  m_Engine.LoadScene("next");
  // Within this one Step the unload destroys old, whose hook makes orphan; orphan has to go as
  // well, leaving only what the builder made.
  m_Engine.Step(0.1f);
  EXPECT_EQ(Names(m_Engine.Roots()), (std::vector<std::string>{"built"}));
}
