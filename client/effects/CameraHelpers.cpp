// The orbit camera and the billboard.
#include "client/effects/CameraHelpers.h"

#include <algorithm>
#include <cmath>

#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Transform.h"

// Key edges become held flags in Update, and FixedUpdate turns those flags and the touches into
// Pitch, Yaw and Zoom steps. angleVert and zoomSum hold the running totals that the limits are
// checked against, so moving the transform elsewhere would put them out of step. WinnerFaceCamera
// is separate and turns its own object toward the main camera.
void CameraMain::LookAtAim() {
  plat::Transform& t = GetTransform();
  t.SetForward(vecCameraAim - t.Position());
}

void CameraMain::Pitch(float a) {
  // Cuts the step to what the range allows, so angleVert matches the turn applied: 2 below the
  // maximum, a step of 5 becomes 2.
  a = std::clamp(angleVert + a, ANGLE_VERT_MIN, ANGLE_VERT_MAX) - angleVert;
  angleVert += a;
  plat::Transform& t = GetTransform();
  t.RotateAround(vecCameraAim, plat::Vec3::Cross(UP_AXIS, t.Forward()).Normalized(), a);
  LookAtAim();
}

void CameraMain::Yaw(float a) {
  GetTransform().RotateAround({0, 0, 0}, UP_AXIS, a);
  LookAtAim();
}

void CameraMain::Zoom(float z) {
  // A step that would cross a limit is dropped whole, not shortened as in Pitch.
  if (zoomSum + z < ZOOM_SUM_MIN || zoomSum + z > ZOOM_SUM_MAX) return;
  zoomSum += z;
  plat::Transform& t = GetTransform();
  // Distance is rebuilt from the total, so rounding does not pile up: a zoomSum of 0.25 gives 0.75
  // * NORMAL_PARAM.
  t.SetPosition(vecCameraAim + (t.Position() - vecCameraAim).Normalized() * (NORMAL_PARAM * (1 - zoomSum)));
}

void CameraMain::Update() {
  const plat::InputState& in = GetEngine().Service<plat::InputState>();
  auto follow = [&in](int key, bool& flag) {
    if (in.GetKeyDown(key)) flag = true;
    if (in.GetKeyUp(key)) flag = false;
  };
  follow(plat::Key::W, orbitVerPlus);
  follow(plat::Key::S, orbitVerMinus);
  follow(plat::Key::A, orbitHorPlus);
  follow(plat::Key::D, orbitHorMinus);
  follow(plat::Key::Q, zoomIn);
  follow(plat::Key::Z, zoomOut);
}

void CameraMain::FixedUpdate() {
  const plat::InputState& in = GetEngine().Service<plat::InputState>();
  const float now = GetEngine().Time().Time();
  const int touches = in.TouchCount();
  if (touches == 1 && now > blockTime) {
    const plat::Vec2 d = in.GetTouch(0)->m_DeltaPosition;
    if (std::fabs(d.y) > 0.2f) {
      // From rest, a d.y of 10 gives -1.75, then -2.0125 if repeated.
      rotationVerSpeed = (d.y * -0.5f * 0.7f + rotationVerSpeed * 0.3f) * 0.5f;
      Pitch(rotationVerSpeed);
    }
    if (std::fabs(d.x) > 0.2f) {
      rotationHorSpeed = (d.x * 0.5f * 0.7f + rotationHorSpeed * 0.3f) * 0.5f;
      Yaw(rotationHorSpeed);
    }
  } else if (touches >= 2) {
    // Holds off one-finger turning after a pinch; until then a remaining finger falls through to
    // the glide below.
    blockTime = now + TIME_DELTA_ACTION;
    const plat::Touch& t1 = *in.GetTouch(0);
    const plat::Touch& t2 = *in.GetTouch(1);
    const float before = (t1.m_Position - t2.m_Position).Length();
    // Two fingers on one pixel measure no spread.
    const float z = before > 0 ? ((t1.m_Position + t1.m_DeltaPosition) - (t2.m_Position + t2.m_DeltaPosition)).Length() / before - 1 : 0;
    if (std::fabs(z) > 0.002f) {
      // A spread growing from 100 to 110 gives z = 0.1 and, from rest, a speed of 0.035.
      zoomSpeed = (z * 0.7f + zoomSpeed * 0.3f) * 0.5f;
      Zoom(zoomSpeed);
    }
  } else {
    rotationHorSpeed *= SLOW_FACTOR_ROTATE;
    rotationVerSpeed *= SLOW_FACTOR_ROTATE;
    zoomSpeed *= SLOW_FACTOR_ZOOM;
    if (std::fabs(rotationHorSpeed) > 0.05f) Yaw(rotationHorSpeed);
    if (std::fabs(rotationVerSpeed) > 0.05f) Pitch(rotationVerSpeed);
    if (std::fabs(zoomSpeed) > 0.002f) Zoom(zoomSpeed);
  }
  if (orbitVerPlus) Pitch(1);
  if (orbitVerMinus) Pitch(-1);
  if (orbitHorPlus) Yaw(1);
  if (orbitHorMinus) Yaw(-1);
  if (zoomIn) Zoom(0.01f);
  if (zoomOut) Zoom(-0.01f);
}

void WinnerFaceCamera::Update() {
  plat::Camera* main = plat::Camera::Main(GetEngine());
  if (!main) return;
  plat::Transform& t = GetTransform();
  t.LookAt(main->GetTransform().Position());
  t.SetLocalEulerAngles(t.LocalEulerAngles() + Offset);
  const plat::Vec3 e = t.EulerAngles();
  // Must come last: it replaces the heading LookAt and Offset produced, keeping their x and z.
  t.SetEulerAngles({e.x, WorldEulerY, e.z});
}
