// Test helpers: a headless engine with a screen-sized canvas and quick widget builders.
#include "platform/ui/tests/ui_support.h"

namespace plat::uitest {

// The driver takes the engine by reference to build on, so m_Engine must stay declared before
// m_Driver in the header. The screen size is set before the first canvas exists.
UIFixture::UIFixture() : m_Driver(m_Engine) {
  Log::SetEchoToStderr(false);
  m_Engine.Service<UISystem>().SetScreenSize({1080, 1920});
  m_Engine.Service<EventSystem>();
  m_Canvas = &MakeCanvas("Canvas", 0);
}

Canvas& UIFixture::MakeCanvas(const std::string& name, int order) {
  GameObject& o = m_Engine.CreateObject(name);
  Canvas& c = o.AddComponent<Canvas>();
  c.SetSortingOrder(order);
  o.AddComponent<CanvasScaler>();
  return c;
}

GameObject& UIFixture::Box(const std::string& name, Transform& parent, Vec2 center, Vec2 size) {
  GameObject& o = m_Engine.CreateObject(name);
  o.GetTransform().SetParent(&parent, false);
  RectTransform& r = RectTransform::Of(o);
  r.SetAnchors({0, 0}, {0, 0});
  r.SetSizeDelta(size);
  r.SetAnchoredPosition(center);
  return o;
}

// Press and release fall in separate frames, so a test sees the pressed state processed before the
// release.
void UIFixture::Tap(Vec2 p, int finger) {
  m_Driver.TouchDown(finger, p);
  m_Driver.Step();
  m_Driver.TouchUp(finger, p);
  m_Driver.Step();
}

// Each move gets its own frame. With 4 steps over 300 units the finger advances 75 a frame, and
// the last move already lands on `to`.
void UIFixture::Drag(Vec2 from, Vec2 to, int steps, int finger) {
  m_Driver.TouchDown(finger, from);
  m_Driver.Step();
  for (int i = 1; i <= steps; ++i) {
    m_Driver.TouchMove(finger, Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    m_Driver.Step();
  }
  m_Driver.TouchUp(finger, to);
  m_Driver.Step();
}

}  // namespace plat::uitest
