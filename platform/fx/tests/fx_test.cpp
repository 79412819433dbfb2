// Particle system states: play, pause, stop with and without clearing, children, time, play on
// activation, the end of a cycle; and that the renderer draws the particles.
#include <gtest/gtest.h>

#include "platform/fx/ParticleSystem.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/render/RenderWorld.h"

using namespace plat;

TEST(PlatFxParticles, StatesWithChildren) {
  Engine engine;
  HeadlessDriver driver(engine);
  auto& root = engine.CreateObject("fx_ItemElecBolt");
  auto& ps = root.AddComponent<ParticleSystem>();
  ps.Main().m_PlayOnAwake = false;
  auto& child = engine.CreateObject("bolt");
  child.GetTransform().SetParent(&root.GetTransform());
  auto& childPs = child.AddComponent<ParticleSystem>();
  childPs.Main().m_PlayOnAwake = false;
  childPs.Emission().m_BurstCount = 5;
  EXPECT_TRUE(ps.IsStopped());

  ps.Play();  // with children
  driver.Step(0.1f);
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_TRUE(childPs.IsPlaying());
  EXPECT_EQ(childPs.ParticleCount(), 5 + 1);  // burst + 10/s over 0.1 s
  EXPECT_NEAR(ps.Time(), 0.1f, 1e-5f);

  ps.Pause();
  driver.Step(0.1f);
  EXPECT_TRUE(childPs.IsPaused());
  EXPECT_NEAR(ps.Time(), 0.1f, 1e-5f);
  ps.Play();  // resumes, no restart
  EXPECT_EQ(ps.PlayCount(), 1);
  EXPECT_TRUE(ps.IsPlaying());

  ps.Stop(false);  // only the root, keeping its particles to die out
  EXPECT_FALSE(ps.IsEmitting());
  EXPECT_TRUE(childPs.IsEmitting());
  ps.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(ps.IsStopped());
  EXPECT_TRUE(childPs.IsStopped());
  EXPECT_EQ(childPs.ParticleCount(), 0);

  childPs.Play(false);
  ps.SetTime(0);
  EXPECT_EQ(childPs.PlayCount(), 2);
  driver.Steps(60, 0.05f);  // 3 s: the 1 s cycle ended and its particles died
  EXPECT_TRUE(childPs.IsStopped());
}

TEST(PlatFxParticles, PlayOnActivationRestartsAndTheRendererDraws) {
  Engine engine;
  HeadlessDriver driver(engine);
  auto& cam = engine.CreateObject("cam");
  cam.AddComponent<Camera>();
  cam.GetTransform().SetPosition({0, 0, -5});
  auto& fx = engine.CreateObject("fx_Landing");
  auto& ps = fx.AddComponent<ParticleSystem>();
  ps.Main().m_Loop = true;
  ps.Emission().m_RateOverTime = 50;
  fx.AddComponent<ParticleSystemRenderer>();
  EXPECT_TRUE(ps.IsStopped());  // plays in its first frame
  driver.Step();
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.PlayCount(), 1);
  driver.Steps(10);
  EXPECT_GT(ps.ParticleCount(), 0);
  EXPECT_TRUE(engine.Service<RenderWorld>().WasDrawn("fx_Landing"));

  fx.SetActive(false);
  EXPECT_TRUE(ps.IsStopped());
  EXPECT_EQ(ps.ParticleCount(), 0);
  fx.SetActive(true);
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.PlayCount(), 2);
  EXPECT_FLOAT_EQ(ps.Time(), 0);
}
