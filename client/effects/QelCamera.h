// The component on every scene camera of the client: it registers with the camera manager (which
// gives it the render rectangle and the canvases' match value), switches its camera off and on
// (the culling mask comes back 1 s after it is switched on), places it at a board's anchor or
// for the home screen, and keeps the bounds box and the zoom, rotation and pan still to apply.
#pragma once
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"

namespace plat {
class Camera;
class Transform;
}  // namespace plat

class QelCamera : public plat::Component {
 public:
  // The last one that woke (none once it is gone).
  static QelCamera* Instance() { return s_Instance.Get(); }

  // The engine camera on the same object (none without one).
  plat::Camera* Cam() const;
  // The camera is the engine's main camera.
  bool IsMainCam() const;
  // Its pixel rectangle; empty without a camera.
  plat::Rect CamPixelRect() const;
  void SetPixelRect(plat::Rect rect);

  // Off: nothing is drawn at once (culling mask 0). On: the mask it woke with comes back 1 s
  // later, by a delayed call.
  void EnableCam(bool enable);
  // At the anchor's world position and rotation, then turned to look at the look-at point.
  void Setup(const plat::Transform* anchor, const plat::Transform* lookAt);
  // At the position and rotation, with the bounds box of the two boundary points.
  void Setup(plat::Vec3 position, plat::Quat rotation, const plat::Transform* boundaryPt_1, const plat::Transform* boundaryPt_2);
  // The home screen's set-up: solid colour, orthographic, turned (10, 0, 0), near plane -10,
  // at (-100, 0, 0).
  void HomeViewSetCamera();

  // The bounds box: per-axis minimum and maximum of the two boundary points (only with both).
  void updatePosLimit();
  bool isOutsideBoundary(plat::Vec3 p) const;
  void checkBoundary();

  void ZoomCam(float d) { m_fZoomLeft += d; }
  void RotateCam(bool horizontal, float angle);
  void PanCam(plat::Vec2 v) { m_v2PanLeft += v; }
  void updatePan();
  void updateZoom();
  void updateRotate() {}

  bool m_NeedAdjust = true;
  plat::Vec2 m_ZoomRange{-10, 10};
  int MatchScaler = 0;
  plat::Vec3 m_minPt, m_maxPt;
  plat::Ref<plat::Transform> m_boundaryPt_1, m_boundaryPt_2;
  float m_fZoomLeft = 0;
  plat::Vec2 m_v2RotLeft, m_v2PanLeft;
  plat::Ref<plat::Transform> m_tranAnchor, m_tranLookAt;
  std::uint32_t m_culling = 0;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  static inline plat::Ref<QelCamera> s_Instance;
  plat::Ref<plat::Camera> m_cam;
};
