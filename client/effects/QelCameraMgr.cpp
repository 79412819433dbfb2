// The camera manager: the render rectangle, the black background camera, registration and the
// pinch controller.
#include "client/effects/QelCameraMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/effects/CameraHelpers.h"
#include "client/effects/QelCamera.h"
#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Transform.h"

// ---- Controller

void QelCameraController::Init(QelCamera* cam) { m_cam = cam; }

void QelCameraController::Setup(const plat::Transform* anchor, const plat::Transform* lookAt) {
  if (QelCamera* cam = m_cam.Get()) cam->Setup(anchor, lookAt);
}

void QelCameraController::Setup(plat::Vec3 pos, plat::Quat rot, const plat::Transform*, const plat::Transform* boundaryPt_1,
                                const plat::Transform* boundaryPt_2) {
  if (QelCamera* cam = m_cam.Get()) cam->Setup(pos, rot, boundaryPt_1, boundaryPt_2);
}

// Keeps two finger slots, -1 meaning free. A finger already in a slot only updates its current
// position or frees the slot when it ends; the last positions are left for Update to compare and
// advance. Touches claimed by another listener are ignored.
void QelCameraController::HandleTouch(QelTouch& touch, IInputListener* owner) {
  if (touch.Owner != nullptr && touch.Owner != owner) return;
  const int id = touch.TouchId();
  if (id == m_iTouchId_1) {
    if (touch.IsEnded()) m_iTouchId_1 = -1;
    else m_v2CurTouchPos_1 = touch.v2Position();
    return;
  }
  if (id == m_iTouchId_2) {
    if (touch.IsEnded()) m_iTouchId_2 = -1;
    else m_v2CurTouchPos_2 = touch.v2Position();
    return;
  }
  // Only a finger that goes down outside the UI can take a slot, so one that slides off a button
  // later is not picked up.
  if (touch.CurPhase() != plat::TouchPhase::Began || touch.IsOverUI()) return;
  const plat::Vec2 p = touch.v2Position();
  if (m_iTouchId_1 == -1) {
    m_iTouchId_1 = id;
    // All three positions start equal, so the next Update sees no movement from this finger.
    m_v2CurTouchPos_1 = m_v2LastTouchPos_1 = m_v2OriTouch_1 = p;
  } else if (m_iTouchId_2 == -1) {
    m_iTouchId_2 = id;
    m_v2CurTouchPos_2 = m_v2LastTouchPos_2 = m_v2OriTouch_2 = p;
  } else {
    // A third finger is left unclaimed, so its Owner stays as it was.
    return;
  }
  touch.Owner = owner;
}

void QelCameraController::Update(float dpi) {
  // The first slot must be filled for anything to happen, and dpi is a divisor below.
  if (m_iTouchId_1 == -1 || dpi <= 0) return;
  if (m_iTouchId_2 == -1) {
    // With one finger down nothing moves the camera, but its last position keeps up, so a second
    // finger landing later does not turn that earlier travel into a pinch.
    if ((m_v2CurTouchPos_1 - m_v2LastTouchPos_1).Length() / dpi > TOUCH_MOVING_THRESHHOLD) m_v2LastTouchPos_1 = m_v2CurTouchPos_1;
    return;
  }
  // Positive when the fingers draw together. At 300 dpi, a gap shrinking from 600 to 300 pixels
  // gives d = 1 and adds 50 to the zoom still to apply.
  const float d = ((m_v2LastTouchPos_1 - m_v2LastTouchPos_2).Length() - (m_v2CurTouchPos_1 - m_v2CurTouchPos_2).Length()) / dpi;
  // The last positions stay put below the threshold, so a very slow pinch adds up until it counts.
  if (std::fabs(d) <= TOUCH_MOVING_THRESHHOLD) return;
  if (QelCamera* cam = m_cam.Get()) cam->m_fZoomLeft += d * ANGLE_PER_INCH;
  m_v2LastTouchPos_1 = m_v2CurTouchPos_1;
  m_v2LastTouchPos_2 = m_v2CurTouchPos_2;
}

// ---- Manager

QelCameraMgr::RenderRect QelCameraMgr::RenderRectFor(int width, int height) {
  RenderRect out;
  out.m_Rect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
  // Returned before the ratio is formed, as the width is its divisor.
  if (width <= 0 || height <= 0) return out;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float r = h / w;
  // An exact 1080 x 1920 screen has ratio 1.7777778, just over the constant, so it falls through
  // to the letter-bar branch with y0 = 0: the rectangle is the whole screen, yet m_Bars is set.
  if (r > 1.7f && r <= RATIO_16_9) return out;
  out.m_Bars = true;
  if (r <= 1.7f) {
    out.m_MatchScaler = 1;
    // Truncated to whole pixels and taken off both sides, which keeps the rectangle centred. For
    // 1920 x 1080, x0 = 656 and the width is 608.
    const int x0 = static_cast<int>((w - h / RATIO_16_9) * 0.5f);
    out.m_Rect = {static_cast<float>(x0), 0, w - 2.0f * static_cast<float>(x0), h};
  } else {
    // For 1080 x 2400, y0 = 240 and the height is 1920.
    const int y0 = static_cast<int>((h - w * RATIO_16_9) * 0.5f);
    out.m_Rect = {0, static_cast<float>(y0), w, h - 2.0f * static_cast<float>(y0)};
  }
  return out;
}

plat::Camera* QelCameraMgr::BackgroundCam() const { return m_bgCam.Get(); }

void QelCameraMgr::OnCreate() {
  TarnSingleton<QelCameraMgr>::OnCreate();
  GetEngine().KeepAcrossLoads(GetGameObject());
  const plat::Vec2 screen = GetEngine().Service<plat::RenderWorld>().ScreenSize();
  const RenderRect rr = RenderRectFor(static_cast<int>(screen.x), static_cast<int>(screen.y));
  m_rectRender = rr.m_Rect;
  matchScaler = rr.m_MatchScaler;
  if (rr.m_Bars) {
    // Drawn first and drawing no object: what lies outside the rectangle stays black.
    auto& cam = GetGameObject().AddComponent<plat::Camera>();
    cam.SetDepth(-std::numeric_limits<float>::infinity());
    cam.SetCullingMask(0);
    cam.SetClearFlags(plat::CameraClearFlags::SolidColor);
    cam.SetBackgroundColor({0, 0, 0, 1});
    GetGameObject().AddComponent<BackgroundCamera>();
    m_bgCam = &cam;
  }
  // RegisterCam, HandleTouch and Update use the controller without a null check, so it has to
  // exist before any of them runs.
  m_curCamCtrl = std::make_unique<QelCameraController>();
  // Cameras that woke before the manager registered themselves as they started; one that starts
  // later finds the manager.
}

void QelCameraMgr::OnStart() {
  if (InputDispatcher* dispatcher = InputDispatcher::CreateInstance()) {
    dispatcher->RegTouchListener(this);
    m_Listening = true;
  }
}

void QelCameraMgr::OnDestroy() {
  // Unregisters only if OnStart really registered, and only while a dispatcher still exists.
  if (m_Listening)
    if (InputDispatcher* dispatcher = InputDispatcher::Instance()) dispatcher->UnRegTouchListener(this);
  m_Listening = false;
  TarnSingleton<QelCameraMgr>::OnDestroy();
}

void QelCameraMgr::RegisterCam(QelCamera& cam) {
  // Registering again does not list the camera twice, but it still refreshes its rectangle, the
  // controller's camera and the match value.
  const bool listed = std::any_of(m_camList.begin(), m_camList.end(), [&](const plat::Ref<QelCamera>& c) { return c.Get() == &cam; });
  if (!listed) m_camList.emplace_back(&cam);
  if (cam.m_NeedAdjust) cam.SetPixelRect(m_rectRender);
  if (cam.IsMainCam()) m_curCamCtrl->m_cam = &cam;
  cam.MatchScaler = matchScaler;
}

void QelCameraMgr::UnRegisterCam(QelCamera& cam) {
  // Also sweeps out entries whose camera has vanished.
  std::erase_if(m_camList, [&](const plat::Ref<QelCamera>& c) { return !c || c.Get() == &cam; });
}

void QelCameraMgr::HandleTouch(QelTouch& touch) { m_curCamCtrl->HandleTouch(touch, this); }

void QelCameraMgr::Update() { m_curCamCtrl->Update(GetEngine().Service<plat::InputState>().Dpi()); }
