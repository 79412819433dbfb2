// The render settings' global shader values, the planar shadow matrix, the grey fade's timing
// and image pass, the material pass with its depth wish, the light map set-up and the gradient.
#include <gtest/gtest.h>

#include "client/effects/RenderSetting.h"
#include "client/effects/ScreenEffects.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace {

using plat::Color;
using plat::Vec3;

TEST(RenderSetting, TheShadowMatrixProjectsAlongTheLightOntoItsPlane) {
  const plat::Mat4 m = RenderSetting::GetShadowMatrix({0.5f, 1, -0.2f}, 0);
  // The point stands 2 above the plane, so it slides back 2 times the light vector: x = 1 - 2 x
  // 0.5 = 0, y = 2 - 2 = 0, z = 3 + 2 x 0.2 = 3.4.
  const Vec3 p = m.MultiplyPoint3x4({1, 2, 3});
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 0, 1e-6);
  EXPECT_NEAR(p.z, 3.4f, 1e-6);
  // A zero fourth row gives w = 0 for every point, so the result must be used without a
  // perspective divide.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m.At(3, c), 0) << c;  // the fourth row stays zero
  // Onto a raised plane: the point lands at its height.
  const plat::Mat4 raised = RenderSetting::GetShadowMatrix({-0.4f, 1, -0.2f}, 0.1f);
  EXPECT_NEAR(raised.MultiplyPoint3x4({3, 2, 1}).y, 0.1f, 1e-6);
  // From height 2 down to 0.1 is a drop of 1.9, and the light's x of -0.4 turns that into a shift
  // of +0.76.
  EXPECT_NEAR(raised.MultiplyPoint3x4({3, 2, 1}).x, 3 + 0.4f * 1.9f, 1e-5);
}

TEST(RenderSetting, HomeAndBattleSetTheirGlobalValues) {
  plat::Engine engine;
  plat::ShaderLibrary& s = engine.Service<plat::ShaderLibrary>();
  RenderSetting::Init();
  const Vec3 light = s.GetGlobalVector("_LightingToon_LightDir");
  // The direction is of unit length: 0.8944 squared plus 0.4472 squared is 1.
  EXPECT_NEAR(light.x, 0.8944272f, 1e-6);
  EXPECT_NEAR(light.y, 0.4472136f, 1e-6);
  EXPECT_EQ(light.z, 0);

  RenderSetting::SetOutlineBattle();
  EXPECT_EQ(s.GetGlobalFloat("_Outline"), 0.003f);
  EXPECT_EQ(s.GetGlobalFloat("_OutlineBattleShop"), 0.0015f);
  EXPECT_EQ(s.GetGlobalColor("_OutlineColor"), Color(0, 0, 0, 1));
  // The menu call comes after the battle call so that a change shows: _Outline halves to 0.0015,
  // while _OutlineBattleShop keeps its value.
  RenderSetting::SetOutlineMenu();
  EXPECT_EQ(s.GetGlobalFloat("_Outline"), 0.0015f);
  EXPECT_EQ(s.GetGlobalFloat("_OutlineBattleShop"), 0.0015f);

  RenderSetting::ShowBattleShadow();
  EXPECT_EQ(s.GetGlobalFloat("_Shadow_Sink"), 1);
  // Row 1, column 3 is the constant part of the projected y, so it reads as the height of the
  // shadow plane.
  EXPECT_NEAR(s.GetGlobalMatrix("_ShadowProjector").At(1, 3), 0.1f, 1e-6);
  // -100 puts the home shadow plane far below everything.
  RenderSetting::ShowHomeViewShadow(-100);
  // The battle call above left this at 1, so the 0 comes from the home call.
  EXPECT_EQ(s.GetGlobalFloat("_Shadow_Sink"), 0);
  EXPECT_NEAR(s.GetGlobalMatrix("_ShadowProjector").MultiplyPoint3x4({0, 1, 0}).y, -100, 1e-4);
  // The chest shadow changes the projection only.
  RenderSetting::SetChestShadow({0, 1, 0}, 2);
  EXPECT_NEAR(s.GetGlobalMatrix("_ShadowProjector").At(1, 3), 2, 1e-6);
  // Still the 0 that the home call set; the chest call is given only a light direction and a
  // height.
  EXPECT_EQ(s.GetGlobalFloat("_Shadow_Sink"), 0);
}

// The image pass the camera's last frame holds, or none.
const plat::DrawCommand* ImagePass(plat::Engine& engine) {
  // The result points into the last frame's commands, so the tests use it before they step the
  // driver again and then ask anew.
  for (const plat::DrawCommand& c : engine.Service<plat::RenderWorld>().LastFrame().Commands())
    if (c.m_Kind == plat::DrawCommand::Kind::Image) return &c;
  return nullptr;
}

TEST(GrayEffect, GreysOverItsTimeThenCallsBackAndGoes) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  engine.Service<plat::RenderWorld>().SetScreenSize({100, 100});
  plat::GameObject& cam = engine.CreateObject("cam");
  cam.AddComponent<plat::Camera>();
  GrayEffect& gray = cam.AddComponent<GrayEffect>();
  driver.Step(0.1f);
  EXPECT_EQ(ImagePass(engine), nullptr);  // grey 0 until a fade runs
  // The first callback would add 1 and the second adds 10, so the total tells which of them ran
  // and how often.
  int called = 0;
  gray.ShowGrayScreen(2, [&called] { ++called; });
  // 8 x 0.125 s is 1 s, half of the 2 s fade. 0.125 is exact in binary, so the steps add up
  // without rounding error, which the check at exactly 2 s below depends on.
  driver.Steps(8, 0.125f);
  EXPECT_NEAR(gray.grayScaleAmount, 0.5f, 1e-4);
  const plat::DrawCommand* pass = ImagePass(engine);
  ASSERT_NE(pass, nullptr);
  EXPECT_NEAR(pass->m_Material->GetFloat("_LuminosityAmount"), 0.5f, 1e-4);
  // A second call goes on from the time already run.
  gray.ShowGrayScreen(2, [&called] { called += 10; });
  // The time run is now exactly 2 s: the grey is full, but the callback waits for a frame beyond
  // that time. Had the second call started again from zero, the amount would be 0.5 here.
  driver.Steps(8, 0.125f);
  EXPECT_NEAR(gray.grayScaleAmount, 1, 1e-4);
  EXPECT_EQ(called, 0);
  EXPECT_NE(cam.GetComponent<GrayEffect>(), nullptr);
  driver.Step(0.125f);  // the first frame past 2 s
  // 10 and not 11: the second call's callback has replaced the first one.
  EXPECT_EQ(called, 10);
  // The component is looked for only after one more step, and its image pass must be gone with it.
  driver.Step(0.125f);
  EXPECT_EQ(cam.GetComponent<GrayEffect>(), nullptr);
  EXPECT_EQ(ImagePass(engine), nullptr);
}

TEST(GroundScreenShotImageEffect, DrawsItsCamerasPictureThroughItsMaterialAndAsksForDepth) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  engine.Service<plat::RenderWorld>().SetScreenSize({100, 100});
  plat::GameObject& main = engine.CreateObject("main");
  main.SetTag("MainCamera");
  main.AddComponent<plat::Camera>();
  auto& effect = main.AddComponent<GroundScreenShotImageEffect>();
  effect.mat = plat::MakeMaterial(engine, "Ground", "Custom/GrayEffect");
  effect.mat->SetFloat("_LuminosityAmount", 0.25f);
  driver.Step();
  EXPECT_TRUE(main.GetComponent<plat::Camera>()->DepthTextureMode());
  ASSERT_NE(ImagePass(engine), nullptr);
  // Disabling the component is enough to end the image pass; it stays on the camera with its
  // material.
  effect.SetEnabled(false);
  driver.Step();
  EXPECT_EQ(ImagePass(engine), nullptr);
}

TEST(LightmapSetting, GivesTheRendererItsLightMap) {
  plat::Engine engine;
  plat::GameObject& o = engine.CreateObject("tree");
  // The object is inactive while the index and the scale and offset are filled in, because they
  // are handed to the renderer when it becomes active. No frame is stepped before the checks.
  o.SetActive(false);
  o.AddComponent<plat::MeshRenderer>();
  auto& l = o.AddComponent<LightmapSetting>();
  l.lightmapIndex = 2;
  l.lightmapScaleOffset = {0.5f, 0.25f, 0.1f, 0.2f};
  o.SetActive(true);
  EXPECT_EQ(o.GetComponent<plat::MeshRenderer>()->LightmapIndex(), 2);
  EXPECT_EQ(o.GetComponent<plat::MeshRenderer>()->LightmapScaleOffset(), Color(0.5f, 0.25f, 0.1f, 0.2f));
}

TEST(QelGradient, ColoursAlongTheAxisAndGivesAFlatGraphicTheStartColour) {
  plat::Engine engine;
  auto& g = engine.CreateObject("bar").AddComponent<QelGradient>();
  g.color1 = {1, 0, 0, 1};
  g.color2 = {0, 0, 1, 0};
  // The corners run bottom left, bottom right, top right, top left, so index 0 is at the bottom, 2
  // at the top, and 0 and 1 differ only in x.
  std::vector<plat::UIVertex> quad = {{{0, 0}, {}}, {{10, 0}, {}}, {{10, 20}, {}}, {{0, 20}, {}}};
  g.ModifyMesh(quad);  // vertical: color2 at the bottom, color1 at the top
  EXPECT_EQ(quad[0].m_Color, g.color2);
  EXPECT_EQ(quad[2].m_Color, g.color1);
  g.horizontal = true;  // color1 on the left
  g.ModifyMesh(quad);
  EXPECT_EQ(quad[0].m_Color, g.color1);
  EXPECT_EQ(quad[1].m_Color, g.color2);
  // Both vertices share one position, so the extent along the axis is 0 and there is no range to
  // divide by; they take color1.
  std::vector<plat::UIVertex> flat = {{{5, 5}, {}}, {{5, 5}, {}}};
  g.ModifyMesh(flat);
  EXPECT_EQ(flat[1].m_Color, g.color1);
  g.SetEnabled(false);  // off: nothing changes
  // The vertices start out white, a colour that neither end of the gradient has, so any write by
  // the disabled component would show.
  std::vector<plat::UIVertex> off = {{{0, 0}, Color::White()}, {{9, 0}, Color::White()}};
  g.ModifyMesh(off);
  EXPECT_EQ(off[1].m_Color, Color::White());
}

}  // namespace
