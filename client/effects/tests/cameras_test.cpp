// The camera manager and the client's cameras: the render rectangle by screen size, the black
// camera behind the bars, registration and the canvases' match value, the pinch controller's
// fingers, switching a camera off and on, placement and bounds, and the orbit camera's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/effects/CameraHelpers.h"
#include "client/effects/EffectsSlots.h"
#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/services/boot/ClientScreens.h"
#include "client/ui/framework/UIView.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

namespace {

using plat::Rect;
using plat::Vec2;
using plat::Vec3;

struct RectCase {
  int m_W, m_H;
  bool m_Bars;
  int m_Match;
  Rect m_Rect;
};

TEST(QelCameraMgr, RenderRectangleByScreenSize) {
  const RectCase cases[] = {
      // Just taller than 16:9: letter bars of 0 pixels, and the black camera all the same.
      {1080, 1920, true, 0, {0, 0, 1080, 1920}},
      {1080, 2400, true, 0, {0, 240, 1080, 1920}},
      {1440, 2960, true, 0, {0, 200, 1440, 2560}},
      // Wider: pillar bars; 191.99985 truncates to 191.
      {1536, 2048, true, 1, {191, 0, 1154, 2048}},
      {1920, 1080, true, 1, {656, 0, 608, 1080}},
      // Between 1.7 and 16:9: the whole screen, no bars.
      {1080, 1890, false, 0, {0, 0, 1080, 1890}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.m_W) + "x" + std::to_string(c.m_H));
    const QelCameraMgr::RenderRect r = QelCameraMgr::RenderRectFor(c.m_W, c.m_H);
    EXPECT_EQ(r.m_Bars, c.m_Bars);
    EXPECT_EQ(r.m_MatchScaler, c.m_Match);
    EXPECT_EQ(r.m_Rect, c.m_Rect);
  }
}

class CameraWorld : public ::testing::Test {
 protected:
  void Screen(float w, float h) { m_Engine.Service<plat::RenderWorld>().SetScreenSize({w, h}); }
  QelCameraMgr& Manager() { return m_Engine.CreateObject("QelCameraMgr").AddComponent<QelCameraMgr>(); }
  QelCamera& SceneCamera(const char* name, bool main) {
    plat::GameObject& o = m_Engine.CreateObject(name);
    if (main) o.SetTag("MainCamera");
    o.AddComponent<plat::Camera>().SetCullingMask(0x13);
    return o.AddComponent<QelCamera>();
  }
  ~CameraWorld() override {
    UIView::s_GameCamera = {};
    ClientScreens::Clear();
  }
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
};

TEST_F(CameraWorld, BarsGetABlackCameraFirstAndRegisteredCamerasTheRectangle) {
  Screen(1080, 2400);
  QelCameraMgr& mgr = Manager();
  InstallEffects();
  QelCamera& main = SceneCamera("Main", true);
  QelCamera& other = SceneCamera("Other", false);
  other.m_NeedAdjust = false;
  EXPECT_EQ(main.MatchScaler, 0);
  m_Driver.Step();  // the cameras start and register

  plat::Camera* back = mgr.BackgroundCam();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Depth(), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(back->CullingMask(), 0u);
  EXPECT_EQ(back->BackgroundColor(), plat::Color(0, 0, 0, 1));
  EXPECT_EQ(plat::Camera::AllCameras(m_Engine).front(), back);
  EXPECT_EQ(mgr.Cameras().size(), 2u);
  EXPECT_NEAR(main.CamPixelRect().y, 240, 1e-3);
  EXPECT_NEAR(main.CamPixelRect().h, 1920, 1e-3);
  EXPECT_EQ(other.CamPixelRect(), Rect(0, 0, 1080, 2400));
  EXPECT_EQ(mgr.ActiveCam().m_cam.Get(), &main);
  // The newest camera is the game camera the views' canvases take.
  ASSERT_TRUE(UIView::s_GameCamera);
  const std::optional<UIView::GameCamera> game = UIView::s_GameCamera();
  ASSERT_TRUE(game);
  EXPECT_EQ(game->m_Cam.Get(), other.Cam());
  EXPECT_EQ(game->m_MatchScaler, 0);
  ASSERT_NE(InputDispatcher::Instance(), nullptr);
  EXPECT_TRUE(InputDispatcher::Instance()->IsRegistered(&mgr));

  // A second registration adds nothing; a destroyed camera leaves the list and the slot.
  mgr.RegisterCam(main);
  EXPECT_EQ(mgr.Cameras().size(), 2u);
  m_Engine.Destroy(&other.GetGameObject());
  m_Driver.Step();
  EXPECT_EQ(mgr.Cameras().size(), 1u);
  EXPECT_EQ(QelCamera::Instance(), nullptr);
  EXPECT_FALSE(UIView::s_GameCamera());
  ClientScreens::Call(ClientScreens::DestroyCameraManager);
  EXPECT_EQ(QelCameraMgr::Instance(), nullptr);
  EXPECT_FALSE(InputDispatcher::Instance()->IsRegistered(&mgr));
}

TEST_F(CameraWorld, APillarBoxedScreenMatchesTheCanvasesByHeight) {
  Screen(1536, 2048);
  Manager();
  InstallEffects();
  QelCamera& main = SceneCamera("Main", true);
  m_Driver.Step();
  EXPECT_EQ(main.MatchScaler, 1);
  EXPECT_NEAR(main.CamPixelRect().x, 191, 1e-3);
  EXPECT_NEAR(main.CamPixelRect().w, 1154, 1e-3);

  // A view made now sets its canvas up on the game camera with the manager's match value.
  class View : public UIView {};
  plat::GameObject& o = m_Engine.CreateObject("View");
  o.AddComponent<plat::Canvas>();
  auto& scaler = o.AddComponent<plat::CanvasScaler>();
  o.AddComponent<View>();
  EXPECT_EQ(o.GetComponent<plat::Canvas>()->WorldCamera(), main.Cam());
  EXPECT_EQ(scaler.m_MatchWidthOrHeight, 1);
  EXPECT_EQ(scaler.m_ReferenceResolution, Vec2(1080, 1920));
}

TEST_F(CameraWorld, AScreenBetweenTheRatiosKeepsItAllAndGetsNoBlackCamera) {
  Screen(1080, 1890);
  QelCameraMgr& mgr = Manager();
  EXPECT_EQ(mgr.BackgroundCam(), nullptr);
  EXPECT_EQ(mgr.RectRender(), Rect(0, 0, 1080, 1890));
}

// ---- The pinch controller

QelTouch Touch(int id, plat::TouchPhase phase, Vec2 p, bool overUi = false) {
  QelTouch t;
  t.Refresh(p, phase, id, overUi);
  return t;
}

struct OtherListener : IInputListener {
  int GetPriority() const override { return 10; }
  void HandleTouch(QelTouch&) override {}
};

TEST_F(CameraWorld, ThePinchClaimsTwoFreeFingersAndZoomsByInches) {
  QelCamera& cam = SceneCamera("Main", true);
  QelCameraController ctrl;
  ctrl.Init(&cam);
  OtherListener mgr, other;
  using P = plat::TouchPhase;

  QelTouch overUi = Touch(1, P::Began, {10, 10}, true);
  ctrl.HandleTouch(overUi, &mgr);
  QelTouch owned = Touch(2, P::Began, {10, 10});
  owned.Owner = &other;
  ctrl.HandleTouch(owned, &mgr);
  EXPECT_EQ(ctrl.m_iTouchId_1, -1);
  EXPECT_EQ(overUi.Owner, nullptr);

  QelTouch f1 = Touch(3, P::Began, {100, 100});
  QelTouch f2 = Touch(4, P::Began, {420, 100});
  QelTouch f3 = Touch(5, P::Began, {500, 500});
  for (QelTouch* t : {&f1, &f2, &f3}) ctrl.HandleTouch(*t, &mgr);
  EXPECT_EQ(ctrl.m_iTouchId_1, 3);
  EXPECT_EQ(ctrl.m_iTouchId_2, 4);
  EXPECT_EQ(f1.Owner, &mgr);
  EXPECT_EQ(f3.Owner, nullptr);  // a third finger is left alone

  // Closing by 160 pixels at 160 dpi: one inch, 50 of zoom; below the threshold nothing moves.
  f1.Refresh({180, 100}, P::Moved, 3, false);
  f2.Refresh({340, 100}, P::Moved, 4, false);
  ctrl.HandleTouch(f1, &mgr);
  ctrl.HandleTouch(f2, &mgr);
  ctrl.Update(160);
  EXPECT_NEAR(cam.m_fZoomLeft, 50, 1e-3);
  f1.Refresh({180.1f, 100}, P::Moved, 3, false);
  ctrl.HandleTouch(f1, &mgr);
  ctrl.Update(160);
  EXPECT_NEAR(cam.m_fZoomLeft, 50, 1e-3);

  // Lifting finger 1 keeps finger 2, and nothing zooms until a new finger 1 comes.
  f1.Refresh({180, 100}, P::Ended, 3, false);
  ctrl.HandleTouch(f1, &mgr);
  EXPECT_EQ(ctrl.m_iTouchId_1, -1);
  EXPECT_EQ(ctrl.m_iTouchId_2, 4);
  f2.Refresh({100, 100}, P::Moved, 4, false);
  ctrl.HandleTouch(f2, &mgr);
  ctrl.Update(160);
  EXPECT_NEAR(cam.m_fZoomLeft, 50, 1e-3);
  QelTouch f6 = Touch(6, P::Began, {500, 100});
  ctrl.HandleTouch(f6, &mgr);
  EXPECT_EQ(ctrl.m_iTouchId_1, 6);
}

// ---- The scene camera

TEST_F(CameraWorld, SwitchedOffAtOnceAndBackOneSecondAfterSwitchingOn) {
  QelCamera& cam = SceneCamera("Main", true);
  cam.EnableCam(false);
  EXPECT_EQ(cam.Cam()->CullingMask(), 0u);
  cam.EnableCam(true);
  m_Driver.Steps(5, 0.19f);
  EXPECT_EQ(cam.Cam()->CullingMask(), 0u);
  m_Driver.Steps(2, 0.19f);
  EXPECT_EQ(cam.Cam()->CullingMask(), 0x13u);
}

TEST_F(CameraWorld, PlacedAtAnAnchorOrForTheHomeAndKeptInsideItsBounds) {
  QelCamera& cam = SceneCamera("Main", true);
  plat::Transform& anchor = m_Engine.CreateObject("anchor").GetTransform();
  anchor.SetPosition({103, 10.5f, -6.2f});
  plat::Transform& look = m_Engine.CreateObject("look").GetTransform();
  look.SetPosition({103, 0, 3.1f});
  QelCameraController ctrl;
  ctrl.Setup(&anchor, &look);  // no camera yet: nothing
  EXPECT_EQ(cam.GetTransform().Position(), Vec3());
  ctrl.Init(&cam);
  ctrl.Setup(&anchor, &look);
  EXPECT_EQ(cam.GetTransform().Position(), anchor.Position());
  const Vec3 f = cam.GetTransform().Forward();
  const Vec3 want = (look.Position() - anchor.Position()).Normalized();
  EXPECT_NEAR(Vec3::Dot(f, want), 1, 1e-4);

  plat::Transform& b1 = m_Engine.CreateObject("b1").GetTransform();
  plat::Transform& b2 = m_Engine.CreateObject("b2").GetTransform();
  b1.SetPosition({9, 0, -4});
  b2.SetPosition({-3, 12, 11});
  ctrl.Setup({50, 50, 50}, plat::Quat::Identity(), &look, &b1, &b2);
  EXPECT_EQ(cam.m_minPt, Vec3(-3, 0, -4));
  EXPECT_EQ(cam.m_maxPt, Vec3(9, 12, 11));
  EXPECT_TRUE(cam.isOutsideBoundary(cam.GetTransform().Position()));
  cam.checkBoundary();
  EXPECT_EQ(cam.GetTransform().Position(), Vec3(9, 12, 11));

  cam.HomeViewSetCamera();
  EXPECT_TRUE(cam.Cam()->Orthographic());
  EXPECT_EQ(cam.Cam()->NearClipPlane(), -10);
  EXPECT_EQ(cam.GetTransform().Position(), Vec3(-100, 0, 0));
  EXPECT_NEAR(cam.GetTransform().EulerAngles().x, 10, 1e-3);
}

// ---- The orbit camera and the billboard

TEST_F(CameraWorld, TheOrbitCameraKeepsItsPitchAndZoomWithinTheirLimits) {
  plat::GameObject& o = m_Engine.CreateObject("Orbit");
  o.GetTransform().SetPosition(CameraMain::vecCameraAim + Vec3{0, 0, -9});
  CameraMain& orbit = o.AddComponent<CameraMain>();
  m_Engine.SetFixedDeltaTime(0.02f);
  // W held: +1 per fixed step up to 20.
  m_Driver.KeyDown(plat::Key::W);
  m_Driver.Steps(30, 0.02f);
  EXPECT_NEAR(orbit.angleVert, 20, 1e-3);
  m_Driver.KeyUp(plat::Key::W);
  m_Driver.KeyDown(plat::Key::S);
  m_Driver.Steps(60, 0.02f);
  EXPECT_NEAR(orbit.angleVert, -10, 1e-3);
  m_Driver.KeyUp(plat::Key::S);
  // Q: +0.01 per step, never beyond 0.8; the camera stands 9 x (1 - zoom) from its aim, facing it.
  m_Driver.KeyDown(plat::Key::Q);
  m_Driver.Steps(120, 0.02f);
  m_Driver.KeyUp(plat::Key::Q);
  m_Driver.Step(0.02f);
  EXPECT_NEAR(orbit.zoomSum, 0.8f, 1e-3);
  const Vec3 toAim = CameraMain::vecCameraAim - o.GetTransform().Position();
  EXPECT_NEAR(toAim.Length(), 9 * 0.2f, 1e-2);
  EXPECT_NEAR(Vec3::Dot(toAim.Normalized(), o.GetTransform().Forward()), 1, 1e-3);
  orbit.Zoom(-1);  // below 0: refused
  EXPECT_NEAR(orbit.zoomSum, 0.8f, 1e-3);
  // A one-finger drag upwards pitches down, and the speed dies away afterwards.
  m_Driver.TouchDown(0, {100, 100});
  m_Driver.Step(0.02f);
  m_Driver.TouchMove(0, {100, 140});
  m_Driver.Step(0.02f);
  EXPECT_LT(orbit.rotationVerSpeed, 0);
  m_Driver.TouchUp(0, {100, 140});
  m_Driver.Steps(200, 0.02f);
  EXPECT_LT(std::fabs(orbit.rotationVerSpeed), 0.06f);
  EXPECT_GE(orbit.angleVert, CameraMain::ANGLE_VERT_MIN);
}

TEST_F(CameraWorld, TheBillboardFacesTheMainCameraWithAFixedWorldYaw) {
  plat::GameObject& camObj = m_Engine.CreateObject("Main");
  camObj.SetTag("MainCamera");
  camObj.AddComponent<plat::Camera>();
  camObj.GetTransform().SetPosition({0, 10, -10});
  plat::GameObject& fx = m_Engine.CreateObject("fx_Winner");
  auto& face = fx.AddComponent<WinnerFaceCamera>();
  face.WorldEulerY = 30;
  m_Driver.Step();
  EXPECT_NEAR(fx.GetTransform().EulerAngles().y, 30, 1e-3);
  EXPECT_NEAR(fx.GetTransform().EulerAngles().x, 315, 1e-2);  // looking up at the camera
}

}  // namespace
