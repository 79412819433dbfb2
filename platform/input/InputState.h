// This frame's input (engine.Service<InputState>()), built in the input phase from the queued
// events: touches with finger ids and phases, mouse buttons, position and axes, keys.
// Optionally the mouse acts as finger 0 (a desktop without touches); the UI then knows the mouse
// by that same id. Made at start by the drivers; made later, it reads the frame's events at once.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Input.h"

namespace plat {

class Engine;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int m_FingerId = 0;
  Vec2 m_Position;       // pixels, origin bottom-left
  Vec2 m_DeltaPosition;  // since the last frame
  TouchPhase m_Phase = TouchPhase::Began;
};

// Key codes the game uses (SDL key codes map onto these).
namespace Key {
constexpr int Escape = 27;  // also the phone's back key
constexpr int Return = 13;
constexpr int Space = 32;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int F1 = 0x4000003A;
// Letters are their lower-case character codes.
constexpr int A = 'a';
constexpr int D = 'd';
constexpr int Q = 'q';
constexpr int S = 's';
constexpr int W = 'w';
constexpr int Z = 'z';
}  // namespace Key

class InputState {
 public:
  explicit InputState(Engine& engine);

  // Touches of this frame, in the order their fingers first went down. A finger's first frame is
  // Began; then Moved or Stationary by whether it moved; it ends once with Ended or Canceled and
  // is gone the frame after. A press and release within one frame shows Began, then Ended next frame;
  // a finger lifted and put down again within one frame shows Ended, then the new touch's Began.
  const std::vector<Touch>& Touches() const { return m_Touches; }
  int TouchCount() const { return static_cast<int>(m_Touches.size()); }
  const Touch* GetTouch(int index) const;  // none out of range

  bool GetMouseButton(int button) const { return m_MouseHeld.count(button) != 0; }
  bool GetMouseButtonDown(int button) const { return m_MouseDown.count(button) != 0; }
  bool GetMouseButtonUp(int button) const { return m_MouseUp.count(button) != 0; }
  Vec2 MousePosition() const { return m_Mouse; }
  Vec2 MouseDelta() const { return m_MouseDelta; }  // pixels moved this frame
  // Where the button last went down or up (a click keeps its place when the mouse moves on).
  Vec2 MouseButtonPosition(int button) const {
    auto it = m_ButtonAt.find(button);
    return it == m_ButtonAt.end() ? m_Mouse : it->second;
  }
  // "Mouse X" and "Mouse Y": the mouse movement of this frame in pixels x the axis scale.
  float GetAxis(std::string_view name) const;
  void SetAxisScale(float scale) { m_AxisScale = scale; }

  bool GetKey(int key) const { return m_KeysHeld.count(key) != 0; }
  bool GetKeyDown(int key) const { return m_KeysDown.count(key) != 0; }
  bool GetKeyUp(int key) const { return m_KeysUp.count(key) != 0; }

  // Left-button mouse events also act as finger 0 (off by default).
  void SetMouseAsTouch(bool on) { m_MouseAsTouch = on; }
  bool MouseAsTouch() const { return m_MouseAsTouch; }
  // The pointer id the UI and the touch listeners know the mouse by: 0 while it acts as a finger,
  // else -1.
  int MousePointerId() const { return m_MouseAsTouch ? 0 : -1; }

  // Pixels per inch of the screen (a setting of the backend).
  float Dpi() const { return m_Dpi; }
  void SetDpi(float dpi) { m_Dpi = dpi; }

  // The UI answers these once it exists; until then nothing is over the UI and nothing is selected.
  void SetPointerOverUiQuery(std::function<bool(int fingerId)> q) { m_OverUi = std::move(q); }
  bool IsPointerOverUi(int fingerId) const { return m_OverUi ? m_OverUi(fingerId) : false; }
  void SetSelectedObjectQuery(std::function<std::string()> q) { m_Selected = std::move(q); }
  std::string SelectedObjectName() const { return m_Selected ? m_Selected() : std::string(); }

  // Builds this frame's state from the engine's frame events (the input phase calls it; once per frame).
  void Update();

 private:
  struct Finger {
    int m_Id;
    Vec2 m_Position, m_Last;
    bool m_New = true, m_Moved = false, m_Ended = false, m_Canceled = false, m_EndShown = false;
    bool m_PendingEnd = false;  // released in the frame it went down: shown ended next frame
  };
  void FingerDown(int id, Vec2 p);
  void FingerMove(int id, Vec2 p);
  void FingerUp(int id, Vec2 p, bool canceled);
  // A touch event, unless the finger's earlier touch must show its end first (then it waits).
  void TouchEvent(InputEvent e);
  Engine* m_Engine;
  std::vector<InputEvent> m_Carried;  // touch events held over to the next frame
  std::set<int> m_Waiting;            // fingers whose events wait this frame
  std::int64_t m_UpdatedFrame = -1;
  std::vector<Finger> m_Fingers;
  std::vector<Touch> m_Touches;
  std::set<int> m_MouseHeld, m_MouseDown, m_MouseUp, m_KeysHeld, m_KeysDown, m_KeysUp;
  Vec2 m_Mouse, m_MouseDelta;
  std::map<int, Vec2> m_ButtonAt;
  float m_AxisScale = 0.1f;
  float m_Dpi = 160;
  bool m_MouseAsTouch = false;
  std::function<bool(int)> m_OverUi;
  std::function<std::string()> m_Selected;
};

}  // namespace plat
