// The logical screen of mouse play.
#include "client/services/boot/GameScreen.h"

#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"

namespace {
plat::Vec2 CurrentScreen(plat::Vec2 fallback) {
  plat::Engine* engine = plat::Engine::Current();
  return engine != nullptr ? engine->Service<plat::UISystem>().ScreenSize() : fallback;
}
}  // namespace

GameScreen::GameScreen() : GameScreen(CurrentScreen({1080, 1920})) {}

GameScreen::GameScreen(plat::Vec2 screenPixels) : m_Screen(screenPixels) {
  // A screen of 1080 x 1920 gives 1080 / 1920 * 10.8 = 6.075 units. m_ScreenHeight already has its
  // in-class value here, and a height of 0 gives width 0 instead of a division by zero.
  m_ScreenWidth = screenPixels.y > 0 ? screenPixels.x / screenPixels.y * m_ScreenHeight : 0;
}

plat::Vec2 GameScreen::GetScreenPtMapPos(plat::Vec2 screenPt) const {
  return GetScreenPtMapPos(screenPt, CurrentScreen(m_Screen));
}

plat::Vec2 GameScreen::GetScreenPtMapPos(plat::Vec2 screenPt, plat::Vec2 screenPixels) const {
  // A screen of no size has no centre to measure from.
  if (screenPixels.x <= 0 || screenPixels.y <= 0) return {0, 0};
  // The left edge maps to minus half the width, the right edge to plus half. The y direction is
  // kept, not flipped.
  return {m_ScreenWidth * (screenPt.x / screenPixels.x - 0.5f), m_ScreenHeight * (screenPt.y / screenPixels.y - 0.5f)};
}
