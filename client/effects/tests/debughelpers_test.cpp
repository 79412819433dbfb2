// The development aids: the frame-rate readout over 10 frames and the gizmo shapes.
#include <gtest/gtest.h>

#include "client/effects/DebugHelpers.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Raster.h"
#include "platform/ui/Text.h"

namespace {

TEST(DebugInfo, ReadsTheRateOverTenFramesWithOneDecimal) {
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  DebugInfo& info = engine.CreateObject("DebugInfo").AddComponent<DebugInfo>();
  driver.Step(0.02f);  // the readout starts
  ASSERT_NE(info.Label(), nullptr);
  EXPECT_EQ(info.Label()->m_FontSize, DebugInfo::kFontSize);
  // Before the first 10 frames are in the readout shows 0.0; with a steady 0.02 s, 50.0 after.
  for (int frame = 2; frame <= 9; ++frame) {
    driver.Step(0.02f);
    EXPECT_EQ(info.Label()->GetText(), "fps: 0.0") << frame;
  }
  driver.Step(0.02f);
  EXPECT_EQ(info.Label()->GetText(), "fps: 50.0");
  // The next ten frames at 0.04 s: the rate stays until the tenth of them.
  for (int i = 0; i < 9; ++i) driver.Step(0.04f);
  EXPECT_EQ(info.Label()->GetText(), "fps: 50.0");
  driver.Step(0.04f);
  EXPECT_EQ(info.Label()->GetText(), "fps: 25.0");

  // Drawn red at the top left, over the screen (the picture is written beside the test).
  plat::UISystem& ui = engine.Service<plat::UISystem>();
  ui.SetScreenSize({540, 960});
  ui.Update();
  const plat::RgbaImage picture = plat::RasterizeUI(ui.BuildDrawList(), 540, 960, {0.1f, 0.1f, 0.15f, 1});
  EXPECT_TRUE(plat::WritePng("debug_info_fps.png", picture));
  int red = 0, redOutside = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 540 + x) * 4;
      const bool isRed = picture.m_Pixels[i] > 150 && picture.m_Pixels[i + 1] < 80 && picture.m_Pixels[i + 2] < 80;
      (x < DebugInfo::kMinWidth + 20 && y < DebugInfo::kMinHeight ? red : redOutside) += isRed;
    }
  EXPECT_GT(red, 50);
  EXPECT_EQ(redOutside, 0);
}

TEST(DebugInfo, TenFramesOfNoTimeKeepTheLastRate) {
  plat::Engine engine;
  DebugInfo& info = engine.CreateObject("DebugInfo").AddComponent<DebugInfo>();
  for (int i = 0; i < 10; ++i) info.AddFrame(0.1f);
  EXPECT_FLOAT_EQ(info.Fps(), 10);
  for (int i = 0; i < 10; ++i) info.AddFrame(0);
  EXPECT_FLOAT_EQ(info.Fps(), 10);
  EXPECT_EQ(info.Readout(), "fps: 10.0");
}

TEST(GizmosObj, MarksThePositionWithACubeAndTheFacingWithARay) {
  plat::Engine engine;
  plat::GameObject& object = engine.CreateObject("Marked");
  object.GetTransform().SetPosition({1, 2, 3});
  object.GetTransform().SetEulerAngles({0, 90, 0});
  GizmosObj& gizmo = object.AddComponent<GizmosObj>();
  gizmo.mLength = 2;
  const std::vector<GizmosObj::Shape> shapes = gizmo.OnDrawGizmos();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].m_Kind, GizmosObj::Shape::Kind::Cube);
  EXPECT_EQ(shapes[0].m_From, (plat::Vec3{1, 2, 3}));
  EXPECT_EQ(shapes[0].m_Size, (plat::Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(shapes[1].m_Kind, GizmosObj::Shape::Kind::Ray);
  EXPECT_NEAR(shapes[1].m_Size.x, 2, 1e-5f);
  EXPECT_NEAR(shapes[1].m_Size.z, 0, 1e-5f);
  for (const auto& shape : shapes) EXPECT_EQ(shape.m_Color, (plat::Color{1, 0, 0, 0.5f}));
}

}  // namespace
