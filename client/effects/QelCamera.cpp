// The client's scene camera component.
#include "client/effects/QelCamera.h"

#include <algorithm>

#include "client/effects/QelCameraMgr.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

// Holds one scene camera's pose, culling mask and bounds box, and works off pending pan and zoom a
// little each frame. Creation looks up the engine camera and saves its culling mask, which
// EnableCam later puts back; start registers with the camera manager and destruction takes it out
// again. PanCam and ZoomCam only add to a remainder; updatePan and updateZoom move the transform
// and shrink it. Both drop what is left once the position lies outside the box.
void QelCamera::OnCreate() {
  s_Instance = this;
  m_cam = GetGameObject().GetComponent<plat::Camera>();
  if (plat::Camera* cam = m_cam.Get()) m_culling = cam->CullingMask();
}

void QelCamera::OnStart() {
  if (QelCameraMgr* mgr = QelCameraMgr::Instance()) mgr->RegisterCam(*this);
}

void QelCamera::OnDestroy() {
  if (QelCameraMgr* mgr = QelCameraMgr::Instance()) mgr->UnRegisterCam(*this);
  // A camera created later may have taken over the instance, so it is cleared only when it still
  // points here.
  if (s_Instance.Get() == this) s_Instance.Reset();
}

plat::Camera* QelCamera::Cam() const { return m_cam.Get(); }

bool QelCamera::IsMainCam() const {
  plat::Camera* cam = m_cam.Get();
  return cam && plat::Camera::Main(GetEngine()) == cam;
}

plat::Rect QelCamera::CamPixelRect() const {
  plat::Camera* cam = m_cam.Get();
  return cam ? cam->PixelRect() : plat::Rect{};
}

void QelCamera::SetPixelRect(plat::Rect rect) {
  if (plat::Camera* cam = m_cam.Get()) cam->SetPixelRect(rect);
}

void QelCamera::EnableCam(bool enable) {
  if (!enable) {
    if (plat::Camera* cam = m_cam.Get()) cam->SetCullingMask(0);
    return;
  }
  // The delayed call holds a Ref, not a bare this, because the component may be destroyed during
  // the second of waiting.
  const plat::Ref<QelCamera> self(this);
  Invoke("_EnableCam", 1, [self] {
    if (!self) return;
    if (plat::Camera* cam = self->m_cam.Get()) cam->SetCullingMask(self->m_culling);
  });
}

void QelCamera::Setup(const plat::Transform* anchor, const plat::Transform* lookAt) {
  m_tranAnchor = const_cast<plat::Transform*>(anchor);
  m_tranLookAt = const_cast<plat::Transform*>(lookAt);
  plat::Transform& t = GetTransform();
  if (anchor) {
    t.SetPosition(anchor->Position());
    t.SetRotation(anchor->Rotation());
  }
  // Comes after the position is set, since the direction to the point depends on where the camera
  // stands; it replaces the anchor's rotation.
  if (lookAt) t.LookAt(lookAt->Position());
}

void QelCamera::Setup(plat::Vec3 position, plat::Quat rotation, const plat::Transform* boundaryPt_1, const plat::Transform* boundaryPt_2) {
  GetTransform().SetPosition(position);
  GetTransform().SetRotation(rotation);
  m_boundaryPt_1 = const_cast<plat::Transform*>(boundaryPt_1);
  m_boundaryPt_2 = const_cast<plat::Transform*>(boundaryPt_2);
  updatePosLimit();
}

void QelCamera::HomeViewSetCamera() {
  if (plat::Camera* cam = m_cam.Get()) {
    cam->SetClearFlags(plat::CameraClearFlags::SolidColor);
    cam->SetOrthographic(true);
    // A negative near plane makes sense only in an orthographic view, where it also draws what
    // lies up to 10 units behind the camera.
    cam->SetNearClipPlane(-10);
  }
  GetTransform().SetEulerAngles({10, 0, 0});
  GetTransform().SetPosition({-100, 0, 0});
}

void QelCamera::updatePosLimit() {
  const plat::Transform* a = m_boundaryPt_1.Get();
  const plat::Transform* b = m_boundaryPt_2.Get();
  // With either point gone the previous box stays in force.
  if (!a || !b) return;
  const plat::Vec3 p = a->Position(), q = b->Position();
  // The points may be any two opposite corners: (5, 0, -3) and (-2, 4, 1) give minimum (-2, 0, -3)
  // and maximum (5, 4, 1).
  m_minPt = {std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)};
  m_maxPt = {std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)};
}

bool QelCamera::isOutsideBoundary(plat::Vec3 p) const {
  // Strict comparisons: a point exactly on a face counts as inside.
  return p.x < m_minPt.x || p.x > m_maxPt.x || p.y < m_minPt.y || p.y > m_maxPt.y || p.z < m_minPt.z || p.z > m_maxPt.z;
}

void QelCamera::checkBoundary() {
  const plat::Vec3 p = GetTransform().Position();
  // std::clamp requires low <= high. Raising the upper limit to at least the minimum keeps that
  // true even for an inverted box, where the coordinate then lands on the minimum.
  GetTransform().SetPosition({std::clamp(p.x, m_minPt.x, std::max(m_minPt.x, m_maxPt.x)),
                              std::clamp(p.y, m_minPt.y, std::max(m_minPt.y, m_maxPt.y)),
                              std::clamp(p.z, m_minPt.z, std::max(m_minPt.z, m_maxPt.z))});
}

void QelCamera::RotateCam(bool horizontal, float angle) {
  if (horizontal) m_v2RotLeft.x += angle;
  else m_v2RotLeft.y += angle;
}

void QelCamera::updatePan() {
  // Compares squared lengths, so a remainder of 0.1 or shorter is not applied.
  if (m_v2PanLeft.x * m_v2PanLeft.x + m_v2PanLeft.y * m_v2PanLeft.y <= 0.01f) return;
  plat::Transform& t = GetTransform();
  const plat::Vec3 right = t.Right();
  // The cross product with up has no vertical part, so the y share of a pan moves the camera
  // horizontally however far it is pitched.
  t.SetPosition(t.Position() + right * m_v2PanLeft.x + plat::Vec3::Cross(right, plat::Vec3::Up()) * m_v2PanLeft.y);
  // Unscaled time, so panning does not depend on the game's time scale. A frame of 0.005 s gives k
  // = 0.4 and leaves 60% of the pan; above 1 the subtraction would reverse its sign, so the pan is
  // cleared instead.
  const float k = GetEngine().Time().UnscaledDeltaTime() * 80;
  if (k > 1) m_v2PanLeft = {};
  else m_v2PanLeft -= m_v2PanLeft * k;
  if (isOutsideBoundary(t.Position())) m_v2PanLeft = {};
}

void QelCamera::updateZoom() {
  if (m_fZoomLeft == 0) return;
  plat::Transform& t = GetTransform();
  // Each frame uses up a share of what is left: with 10 remaining and a 0.02 s frame the step is
  // 0.6, leaving 9.4. The decay never quite reaches zero by itself, hence the 0.001 cut-off below.
  const float step = GetEngine().Time().UnscaledDeltaTime() * m_fZoomLeft * 3;
  t.SetPosition(t.Position() + t.Forward() * step);
  m_fZoomLeft -= step;
  if (std::fabs(m_fZoomLeft) < 0.001f || isOutsideBoundary(t.Position())) m_fZoomLeft = 0;
}
