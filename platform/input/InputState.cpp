// Touch phases from down, move, up and cancel events; mouse and keys per frame.
#include "platform/input/InputState.h"

#include <algorithm>

#include "platform/scene/Engine.h"

namespace plat {

// Turns the engine's queued events into one frame's touches, mouse and key state. The constructor
// hooks Update into the input phase and also runs it at once. Update drops fingers whose end was
// shown, clears the one-frame sets, replays the touch events held over, reads the new ones and
// last builds the touch list from the fingers. A finger shows one phase per frame, so an event
// that would need a second one waits for a later frame.
InputState::InputState(Engine& engine) : m_Engine(&engine) {
  engine.AddSystem(FramePhase::Input, [this] { Update(); });
  // Made after this frame's input phase: this frame's touches are not lost.
  Update();
}

const Touch* InputState::GetTouch(int index) const {
  return index >= 0 && index < TouchCount() ? &m_Touches[index] : nullptr;
}

float InputState::GetAxis(std::string_view name) const {
  if (name == "Mouse X") return m_MouseDelta.x * m_AxisScale;
  if (name == "Mouse Y") return m_MouseDelta.y * m_AxisScale;
  return 0;
}

void InputState::FingerDown(int id, Vec2 p) { m_Fingers.push_back({id, p, p}); }

void InputState::TouchEvent(InputEvent e) {
  using K = InputEvent::Kind;
  // Once a finger's down is held over, its later events queue behind it; handled now, they would
  // miss the new touch.
  if (m_Waiting.count(e.m_Id)) {
    m_Carried.push_back(e);
    return;
  }
  if (e.m_Kind == K::TouchDown) {
    for (auto& f : m_Fingers)
      if (f.m_Id == e.m_Id) {
        // The finger is still on the list: its touch ends first (a second down with no up in
        // between ends it where it is), and the new touch begins in the next frame.
        if (!f.m_Ended && !f.m_PendingEnd) {
          // A finger that went down this frame must show Began first, so its end is only marked as
          // pending.
          if (f.m_New) f.m_PendingEnd = true;
          else f.m_Ended = true;
        }
        m_Waiting.insert(e.m_Id);
        m_Carried.push_back(e);
        return;
      }
    FingerDown(e.m_Id, e.m_Position);
  } else if (e.m_Kind == K::TouchMove) {
    FingerMove(e.m_Id, e.m_Position);
  } else {
    FingerUp(e.m_Id, e.m_Position, e.m_Kind == K::TouchCancel);
  }
}

void InputState::FingerMove(int id, Vec2 p) {
  for (auto& f : m_Fingers)
    if (f.m_Id == id && !f.m_Ended && !f.m_PendingEnd) {
      // A move event to the same position leaves the finger Stationary.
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
  const std::int64_t frame = m_Engine->Time().FrameCount();
  // A second run in the same frame would clear the down and up sets and read the events twice.
  if (frame == m_UpdatedFrame) return;
  m_UpdatedFrame = frame;
  std::erase_if(m_Fingers, [](const Finger& f) { return f.m_EndShown; });
  for (auto& f : m_Fingers) {
    // Taken before any event is applied, so the delta covers all of this frame's moves.
    f.m_Last = f.m_Position;
    f.m_Moved = false;
  }
  m_MouseDown.clear();
  m_MouseUp.clear();
  m_KeysDown.clear();
  m_KeysUp.clear();
  const Vec2 mouseBefore = m_Mouse;
  using K = InputEvent::Kind;
  std::vector<InputEvent> carried;
  // Swapped out and no longer waiting, since the replay may hold events over again. After down,
  // up, down in one frame, the second down waits through the Began frame and the Ended frame and
  // begins in the third.
  carried.swap(m_Carried);
  m_Waiting.clear();
  for (const InputEvent& e : carried) TouchEvent(e);
  for (const InputEvent& e : m_Engine->Input().FrameEvents()) {
    switch (e.m_Kind) {
      case K::TouchDown:
      case K::TouchMove:
      case K::TouchUp:
      case K::TouchCancel: TouchEvent(e); break;
      case K::KeyDown:
        // A repeated down for a key already held does not count as a new press.
        if (m_KeysHeld.insert(e.m_Id).second) m_KeysDown.insert(e.m_Id);
        break;
      case K::KeyUp:
        if (m_KeysHeld.erase(e.m_Id)) m_KeysUp.insert(e.m_Id);
        break;
      case K::MouseDown:
        m_Mouse = m_ButtonAt[e.m_Id] = e.m_Position;
        if (m_MouseHeld.insert(e.m_Id).second) m_MouseDown.insert(e.m_Id);
        if (m_MouseAsTouch && e.m_Id == 0) TouchEvent({K::TouchDown, 0, e.m_Position});
        break;
      case K::MouseUp:
        m_Mouse = m_ButtonAt[e.m_Id] = e.m_Position;
        if (m_MouseHeld.erase(e.m_Id)) m_MouseUp.insert(e.m_Id);
        if (m_MouseAsTouch && e.m_Id == 0) TouchEvent({K::TouchUp, 0, e.m_Position});
        break;
      case K::MouseMove:
        m_Mouse = e.m_Position;
        // Without the left button held there is no finger to move.
        if (m_MouseAsTouch && m_MouseHeld.count(0)) TouchEvent({K::TouchMove, 0, e.m_Position});
        break;
    }
  }
  // Net movement over the frame, however many mouse events came in.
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
      // Began is shown now; the next frame finds the finger ended and takes the branch below.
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
