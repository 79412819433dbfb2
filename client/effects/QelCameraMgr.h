// The camera manager: the one 16:9 render rectangle of the screen (worked out once when the
// manager wakes, with a black camera behind everything when bars are left around it), the
// registered scene cameras that are given that rectangle and the canvases' match value, and the
// touch controller of the main camera (a pinch adds to its zoom).
#pragma once
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/DrawList.h"
#include "scene/bridge/TarnSingleton.h"
#include "scene/input/InputDispatcher.h"

class QelCamera;

namespace plat {
class Camera;
class Transform;
}  // namespace plat

// Follows up to two fingers the camera manager claimed; a pinch (in inches of the screen)
// becomes zoom still to apply on the controlled camera.
class QelCameraController {
 public:
  static constexpr float ANGLE_PER_INCH = 50;
  static constexpr float UNIT_DISTANCE_PER_INCH = 10;
  static constexpr float TOUCH_MOVING_THRESHHOLD = 0.001f;

  void Init(QelCamera* cam);
  // Places the controlled camera at the anchor, looking at the look-at point (nothing without one).
  void Setup(const plat::Transform* anchor, const plat::Transform* lookAt);
  // Places it and gives it its bounds; the look-at point is not used.
  void Setup(plat::Vec3 pos, plat::Quat rot, const plat::Transform* lookAt, const plat::Transform* boundaryPt_1,
             const plat::Transform* boundaryPt_2);
  // One touch offered by the dispatcher; `owner` is the listener that claims new fingers.
  void HandleTouch(QelTouch& touch, IInputListener* owner);
  // The per-frame step, with the screen's pixels per inch.
  void Update(float dpi);

  plat::Ref<QelCamera> m_cam;
  int m_iTouchId_1 = -1, m_iTouchId_2 = -1;
  plat::Vec2 m_v2LastTouchPos_1, m_v2LastTouchPos_2;
  plat::Vec2 m_v2CurTouchPos_1, m_v2CurTouchPos_2;
  plat::Vec2 m_v2OriTouch_1, m_v2OriTouch_2;
};

class QelCameraMgr : public TarnSingleton<QelCameraMgr>, public IInputListener {
 public:
  // Slightly below 16 / 9.
  static constexpr float RATIO_16_9 = 1.777777f;

  // The render rectangle of a screen: the whole screen when its height / width lies in
  // (1.7, 1.777777]; pillar bars left and right (match value 1) when it is 1.7 or less; letter
  // bars above and below (match value 0) when it is taller. Bars (even of 0 pixels) mean a black
  // background camera.
  struct RenderRect {
    plat::Rect m_Rect;
    int m_MatchScaler = 0;
    bool m_Bars = false;
  };
  static RenderRect RenderRectFor(int width, int height);

  // Adds the camera once; gives it the rectangle when it asks for one, takes the main camera as
  // the controller's, and always hands it the match value.
  void RegisterCam(QelCamera& cam);
  void UnRegisterCam(QelCamera& cam);
  QelCameraController& ActiveCam() { return *m_curCamCtrl; }
  const std::vector<plat::Ref<QelCamera>>& Cameras() const { return m_camList; }

  plat::Rect RectRender() const { return m_rectRender; }
  int MatchScaler() const { return matchScaler; }
  // The black camera behind the bars; none when the rectangle is the whole screen.
  plat::Camera* BackgroundCam() const;

  int GetPriority() const override { return 5; }
  void HandleTouch(QelTouch& touch) override;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::vector<plat::Ref<QelCamera>> m_camList;
  std::unique_ptr<QelCameraController> m_curCamCtrl;
  plat::Rect m_rectRender;
  int matchScaler = 0;
  plat::Ref<plat::Camera> m_bgCam;
  bool m_Listening = false;
};
