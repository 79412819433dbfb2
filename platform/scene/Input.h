// The minimal input-event queue: the backend (or a test) pushes raw events, and the engine
// hands each frame the events that arrived before it. Screen positions are in pixels,
// origin bottom-left, y up.
#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace plat {

struct InputEvent {
  enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, KeyDown, KeyUp, MouseDown, MouseUp, MouseMove };
  Kind m_Kind = Kind::TouchDown;
  int m_Id = 0;  // finger id, key code or mouse button
  Vec2 m_Position;
};

class InputQueue {
 public:
  void Push(const InputEvent& e) { m_Pending.push_back(e); }
  // The events of the current frame, in arrival order.
  const std::vector<InputEvent>& FrameEvents() const { return m_Frame; }
  // Called by the engine at the start of a frame.
  void BeginFrame() {
    m_Frame.swap(m_Pending);
    m_Pending.clear();
  }

 private:
  std::vector<InputEvent> m_Pending, m_Frame;
};

}  // namespace plat
