// Three small camera components: the orbit camera (`CameraMain`: one finger turns it around its
// aim, two fingers zoom, W/S/A/D/Q/Z do the same from the keyboard, on the fixed step, pitch and
// zoom kept within their limits), the billboard that turns an object towards the main camera
// (`WinnerFaceCamera`) and the marker of a background camera (`BackgroundCamera`).
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class CameraMain : public plat::Component {
 public:
  static constexpr float SLOW_FACTOR_ROTATE = 0.95f;
  static constexpr float SLOW_FACTOR_ZOOM = 0.95f;
  static constexpr float NORMAL_PARAM = 9;
  static constexpr float ZOOM_SUM_MAX = 0.8f;
  static constexpr float ZOOM_SUM_MIN = 0;
  static constexpr float ANGLE_VERT_MAX = 20;
  static constexpr float ANGLE_VERT_MIN = -10;
  static constexpr float TIME_DELTA_ACTION = 0.1f;
  static constexpr plat::Vec3 vecCameraAim{0.0995f, 7.4201f, -0.096f};
  static constexpr plat::Vec3 UP_AXIS{0, 1, 0};

  // Pitch, yaw and zoom of the camera's object (the limits apply).
  void Pitch(float angle);
  void Yaw(float angle);
  void Zoom(float z);

  float angleVert = 0;
  float zoomSum = 0;
  bool orbitHorMinus = false, orbitHorPlus = false, orbitVerMinus = false, orbitVerPlus = false;
  bool zoomIn = false, zoomOut = false;
  float rotationHorSpeed = 0, rotationVerSpeed = 0, zoomSpeed = 0;
  float blockTime = 0;

 protected:
  void OnStart() override { angleVert = 0; }
  // The key flags (set on a key going down, cleared on it coming up).
  void Update() override;
  void FixedUpdate() override;

 private:
  void LookAtAim();
};

class WinnerFaceCamera : public plat::Component {
 public:
  plat::Vec3 Offset{0, 0, 0};
  float WorldEulerY = 0;

 protected:
  void Update() override;
};

class BackgroundCamera : public plat::Component {};
