// Turning the frame's touches, mouse and keys into pointer, selection and text events.
#include "platform/ui/Events.h"

#include <algorithm>

#include "platform/input/InputState.h"

namespace plat {
namespace {
GameObject* ParentObject(GameObject* o) {
  Transform* p = o ? o->GetTransform().Parent() : nullptr;
  return p ? &p->GetGameObject() : nullptr;
}
// The list starts at the object itself and ends at its root; for null it is empty. UpdateHover
// relies on that order, walking it forwards for exits and backwards for enters.
std::vector<GameObject*> Chain(GameObject* o) {
  std::vector<GameObject*> out;
  for (; o; o = ParentObject(o)) out.push_back(o);
  return out;
}
}  // namespace

EventSystem::EventSystem(Engine& engine) : m_Engine(engine) {
  engine.Service<UISystem>();
  InputState& input = engine.Service<InputState>();
  // Both queries capture this, and the input state can call them at any time, so their answers are
  // worked out on the spot rather than taken from the last Process.
  input.SetPointerOverUiQuery([this](int id) { return IsPointerOverUI(id); });
  input.SetSelectedObjectQuery([this] {
    GameObject* selected = CurrentSelected();
    return selected ? selected->Name() : std::string();
  });
  m_System = engine.AddSystem(FramePhase::Events, [this] { Process(); });
}

// The engine drops its systems before its services, so the system is not removed here.
EventSystem::~EventSystem() = default;

// The new selection is stored before any handler runs, so a handler asking for the selected object
// already sees it. If OnDeselect selects something else, the check before OnSelect fails and the
// overtaken object is not told it was selected.
void EventSystem::SetSelected(GameObject* object) {
  GameObject* old = m_Selected.Get();
  if (old == object) return;
  m_Selected = object;
  if (old) ExecuteEvent<DeselectHandler>(old, [](DeselectHandler& h) { h.OnDeselect(); });
  if (object && m_Selected.Get() == object) ExecuteEvent<SelectHandler>(object, [](SelectHandler& h) { h.OnSelect(); });
}

bool EventSystem::IsPointOverUI(Vec2 p) const { return !m_Engine.Service<UISystem>().RaycastAll(p).empty(); }

bool EventSystem::IsPointerOverUI(int pointerId) const {
  // Where the pointer is this frame: its touch, or the mouse; else where it was last seen.
  const InputState& input = m_Engine.Service<InputState>();
  for (const Touch& t : input.Touches())
    if (t.m_FingerId == pointerId) return IsPointOverUI(t.m_Position);
  if (pointerId == input.MousePointerId()) return IsPointOverUI(input.MousePosition());
  auto it = m_Positions.find(pointerId);
  return it != m_Positions.end() && IsPointOverUI(it->second);
}

// Entries stay in the map after a release, so the down flag decides whether there is data to give.
// The result points into the map and changes with later events.
const PointerEventData* EventSystem::Pointer(int pointerId) const {
  auto it = m_Pointers.find(pointerId);
  return it != m_Pointers.end() && it->second.m_Down ? &it->second.m_Data : nullptr;
}

// The result is overwritten even on a miss, when it holds just the screen position and the return
// value is null.
GameObject* EventSystem::TopHit(Vec2 position, RaycastResult* result) {
  const std::vector<RaycastResult> hits = m_Engine.Service<UISystem>().RaycastAll(position);
  *result = hits.empty() ? RaycastResult{} : hits.front();
  result->m_ScreenPosition = position;
  return hits.empty() ? nullptr : hits.front().m_GameObject.Get();
}

// Ancestors shared by the old and new object hear nothing. Going from button A to button B in one
// panel sends exit to A and enter to B, but neither to the panel. Exits run from the child up,
// enters from the root down, and a null target exits the whole old chain.
void EventSystem::UpdateHover(PointerState& p, GameObject* over) {
  PointerEventData& d = p.m_Data;
  GameObject* old = d.m_PointerEnter.Get();
  if (old == over) return;
  const std::vector<GameObject*> oldChain = Chain(old), newChain = Chain(over);
  auto inChain = [](const std::vector<GameObject*>& c, GameObject* o) { return std::find(c.begin(), c.end(), o) != c.end(); };
  d.m_PointerEnter = over;
  for (GameObject* o : oldChain)
    if (!inChain(newChain, o)) ExecuteEvent<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(d); });
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
    if (!inChain(oldChain, *it)) ExecuteEvent<PointerEnterHandler>(*it, [&](PointerEnterHandler& h) { h.OnPointerEnter(d); });
}

void EventSystem::Press(PointerState& p, Vec2 position) {
  PointerEventData& d = p.m_Data;
  d.m_Position = position;
  d.m_PressPosition = position;
  d.m_Delta = {};
  d.m_Dragging = false;
  // Set again on every press; a potential-drag handler may clear it, and then the first Move
  // starts the drag whatever the distance.
  d.m_UseDragThreshold = true;
  d.m_EligibleForClick = true;
  d.m_Used = false;
  m_Positions[d.m_PointerId] = position;
  RaycastResult rr;
  GameObject* hit = TopHit(position, &rr);
  d.m_CurrentRaycast = d.m_PressRaycast = rr;
  UpdateHover(p, hit);
  // Pressing anywhere that does not lead up to the selected object drops the selection, before the
  // down handler runs, so that handler can select anew.
  if (m_Selected.Get() && m_Selected.Get() != FindHandler<SelectHandler>(hit)) SetSelected(nullptr);
  GameObject* down = FindHandler<PointerDownHandler>(hit);
  GameObject* click = FindHandler<PointerClickHandler>(hit);
  if (down) ExecuteEvent<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(d); });
  // An object with a click handler but no down handler is still recorded as pressed, because
  // Release gives no click without a live press object.
  d.m_PointerPress = down ? down : click;
  d.m_PointerClick = click;
  GameObject* drag = FindHandler<DragHandler>(hit);
  d.m_PointerDrag = drag;
  if (drag)
    ExecuteEvent<InitializePotentialDragHandler>(drag, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  p.m_Down = true;
}

// Hover follows the pointer whether or not it is down; the drag part needs a press that found a
// drag handler.
void EventSystem::Move(PointerState& p, Vec2 position) {
  PointerEventData& d = p.m_Data;
  d.m_Delta = position - d.m_Position;
  d.m_Position = position;
  m_Positions[d.m_PointerId] = position;
  RaycastResult rr;
  GameObject* hit = TopHit(position, &rr);
  d.m_CurrentRaycast = rr;
  UpdateHover(p, hit);
  if (!p.m_Down) return;
  GameObject* drag = d.m_PointerDrag.Get();
  if (!drag) return;
  // Distance is measured straight from the press point, not along the path: with a threshold of
  // 10, a press at (100, 100) becomes a drag at (106, 108). OnBeginDrag still sees the dragging
  // flag false, and the first OnDrag follows in the same call.
  if (!d.m_Dragging && (!d.m_UseDragThreshold || (position - d.m_PressPosition).Length() >= m_DragThreshold)) {
    ExecuteEvent<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(d); });
    d.m_Dragging = true;
    // A drag taken by another object (a scroll view under a button) ends the press.
    if (GameObject* press = d.m_PointerPress.Get(); press && press != drag) {
      ExecuteEvent<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(d); });
      d.m_EligibleForClick = false;
      d.m_PointerPress.Reset();
    }
  }
  // The drag object is read again because the handlers just called may have destroyed it.
  if (d.m_Dragging && d.m_PointerDrag.Get())
    ExecuteEvent<DragHandler>(d.m_PointerDrag.Get(), [&](DragHandler& h) { h.OnDrag(d); });
}

// Handlers hear up, then click, then end of drag, and the press links are cleared after that so
// all three can still read them. A cancelled release skips the click but still sends up and end of
// drag.
void EventSystem::Release(PointerState& p, Vec2 position, bool cancelled) {
  PointerEventData& d = p.m_Data;
  if (!p.m_Down) return;
  // Catches up on motion not yet reported, so a drag receives its final position before it ends.
  if (position != d.m_Position) Move(p, position);
  RaycastResult rr;
  GameObject* hit = TopHit(position, &rr);
  if (GameObject* press = d.m_PointerPress.Get())
    ExecuteEvent<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(d); });
  GameObject* click = FindHandler<PointerClickHandler>(hit);
  // The click handler found under the release must be the one found at the press, so sliding off a
  // button before letting go gives no click.
  if (!cancelled && d.m_EligibleForClick && d.m_PointerPress.Get() && click && click == d.m_PointerClick.Get())
    ExecuteEvent<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(d); });
  if (d.m_Dragging && d.m_PointerDrag.Get())
    ExecuteEvent<EndDragHandler>(d.m_PointerDrag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(d); });
  d.m_Dragging = false;
  d.m_PointerPress.Reset();
  d.m_PointerClick.Reset();
  d.m_PointerDrag.Reset();
  p.m_Down = false;
}

void EventSystem::Process() {
  // Layout comes first, because every raycast below reads the placed rectangles.
  m_Engine.Service<UISystem>().Update();
  const InputState& input = m_Engine.Service<InputState>();
  auto pointer = [this](int id) -> PointerState& {
    PointerState& p = m_Pointers[id];
    p.m_Data.m_PointerId = id;
    return p;
  };
  for (const Touch& t : input.Touches()) {
    PointerState& p = pointer(t.m_FingerId);
    switch (t.m_Phase) {
      case TouchPhase::Began: Press(p, t.m_Position); break;
      case TouchPhase::Moved: Move(p, t.m_Position); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        Release(p, t.m_Position, t.m_Phase == TouchPhase::Canceled);
        if (t.m_FingerId != input.MousePointerId()) UpdateHover(p, nullptr);  // a lifted finger is over nothing
        break;
    }
  }
  // The mouse: pressed and released here unless it acts as a finger; hovering either way.
  PointerState& mouse = pointer(input.MousePointerId());
  const Vec2 at = input.MousePosition();
  const bool moved = input.MouseDelta() != Vec2{};
  if (!input.MouseAsTouch()) {
    // Press and release use the positions recorded with the button, so a quick click inside one
    // frame lands where it was made even if the mouse has since moved on.
    if (input.GetMouseButtonDown(0)) Press(mouse, input.MouseButtonPosition(0));
    if (input.GetMouseButtonUp(0)) Release(mouse, input.MouseButtonPosition(0), false);
    if (moved) Move(mouse, at);
  } else if (moved && !mouse.m_Down) {
    Move(mouse, at);  // hovering between presses
  }
  m_BackDown = input.GetKeyDown(kKeyEscape);
  m_BackUp = input.GetKeyUp(kKeyEscape);
  // Editing keys count every press of the frame (a held key's repeats arrive as presses too).
  for (const InputEvent& e : m_Engine.Input().FrameEvents())
    if (e.m_Kind == InputEvent::Kind::KeyDown && (e.m_Id == kKeyBackspace || e.m_Id == kKeyReturn))
      ExecuteEvent<TextInputHandler>(m_Selected.Get(), [&](TextInputHandler& h) { h.OnEditKey(e.m_Id); });
  std::vector<std::string> typed;
  // Swapping the queue out first means text that a handler adds through TypeText waits for the
  // next frame instead of growing the list being walked. Text arriving with nothing selected is
  // dropped.
  typed.swap(m_PendingText);
  for (const std::string& s : typed)
    ExecuteEvent<TextInputHandler>(m_Selected.Get(), [&](TextInputHandler& h) { h.OnTextInput(s); });
}

}  // namespace plat
