// Development aids a scene can carry: a frame-rate readout (DebugInfo), a marker of an object's
// position and facing for debug views (GizmosObj) and the settings holder CircleGenerator. No
// part of the game creates them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "scene/bridge/TarnSingleton.h"

namespace plat {
class Text;
}

// The frames per second over the last 10 frames, drawn red at the top left of the screen.
class DebugInfo : public TarnSingleton<DebugInfo> {
 public:
  static constexpr int kFrames = 10;
  // The label's least size, in screen pixels.
  static constexpr float kMinWidth = 180;
  static constexpr float kMinHeight = 120;
  static constexpr int kFontSize = 30;

  // Adds one frame's duration; every 10th frame the rate is worked out anew.
  void AddFrame(float seconds);
  float Fps() const { return m_fps; }
  // "fps: " and the rate with one decimal.
  std::string Readout() const;
  plat::Text* Label() const { return m_Label.Get(); }

 protected:
  void OnStart() override;
  void Update() override;
  void LateUpdate() override;

 private:
  std::array<float, kFrames> m_fpsTimes{};
  int m_fpsCount = 0;
  float m_fps = 0;
  plat::Ref<plat::Text> m_Label;
};

// What a debug view draws for an object: a cube at its position and a ray along its forward axis.
class GizmosObj : public plat::Component {
 public:
  struct Shape {
    enum class Kind { Cube, Ray };
    Kind m_Kind;
    plat::Vec3 m_From;
    plat::Vec3 m_Size;  // the cube's edges, or the ray's direction times its length
    plat::Color m_Color;
  };

  plat::Color mColor{1, 0, 0, 0.5f};
  float mSize = 0.5f;
  float mLength = 1;

  // The shapes of the current pose, in the gizmo colour.
  std::vector<Shape> OnDrawGizmos() const;
};

// Two settings of a circle, for tools that read them; no behaviour.
class CircleGenerator : public plat::Component {
 public:
  int segments = 0;
  float radius = 0;
};
