// The logical screen of mouse play: 10.8 units high and as wide as the screen's aspect makes it,
// with the screen centre at (0, 0). Made on first use by the boot object.
#pragma once
#include "platform/core/Math.h"

class GameScreen {
 public:
  static constexpr int BG_TEXTURE_WIDTH = 1920;
  static constexpr int BG_TEXTURE_HEIGHT = 1080;
  static constexpr int PIXELS_PER_UNIT = 100;

  // The current engine's screen (1080 x 1920 without one), fixed now.
  GameScreen();
  explicit GameScreen(plat::Vec2 screenPixels);

  float ScreenWidth() const { return m_ScreenWidth; }
  float ScreenHeight() const { return m_ScreenHeight; }
  // A screen point in pixels to the map: (width x (x / screen width - 0.5), height x (y / screen
  // height - 0.5)) over the current screen size (the one fixed at creation without an engine).
  plat::Vec2 GetScreenPtMapPos(plat::Vec2 screenPt) const;
  plat::Vec2 GetScreenPtMapPos(plat::Vec2 screenPt, plat::Vec2 screenPixels) const;

 private:
  plat::Vec2 m_Screen;
  float m_ScreenHeight = static_cast<float>(BG_TEXTURE_HEIGHT) / PIXELS_PER_UNIT;
  float m_ScreenWidth = 0;
};
