// Tweens sampled at known times: transforms, jumps, generic values, paths, sequences, weak handles, kill and death.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Tween.h"

using namespace plat;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct Widget : Component {
  Color m_Color = Color::White();
  float m_Fill = 0;
};

class PlatTween : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEchoToStderr(false); }
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) m_Engine.Step(dt);
  }
  Engine m_Engine;
};
}  // namespace

TEST_F(PlatTween, TransformTweensAreLinearAndCallBackOnce) {
  Transform& t = m_Engine.CreateObject("t").GetTransform();
  t.SetPosition({0, 0, 0});
  int done = 0;
  MoveTo(t, {10, 0, 0}, 1.0f).OnComplete([&] { ++done; });
  ScaleTo(t, {3, 3, 3}, 0.5f);
  RotateTo(t, Quat::Euler(0, 90, 0), 1.0f);
  Steps(3);
  ExpectNear(t.Position(), {3, 0, 0});
  ExpectNear(t.LocalScale(), {2.2f, 2.2f, 2.2f});
  ExpectNear(t.EulerAngles(), {0, 27, 0}, 1e-2f);
  Steps(7);
  ExpectNear(t.Position(), {10, 0, 0});
  Steps(3);
  EXPECT_EQ(done, 1);
  ExpectNear(t.LocalScale(), {3, 3, 3});
  // A tween made during a frame first moves in the next frame.
  MoveLocalTo(t, {0, 0, 0}, 0.5f);
  ExpectNear(t.LocalPosition(), {10, 0, 0});
  Steps(1);
  ExpectNear(t.LocalPosition(), {8, 0, 0});
}

TEST_F(PlatTween, GenericSettersDriveColourAlphaAndFill) {
  auto& w = m_Engine.CreateObject("w").AddComponent<Widget>();
  ColorTo(w, [&] { return w.m_Color; }, [&](Color c) { w.m_Color = c; }, Color(0, 0, 0, 1), 1.0f);
  FloatTo(w, [&] { return w.m_Fill; }, [&](float f) { w.m_Fill = f; }, 1.0f, 0.4f)
      .SetEase([](float x) { return x * x; });
  Steps(2);
  EXPECT_NEAR(w.m_Color.r, 0.8f, 1e-5f);
  EXPECT_NEAR(w.m_Fill, 0.25f, 1e-5f);
  KillTweens(w);  // stops where it is
  Steps(5);
  EXPECT_NEAR(w.m_Color.r, 0.8f, 1e-5f);
  AlphaTo(w, [&] { return w.m_Color; }, [&](Color c) { w.m_Color = c; }, 0.0f, 0.5f);
  Steps(1);
  EXPECT_NEAR(w.m_Color.a, 0.8f, 1e-5f);
  EXPECT_NEAR(w.m_Color.r, 0.8f, 1e-5f);
  KillTweens(w, true);  // jumps to the end
  EXPECT_EQ(w.m_Color.a, 0.0f);
}

TEST_F(PlatTween, UnscaledTweensMoveWhileTheGameIsPaused) {
  Transform& a = m_Engine.CreateObject("a").GetTransform();
  Transform& b = m_Engine.CreateObject("b").GetTransform();
  MoveTo(a, {1, 0, 0}, 1.0f);
  MoveTo(b, {1, 0, 0}, 1.0f).SetUnscaled();
  m_Engine.Time().SetTimeScale(0);
  Steps(5);
  ExpectNear(a.Position(), {0, 0, 0});
  ExpectNear(b.Position(), {0.5f, 0, 0});
}

TEST_F(PlatTween, PathsRunAtConstantSpeedThroughEveryPoint) {
  Transform& t = m_Engine.CreateObject("bolt").GetTransform();
  // Collinear points: the curve is the straight line, so speed is easy to check.
  PathTo(t, {{2, 0, 0}, {8, 0, 0}}, 0.8f);
  Steps(2);
  ExpectNear(t.Position(), {2, 0, 0}, 1e-3f);  // a quarter of the way along a length of 8
  Steps(6);
  ExpectNear(t.Position(), {8, 0, 0});
  const auto line = SamplePath({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 10);
  ASSERT_EQ(line.size(), 21u);
  ExpectNear(line[10], {1, 2, 0});
  ExpectNear(line[20], {2, 0, 0});

  // A curved flight (the combine fly): every frame covers the same length of curve.
  Transform& fly = m_Engine.CreateObject("fly").GetTransform();
  PathTo(fly, {{3, 3, 0}, {6, 0, 2}}, 0.8f);
  std::vector<float> legs;
  Vec3 last = fly.Position();
  for (int i = 0; i < 8; ++i) {
    Steps(1);
    legs.push_back(Vec3::Distance(last, fly.Position()));
    last = fly.Position();
  }
  ExpectNear(fly.Position(), {6, 0, 2});
  const auto [lo, hi] = std::minmax_element(legs.begin(), legs.end());
  EXPECT_GT(*lo, 0.9f * *hi) << "slowest leg " << *lo << ", fastest " << *hi;
}

TEST_F(PlatTween, JumpArcsAndLocalEulerTurns) {
  Transform& parent = m_Engine.CreateObject("popup").GetTransform();
  parent.SetPosition({100, 0, 0});
  Transform& text = m_Engine.CreateObject("Text").GetTransform();
  text.SetParent(&parent, false);
  // The critical number's hop: one jump of height 5 to a local point in 0.5 s.
  LocalJumpTo(text, {4, 0, 0}, 5, 1, 0.5f);
  struct Case { int steps; Vec3 local; };
  for (const Case& c : {Case{1, {0.8f, 3.2f, 0}}, Case{1, {1.6f, 4.8f, 0}}, Case{1, {2.4f, 4.8f, 0}}, Case{2, {4, 0, 0}}}) {
    Steps(c.steps);
    ExpectNear(text.LocalPosition(), c.local, 1e-4f);
  }
  Transform& world = m_Engine.CreateObject("hop").GetTransform();
  JumpTo(world, {4, 0, 0}, 1, 2, 0.4f);  // two hops: down to the line half way
  Steps(1);
  ExpectNear(world.Position(), {1, 1, 0}, 1e-4f);
  Steps(1);
  ExpectNear(world.Position(), {2, 0, 0}, 1e-4f);

  // Local Euler angles under a turned parent; the world rotation follows the parent.
  parent.SetRotation(Quat::Euler(0, 90, 0));
  LocalRotateTo(text, {0, 0, 90}, 0.4f);
  Steps(2);
  ExpectNear(text.LocalEulerAngles(), {0, 0, 45}, 1e-2f);
  Steps(2);
  ExpectNear(text.LocalEulerAngles(), {0, 0, 90}, 1e-2f);
}

TEST_F(PlatTween, HandlesReadNoneOnceTheTweenIsGone) {
  Transform& t = m_Engine.CreateObject("t").GetTransform();
  TweenRef move = MoveTo(t, {1, 0, 0}, 0.2f);
  EXPECT_TRUE(move.IsActive());
  Steps(3);
  EXPECT_FALSE(move);
  move.Kill();  // long after the tween was freed: nothing happens
  move.OnComplete([] { FAIL() << "a gone tween never calls back"; }).SetEase([](float x) { return x; });

  TweenRef killed = MoveTo(t, {2, 0, 0}, 1.0f);
  killed.Kill();
  EXPECT_FALSE(killed);
  Steps(2);
  ExpectNear(t.Position(), {1, 0, 0});

  GameObject& doomed = m_Engine.CreateObject("doomed");
  TweenRef orphan = MoveTo(doomed.GetTransform(), {5, 0, 0}, 1.0f);
  m_Engine.DestroyNow(&doomed);
  EXPECT_FALSE(orphan);  // its target is gone
  Steps(1);
  orphan.Kill(true);
  EXPECT_EQ(m_Engine.Service<TweenRunner>().RunningCount(), 0u);
}

TEST_F(PlatTween, SequencesRunInOrderAndTweensDieWithTheirTarget) {
  GameObject& obj = m_Engine.CreateObject("s");
  Transform& t = obj.GetTransform();
  std::vector<std::string> log;
  SequenceRef seq = NewSequence(m_Engine);
  seq.Append(MoveTo(t, {1, 0, 0}, 0.2f))
      .AppendInterval(0.1f)
      .AppendCallback([&] { log.push_back("mid"); })
      .Append(MoveTo(t, {1, 1, 0}, 0.2f))
      .OnComplete([&] { log.push_back("done"); });
  Steps(2);
  ExpectNear(t.Position(), {1, 0, 0});
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"mid"}));
  Steps(1);
  ExpectNear(t.Position(), {1, 0.5f, 0});
  Steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"mid", "done"}));
  EXPECT_FALSE(seq);

  int called = 0;
  MoveTo(t, {5, 5, 5}, 1.0f).OnComplete([&] { ++called; });
  m_Engine.Destroy(&obj);
  Steps(20);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(m_Engine.Service<TweenRunner>().RunningCount(), 0u);
}

TEST_F(PlatTween, KillingATargetStopsTheSequencesThatHoldItsTweens) {
  auto& w = m_Engine.CreateObject("w").AddComponent<Widget>();
  auto& other = m_Engine.CreateObject("other").AddComponent<Widget>();
  auto fill = [&](Widget& x, float to) {
    return FloatTo(x, [&x] { return x.m_Fill; }, [&x](float f) { x.m_Fill = f; }, to, 0.2f);
  };
  std::vector<std::string> log;
  // The critical number: hop, fade, then hand the widget back.
  SequenceRef seq = NewSequence(m_Engine);
  seq.Append(fill(w, 1)).Append(fill(other, 1)).AppendCallback([&] { log.push_back("recycle"); });
  Steps(1);
  KillTweens(w);
  EXPECT_FALSE(seq);
  Steps(5);
  EXPECT_NEAR(w.m_Fill, 0.5f, 1e-5f);
  EXPECT_EQ(other.m_Fill, 0.0f);
  EXPECT_TRUE(log.empty());

  // Killing with completion runs every step left, callbacks included, at once.
  w.m_Fill = other.m_Fill = 0;
  SequenceRef done = NewSequence(m_Engine);
  done.Append(fill(w, 1)).Append(fill(other, 1)).AppendCallback([&] { log.push_back("recycle"); });
  done.OnComplete([&] { log.push_back("end"); });
  Steps(1);
  KillTweens(other, true);
  EXPECT_EQ(w.m_Fill, 1.0f);
  EXPECT_EQ(other.m_Fill, 1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"recycle", "end"}));
}

TEST_F(PlatTween, ASequenceKilledByItsOwnStepsEndsOnce) {
  auto& w = m_Engine.CreateObject("w").AddComponent<Widget>();
  auto fill = [&w](float to) { return FloatTo(w, [&w] { return w.m_Fill; }, [&w](float f) { w.m_Fill = f; }, to, 0.2f); };
  std::vector<std::string> log;
  // Completed from inside a callback step: the steps after it run once, then the end.
  SequenceRef completed = NewSequence(m_Engine);
  completed.AppendCallback([&] {
    log.push_back("complete");
    completed.Kill(true);
  });
  completed.AppendCallback([&] { log.push_back("after"); }).OnComplete([&] { log.push_back("end"); });
  Steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"complete", "after", "end"}));

  // Killed from a tween step's completion: nothing after it runs.
  log.clear();
  SequenceRef killed = NewSequence(m_Engine);
  TweenRef first = fill(1);
  first.OnComplete([&] { killed.Kill(); });
  killed.Append(first).AppendCallback([&] { log.push_back("next"); }).Append(fill(0));
  killed.OnComplete([&] { log.push_back("end"); });
  Steps(6);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(w.m_Fill, 1.0f);
  EXPECT_FALSE(killed);
}

TEST_F(PlatTween, SequencesCannotHoldEachOther) {
  Steps(1);
  const std::uint32_t before = LiveObjectCount();
  LogCapture cap;
  SequenceRef a = NewSequence(m_Engine), b = NewSequence(m_Engine);
  int ends = 0;
  a.AppendInterval(0.1f).OnComplete([&] { ++ends; });
  b.AppendInterval(0.1f).OnComplete([&] { ++ends; });
  a.Append(b);
  b.Append(a);  // a holds b: refused
  EXPECT_EQ(cap.Count(LogLevel::Error), 1);
  Steps(5);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(LiveObjectCount(), before);  // both are gone
}
