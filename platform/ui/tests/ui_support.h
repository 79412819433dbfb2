// Test helpers: a headless engine with a screen-sized canvas and quick widget builders.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/HeadlessDriver.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace plat::uitest {

class UIFixture : public ::testing::Test {
 protected:
  UIFixture();
  Canvas& MakeCanvas(const std::string& name, int order);
  // A rect anchored at the parent's bottom-left corner, centred at `center` (canvas units).
  GameObject& Box(const std::string& name, Transform& parent, Vec2 center, Vec2 size);
  void Tap(Vec2 screen, int finger = 0);
  void Drag(Vec2 from, Vec2 to, int steps = 4, int finger = 0);
  Engine m_Engine;
  HeadlessDriver m_Driver;
  Canvas* m_Canvas = nullptr;
};

}  // namespace plat::uitest
