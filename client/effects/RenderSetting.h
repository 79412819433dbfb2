// Render settings of the client's scenes: the toon light direction set once at start-up, and the
// home screen's model shadow plane (a stand-in until the home screen's models exist: it keeps
// the height and draws nothing).
#pragma once

namespace plat {
class Engine;
}

class RenderSetting {
 public:
  // The global "_LightingToon_LightDir": the normalised (2, 1, 0, 0).
  static void Init(plat::Engine& engine);
  static void ShowHomeViewShadow(float height) { s_HomeShadowHeight = height; }
  static float HomeShadowHeight() { return s_HomeShadowHeight; }

 private:
  static inline float s_HomeShadowHeight = 0;
};

// Fills the render-settings slot of the client services.
void InstallRenderSettings();
