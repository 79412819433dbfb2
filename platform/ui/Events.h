// Pointer events: handler interfaces a component implements, the pointer data they receive,
// and the event system that turns this frame's touches, mouse and keys (the input state's, so a
// pointer has the same id there as here: a finger's id, the mouse's MousePointerId) into them,
// in the events phase after OnStart. It tracks the object each pointer is over (enter and exit),
// presses, clicks and drags, the selected object, typed text for the focused input field, and
// the back key; it answers the input state's over-UI and selected-object queries.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/Canvas.h"

namespace plat {

class Engine;
class GameObject;

constexpr int kKeyBackspace = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kMousePointer = -1;  // the mouse while it does not act as a finger

struct PointerEventData {
  int m_PointerId = 0;
  Vec2 m_Position;
  Vec2 m_Delta;
  Vec2 m_PressPosition;
  bool m_Dragging = false;
  bool m_UseDragThreshold = true;
  bool m_EligibleForClick = false;
  Ref<GameObject> m_PointerEnter;
  Ref<GameObject> m_PointerPress;  // the object whose down handler took the press
  Ref<GameObject> m_PointerClick;  // the object that will get the click
  Ref<GameObject> m_PointerDrag;   // the object that gets the drag
  RaycastResult m_CurrentRaycast;
  RaycastResult m_PressRaycast;
  bool m_Used = false;
  void Use() { m_Used = true; }
};

struct PointerEnterHandler { virtual ~PointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
struct PointerExitHandler { virtual ~PointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
struct PointerDownHandler { virtual ~PointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
struct PointerUpHandler { virtual ~PointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
struct PointerClickHandler { virtual ~PointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
struct InitializePotentialDragHandler {
  virtual ~InitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct BeginDragHandler { virtual ~BeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
struct DragHandler { virtual ~DragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
struct EndDragHandler { virtual ~EndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
struct SelectHandler { virtual ~SelectHandler() = default; virtual void OnSelect() = 0; };
struct DeselectHandler { virtual ~DeselectHandler() = default; virtual void OnDeselect() = 0; };
// The selected object receives typed text and editing keys.
struct TextInputHandler {
  virtual ~TextInputHandler() = default;
  virtual void OnTextInput(const std::string& utf8) = 0;
  virtual void OnEditKey(int key) = 0;
};

// Calls `call` on every live handler of type H on the object. True when there was one.
template <class H>
bool ExecuteEvent(GameObject* object, const std::function<void(H&)>& call);
// The first object from `start` upwards that has a live handler of type H (none if none).
template <class H>
GameObject* FindHandler(GameObject* start);

class EventSystem {
 public:
  explicit EventSystem(Engine& engine);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  GameObject* CurrentSelected() const { return m_Selected.Get(); }
  void SetSelected(GameObject* object);
  // Whether the pointer (a finger id, or the mouse's id) is over a raycast target of a canvas now.
  bool IsPointerOverUI(int pointerId) const;
  bool IsPointOverUI(Vec2 screenPoint) const;
  // Escape went down, or came up, in this frame (the back key on phones).
  bool BackKeyDown() const { return m_BackDown; }
  bool BackKeyUp() const { return m_BackUp; }
  // Text typed on a keyboard, handed to the selected object in the next input phase.
  void TypeText(std::string utf8) { m_PendingText.push_back(std::move(utf8)); }
  // Pixels a press must travel before it becomes a drag.
  float m_DragThreshold = 10;
  // The pointer data of a finger that is down (none otherwise), for tests and tools.
  const PointerEventData* Pointer(int pointerId) const;

 private:
  struct PointerState {
    PointerEventData m_Data;
    bool m_Down = false;
  };
  void Process();
  void Move(PointerState& p, Vec2 position);
  void Press(PointerState& p, Vec2 position);
  void Release(PointerState& p, Vec2 position, bool cancelled);
  void UpdateHover(PointerState& p, GameObject* over);
  GameObject* TopHit(Vec2 position, RaycastResult* result);
  Engine& m_Engine;
  int m_System = 0;
  std::map<int, PointerState> m_Pointers;
  std::map<int, Vec2> m_Positions;  // last known position per pointer
  Ref<GameObject> m_Selected;
  std::vector<std::string> m_PendingText;
  bool m_BackDown = false, m_BackUp = false;
};

}  // namespace plat

#include "platform/scene/Engine.h"

namespace plat {
template <class H>
bool ExecuteEvent(GameObject* object, const std::function<void(H&)>& call) {
  if (!object || !object->IsAlive() || !object->ActiveInHierarchy()) return false;
  bool any = false;
  std::vector<Component*> comps;
  for (const auto& c : object->Components()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (!c->IsAlive() || !c->IsActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) {
      any = true;
      Engine::SafeCall([&] { call(*h); });
    }
  }
  return any;
}
template <class H>
GameObject* FindHandler(GameObject* start) {
  for (GameObject* o = start; o; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetGameObject() : nullptr)
    for (const auto& c : o->Components())
      if (c->IsAlive() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
  return nullptr;
}
}  // namespace plat
