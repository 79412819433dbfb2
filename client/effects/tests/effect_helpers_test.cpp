// The effect helpers on plain objects, and the effects' timing rules that need no unit: the
// rocket phases of CallDown, the plasma field's width, Ravage's cones and Refraction's hand search.
#include <gtest/gtest.h>

#include "client/effects/AreaEffects.h"
#include "client/effects/EffectHelpers.h"
#include "client/effects/UnitEffects.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace {

TEST(PaticlePlayDelay, PlaysAfterItsFramesOnAFreshObjectAndInTheFirstFrameWhenEnabledAgain) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  plat::GameObject& o = engine.CreateObject("fx");
  // The object stays inactive until DelayFrame and Trails are filled in, so that its first
  // enabling already works with them.
  o.SetActive(false);
  auto& ps = o.AddComponent<plat::ParticleSystem>();
  // With play on awake off, the delay component is the only thing here that can start the
  // particles.
  ps.Main().m_PlayOnAwake = false;
  auto& trail = o.AddComponent<plat::TrailRenderer>();
  auto& delay = o.AddComponent<PaticlePlayDelay>();
  delay.DelayFrame = 3;
  delay.Trails.emplace_back(&trail);
  o.SetActive(true);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_FALSE(trail.Enabled());
  driver.Step();
  driver.Step();
  EXPECT_FALSE(ps.IsPlaying());
  driver.Step();  // the routine's third frame
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_TRUE(trail.Enabled());
  EXPECT_TRUE(delay.hadChecked);
  // IsPlaying would stay true through a restart, so the play count is what shows that the next
  // frame does not start the system a second time.
  const int plays = ps.PlayCount();
  driver.Step();  // the per-frame check finds it done
  EXPECT_EQ(ps.PlayCount(), plays);

  o.SetActive(false);
  o.SetActive(true);  // enabled again: switched off at once
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_FALSE(trail.Enabled());
  driver.Step();  // the frame counter is past DelayFrame already
  EXPECT_TRUE(ps.IsPlaying());
}

TEST(EffectHelpers, AScrollWrapsAtItsRangeAndASpinTurnsByItsRate) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  plat::GameObject& o = engine.CreateObject("cloud");
  // The first step moves x by 2 x 0.04 = 0.08, from 9.9 to 9.98, which is still inside the range;
  // the second would reach 10.06.
  o.GetTransform().SetPosition({9.9f, 2, -3});
  auto& move = o.AddComponent<LoopMoving>();
  move.XSpeed = 2;
  move.Ranges = {-10, 10};
  driver.Step(0.04f);
  EXPECT_NEAR(o.GetTransform().Position().x, 9.98f, 1e-4);
  driver.Step(0.04f);  // 10.06 is past 10: back to -10, height and depth kept
  EXPECT_EQ(o.GetTransform().Position(), plat::Vec3(-10, 2, -3));

  plat::GameObject& wheel = engine.CreateObject("wheel");
  wheel.AddComponent<FXRotation>().rotateVector = {0, 90, 0};
  // Ten steps of 0.1 s at 90 degrees a second make a quarter turn. Comparing by the angle between
  // the rotations allows for the small error that ten added turns leave.
  driver.Steps(10, 0.1f);
  EXPECT_NEAR(plat::Quat::Angle(wheel.GetTransform().Rotation(), plat::Quat::AngleAxis(90, plat::Vec3::Up())), 0, 0.01f);
}

TEST(EffectHelpers, TheAlphaLoopEasesBetweenItsTwoTargetsOnTheSharedMaterial) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  plat::GameObject& a = engine.CreateObject("a");
  plat::GameObject& b = engine.CreateObject("b");
  auto mat = plat::MakeMaterial(engine, "Glow", "Unlit/Transparent", {1, 1, 1, 1});
  // Both renderers hold the same material, so the loop on a also changes what b draws.
  a.AddComponent<plat::MeshRenderer>().SetSharedMaterial(mat);
  b.AddComponent<plat::MeshRenderer>().SetSharedMaterial(mat);
  auto& loop = a.AddComponent<MaterialAlphaLoop>();
  loop.Alphas = {0.2f, 1};
  loop.Speed = 5;
  std::vector<int> flips;
  float lowest = 1;
  // 400 steps of 0.02 s are 8 s, time enough for several changes of target.
  for (int i = 0; i < 400; ++i) {
    // curAlpha is read before and after each step, so a change is recorded in the step where it
    // happens.
    const int before = loop.curAlpha;
    driver.Step(0.02f);
    lowest = std::min(lowest, mat->GetColor("_Color").a);
    if (loop.curAlpha != before) flips.push_back(loop.curAlpha);
  }
  // Without enough flips the alternation check below would have nothing to compare and would pass
  // empty.
  ASSERT_GE(flips.size(), 3u);
  for (std::size_t i = 1; i < flips.size(); ++i) EXPECT_NE(flips[i], flips[i - 1]);  // it alternates
  // The alpha has to come within 0.01 of the lower target, 0.2, at some point in the run; turning
  // back earlier would fail here.
  EXPECT_LT(lowest, 0.21f);
  EXPECT_EQ(b.GetComponent<plat::MeshRenderer>()->SharedMaterial()->GetColor("_Color"), mat->GetColor("_Color"));
}

TEST(TrailRendererCleaner, TheTrailIsClearedWhenPutAwayAndDrawsAgainOnlyAfterItsDelay) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  plat::GameObject& o = engine.CreateObject("shot");
  auto& trail = o.AddComponent<plat::TrailRenderer>();
  o.AddComponent<TrailRendererCleaner>().delay = 0.2f;
  // No frame has run yet: adding the cleaner is enough to switch the trail off.
  EXPECT_FALSE(trail.Enabled());
  // 12 steps of 0.02 s are 0.24 s, just past the delay of 0.2 s.
  driver.Steps(12, 0.02f);
  EXPECT_TRUE(trail.Enabled());
  o.SetActive(false);
  EXPECT_FALSE(trail.Enabled());
  // The points must go as well: a trail that was only switched off would still hold its old path
  // when the object is used again from another place.
  EXPECT_EQ(trail.PointCount(), 0);
  o.SetActive(true);
  // The delay counts afresh from each enabling: after 5 steps only 0.1 s have passed and the trail
  // is still off, and 8 more bring it to 0.26 s.
  driver.Steps(5, 0.02f);
  EXPECT_FALSE(trail.Enabled());
  driver.Steps(8, 0.02f);
  EXPECT_TRUE(trail.Enabled());
}

TEST(FxCallDown, TheRocketPhasesFollowTheImpactTimesInOrder) {
  FxCallDown fx;
  fx.m_Duration1 = 2.5f;
  fx.m_Duration2 = 3.5f;
  // A time right on a limit still belongs to the earlier phase: 2.5, equal to m_Duration1, is
  // phase 3 and 2.6 is phase 4. Phase 0 stands both for the time before the first phase and for
  // the time after m_Duration2, so 3.6 gives 0 again.
  const struct {
    float t;
    int phase;
  } cases[] = {{0.5f, 0}, {1.0f, 0}, {1.2f, 1}, {1.5f, 1}, {1.7f, 2}, {2.0f, 2}, {2.1f, 3},
               {2.5f, 3}, {2.6f, 4}, {3.5f, 4}, {3.6f, 0}};
  for (const auto& c : cases) EXPECT_EQ(fx.PhaseAt(c.t), c.phase) << c.t;
}

TEST(FxAreaShapes, TheFieldWidensToItsRadiusAndClosesAndAConeRisesAndSinks) {
  // Opening, the width is 3 x 0.6 / 1.2 = 1.5. Closing, it follows the time left: at 1.8 of 2.4
  // that is 0.6, so 3 x 0.6 / 1.2 = 1.5 again.
  EXPECT_FLOAT_EQ(FxPlasmaField::Breadth(0.6f, 2.4f, 1.2f, 3), 1.5f);
  EXPECT_FLOAT_EQ(FxPlasmaField::Breadth(1.2f, 2.4f, 1.2f, 3), 3);
  EXPECT_FLOAT_EQ(FxPlasmaField::Breadth(1.8f, 2.4f, 1.2f, 3), 1.5f);
  EXPECT_FLOAT_EQ(FxPlasmaField::Breadth(2.4f, 2.4f, 1.2f, 3), 0);
  EXPECT_FLOAT_EQ(FxPlasmaField::Breadth(1, 0, 0, 3), 0);  // no duration: no field, no division by zero
  // The height climbs by 4 per unit of time, 0.125 x 4 = 0.5, to its peak of 1 at 0.25. It sinks
  // at the same slope, so 0.4 gives 1 - 0.15 x 4 = 0.4.
  EXPECT_FLOAT_EQ(FxRavage::ConeHeight(0.125f), 0.5f);
  EXPECT_FLOAT_EQ(FxRavage::ConeHeight(0.25f), 1);
  EXPECT_FLOAT_EQ(FxRavage::ConeHeight(0.4f), 0.4f);
}

TEST(FxRefraction, TheHandsAreFoundByNameWithTheirSideLetter) {
  plat::Engine engine;
  auto child = [&engine](plat::GameObject& parent, const char* name) -> plat::GameObject& {
    plat::GameObject& c = engine.CreateObject(name);
    c.GetTransform().SetParent(&parent.GetTransform(), false);
    return c;
  };
  plat::GameObject& model = engine.CreateObject("Model");
  plat::GameObject& spine = child(model, "Bip001 Spine");
  plat::GameObject& left = child(spine, "Bip001 L Hand");
  // This bone has the right side's letter and is created before the right hand, so a search that
  // went by the letter alone could return it instead.
  child(spine, "Bip001 R Forearm");
  plat::GameObject& right = child(spine, "Bip001 R Hand");
  // The pair holds the left hand first and the right hand second. Both are grandchildren of the
  // model, so the search has to go deeper than its direct children.
  auto [l, r] = FxRefraction::FindHands(model.GetTransform());
  EXPECT_EQ(l, &left.GetTransform());
  EXPECT_EQ(r, &right.GetTransform());
  // "rhand" with neither capital letter counts for no side; without a pair there are no hands.
  plat::GameObject& lone = engine.CreateObject("Lone");
  child(lone, "Bip001 L Palm");
  child(lone, "rhand");
  EXPECT_EQ(FxRefraction::FindHands(lone.GetTransform()).first, nullptr);
  // An inactive bone is left out.
  right.SetActive(false);
  EXPECT_EQ(FxRefraction::FindHands(model.GetTransform()).second, nullptr);
}

}  // namespace
