// Tweens sampled at known times: transforms, generic values, paths, sequences, kill and death.
#include <gtest/gtest.h>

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
}

TEST_F(PlatTween, SequencesRunInOrderAndTweensDieWithTheirTarget) {
  GameObject& obj = m_Engine.CreateObject("s");
  Transform& t = obj.GetTransform();
  std::vector<std::string> log;
  Sequence& seq = NewSequence(m_Engine);
  seq.Append(MoveTo(t, {1, 0, 0}, 0.2f))
      .AppendInterval(0.1f)
      .AppendCallback([&] { log.push_back("mid"); })
      .Append(MoveTo(t, {1, 1, 0}, 0.2f));
  seq.OnComplete([&] { log.push_back("done"); });
  Steps(2);
  ExpectNear(t.Position(), {1, 0, 0});
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"mid"}));
  Steps(1);
  ExpectNear(t.Position(), {1, 0.5f, 0});
  Steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"mid", "done"}));

  int called = 0;
  MoveTo(t, {5, 5, 5}, 1.0f).OnComplete([&] { ++called; });
  m_Engine.Destroy(&obj);
  Steps(20);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(m_Engine.Service<TweenRunner>().RunningCount(), 0u);
}
