// Touch phases from down, move, up and cancel events; mouse and keys per frame.
#include "platform/input/InputState.h"

#include <algorithm>

#include "platform/scene/Engine.h"

namespace plat {

InputState::InputState(Engine& engine) : m_Engine(&engine) {
  engine.AddSystem(FramePhase::Input, [this] { Update(); });
}

const Touch* InputState::GetTouch(int index) const {
  return index >= 0 && index < TouchCount() ? &m_Touches[index] : nullptr;
}

float InputState::GetAxis(std::string_view name) const {
  if (name == "Mouse X") return m_MouseDelta.x * m_AxisScale;
  if (name == "Mouse Y") return m_MouseDelta.y * m_AxisScale;
  return 0;
}

void InputState::FingerDown(int id, Vec2 p) {
  std::erase_if(m_Fingers, [&](const Finger& f) { return f.m_Id == id; });
  m_Fingers.push_back({id, p, p});
}

void InputState::FingerMove(int id, Vec2 p) {
  for (auto& f : m_Fingers)
    if (f.m_Id == id && !f.m_Ended && !f.m_PendingEnd) {
      if (!(f.m_Position == p)) f.m_Moved = true;
      f.m_Position = p;
    }
}

void InputState::FingerUp(int id, Vec2 p, bool canceled) {
  for (auto& f : m_Fingers)
    if (f.m_Id == id && !f.m_Ended && !f.m_PendingEnd) {
      if (!(f.m_Position == p)) f.m_Moved = true;
      f.m_Position = p;
      f.m_Canceled = canceled;
      if (f.m_New) f.m_PendingEnd = true;
      else f.m_Ended = true;
    }
}

void InputState::Update() {
  std::erase_if(m_Fingers, [](const Finger& f) { return f.m_EndShown; });
  for (auto& f : m_Fingers) {
    f.m_Last = f.m_Position;
    f.m_Moved = false;
  }
  m_MouseDown.clear();
  m_MouseUp.clear();
  m_KeysDown.clear();
  m_KeysUp.clear();
  const Vec2 mouseBefore = m_Mouse;
  using K = InputEvent::Kind;
  for (const InputEvent& e : m_Engine->Input().FrameEvents()) {
    switch (e.m_Kind) {
      case K::TouchDown: FingerDown(e.m_Id, e.m_Position); break;
      case K::TouchMove: FingerMove(e.m_Id, e.m_Position); break;
      case K::TouchUp: FingerUp(e.m_Id, e.m_Position, false); break;
      case K::TouchCancel: FingerUp(e.m_Id, e.m_Position, true); break;
      case K::KeyDown:
        if (m_KeysHeld.insert(e.m_Id).second) m_KeysDown.insert(e.m_Id);
        break;
      case K::KeyUp:
        if (m_KeysHeld.erase(e.m_Id)) m_KeysUp.insert(e.m_Id);
        break;
      case K::MouseDown:
        m_Mouse = e.m_Position;
        if (m_MouseHeld.insert(e.m_Id).second) m_MouseDown.insert(e.m_Id);
        if (m_MouseAsTouch && e.m_Id == 0) FingerDown(0, e.m_Position);
        break;
      case K::MouseUp:
        m_Mouse = e.m_Position;
        if (m_MouseHeld.erase(e.m_Id)) m_MouseUp.insert(e.m_Id);
        if (m_MouseAsTouch && e.m_Id == 0) FingerUp(0, e.m_Position, false);
        break;
      case K::MouseMove:
        m_Mouse = e.m_Position;
        if (m_MouseAsTouch && m_MouseHeld.count(0)) FingerMove(0, e.m_Position);
        break;
    }
  }
  m_MouseDelta = m_Mouse - mouseBefore;
  m_Touches.clear();
  for (auto& f : m_Fingers) {
    Touch t;
    t.m_FingerId = f.m_Id;
    t.m_Position = f.m_Position;
    t.m_DeltaPosition = f.m_New ? Vec2{} : f.m_Position - f.m_Last;
    if (f.m_New) {
      t.m_Phase = TouchPhase::Began;
      f.m_New = false;
      if (f.m_PendingEnd) f.m_Ended = true;
    } else if (f.m_Ended) {
      t.m_Phase = f.m_Canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      f.m_EndShown = true;
    } else {
      t.m_Phase = f.m_Moved ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    m_Touches.push_back(t);
  }
}

}  // namespace plat
