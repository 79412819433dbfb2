// The small rendering components: the full-screen grey fade of a camera (`GrayEffect`), a
// camera's picture through a fixed material (`GroundScreenShotImageEffect`), the baked light map
// of an instantiated object (`LightmapSetting`) and a vertex-colour gradient over a UI graphic
// (`QelGradient`).
#pragma once
#include <functional>
#include <memory>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

namespace plat {
class Material;
class Shader;
}  // namespace plat

// On a camera: once ShowGrayScreen is called, the picture greys linearly over the given seconds;
// on the first frame after that the callback runs and the component removes itself.
class GrayEffect : public plat::Component {
 public:
  // Starts the fade over fTime seconds. The timer is not reset: a second call goes on from the
  // time already run.
  void ShowGrayScreen(float fTime, std::function<void()> onFadeOut);

  std::shared_ptr<plat::Shader> curShader;
  float grayScaleAmount = 0;
  float m_fTimer = 0;
  float m_fTotalTime = -1;  // no fade running
  std::function<void()> onFadeoutEnd;
  // Made from the shader on first use; dropped when the component is disabled.
  std::shared_ptr<plat::Material> Material();

 protected:
  void OnEnable() override;
  void OnStart() override;
  void Update() override;
  void OnDisable() override;

 private:
  std::shared_ptr<plat::Material> curMaterial;
  int m_Effect = 0;
};

// On a camera: every picture of the camera is drawn through `mat`; the main camera keeps a
// depth texture for it.
class GroundScreenShotImageEffect : public plat::Component {
 public:
  std::shared_ptr<plat::Material> mat;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  void AskForDepth();
  int m_Effect = 0;
};

// Gives the object's renderer its light map index and scale-and-offset when the object is made.
class LightmapSetting : public plat::Component {
 public:
  int lightmapIndex = -1;
  plat::Color lightmapScaleOffset{1, 1, 0, 0};  // x, y scale; z, w offset

 protected:
  void OnCreate() override;
};

// Colours a graphic's vertices along x (horizontal: color1 left, color2 right) or y (color2 at
// the bottom, color1 at the top), alpha included. A graphic without spread takes the start
// colour everywhere.
class QelGradient : public plat::Component, public plat::MeshModifier {
 public:
  plat::Color color1 = plat::Color::White();
  plat::Color color2{0, 0, 0, 1};
  bool horizontal = false;
  void ModifyMesh(std::vector<plat::UIVertex>& vertices) override;
};
