// Buttons, toggles and groups, sliders, input fields and scroll views.
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace plat {

// --- Selectable -----------------------------------------------------------------------------

void Selectable::OnCreate() {
  RectTransform::Of(GetGameObject());
}

// Clears both flags so that a widget switched off in mid-press does not come back pressed or
// hovered.
void Selectable::OnDisable() { m_Pressed = m_Hovered = false; }

bool Selectable::IsInteractable() const {
  return m_Interactable && IsActiveAndEnabled() && GroupStateOf(GetGameObject()).m_Interactable;
}

// A press that is refused leaves the current selection as it was.
void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  m_Pressed = true;
  GetEngine().Service<EventSystem>().SetSelected(&GetGameObject());
}

// Clears without asking IsInteractable, so a widget made non-interactable while held still lets
// go.
void Selectable::OnPointerUp(PointerEventData&) { m_Pressed = false; }

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) m_OnClick.Invoke();
}

// --- Toggle and group -----------------------------------------------------------------------

void Toggle::OnPointerClick(PointerEventData&) {
  // The click only asks for the flip; Set may refuse it when the group must keep one on.
  if (IsInteractable()) SetIsOn(!m_IsOn);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// Every change of m_IsOn passes through here. An unchanged state returns early, which also ends
// the calls that go back and forth between Set and ToggleGroup::NotifyOn.
void Toggle::Set(bool on, bool notify) {
  if (on == m_IsOn) return;
  ToggleGroup* g = m_Group.Get();
  // The last toggle on in a group that must keep one stays on.
  if (!on && g && !g->m_AllowSwitchOff && IsActiveAndEnabled()) {
    // Looks for another toggle that is on. With only A on in a group of A and B, switching A off
    // is refused; when B has just come on, A may go off.
    bool other = false;
    for (const Ref<Toggle>& t : g->m_Toggles)
      if (t.Get() && t.Get() != this && t->m_IsOn) other = true;
    if (!other) return;
  }
  // Must be stored before NotifyOn: the toggles being switched off there look for another one that
  // is on, and this is the one they find. The others therefore report off before this one reports
  // on.
  m_IsOn = on;
  if (m_Graphic) m_Graphic->SetEnabled(on);
  if (on && g) g->NotifyOn(*this, notify);
  if (notify) m_OnValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = m_Group.Get()) old->Unregister(*this);
  m_Group = group;
  if (group) {
    group->Register(*this);
    // A toggle that joins while on wins: the members already on go off, and their listeners are
    // told.
    if (m_IsOn) group->NotifyOn(*this, true);
  }
}

void Toggle::OnEnable() {
  if (m_Graphic) m_Graphic->SetEnabled(m_IsOn);
  // Register skips toggles already listed, so enabling again adds no duplicate. Disabling does not
  // remove the entry; OnDestroy and SetGroup do.
  if (ToggleGroup* g = m_Group.Get()) g->Register(*this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = m_Group.Get()) g->Unregister(*this);
}

void ToggleGroup::Register(Toggle& t) {
  for (const Ref<Toggle>& r : m_Toggles)
    if (r.Get() == &t) return;
  m_Toggles.emplace_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) {
  // Also sweeps out entries whose toggle no longer exists.
  m_Toggles.erase(std::remove_if(m_Toggles.begin(), m_Toggles.end(),
                                 [&](const Ref<Toggle>& r) { return !r.Get() || r.Get() == &t; }),
                  m_Toggles.end());
}

void ToggleGroup::NotifyOn(Toggle& on, bool notify) {
  // Set runs listeners, which may add or remove toggles in m_Toggles, so the loop walks a copy.
  const auto copy = m_Toggles;
  for (const Ref<Toggle>& r : copy)
    if (Toggle* t = r.Get(); t && t != &on && t->m_IsOn) t->Set(false, notify);
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& r : m_Toggles)
    if (Toggle* t = r.Get(); t && t->m_IsOn) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool keep = m_AllowSwitchOff;
  // Lifted for the loop, otherwise the last toggle on would refuse to go off. The previous setting
  // is put back afterwards.
  m_AllowSwitchOff = true;
  for (Toggle* t : ActiveToggles()) t->Set(false, notify);
  m_AllowSwitchOff = keep;
}

// --- Slider ---------------------------------------------------------------------------------

float Slider::NormalizedValue() const {
  // An empty range would divide by zero. A reversed range works: from 10 to 0, the value 2.5 gives
  // -7.5 / -10 = 0.75.
  if (m_MaxValue == m_MinValue) return 0;
  return Clamp01((m_Value - m_MinValue) / (m_MaxValue - m_MinValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(Lerp(m_MinValue, m_MaxValue, Clamp01(t))); }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  // std::clamp needs its bounds in order, and m_MinValue may be the larger one.
  const float lo = std::min(m_MinValue, m_MaxValue), hi = std::max(m_MinValue, m_MaxValue);
  // NaN would pass through the clamp and count as a change every time, so it is dropped and the
  // old value stays.
  if (std::isnan(v)) return;
  v = std::clamp(v, lo, hi);
  if (m_WholeNumbers) v = std::round(v);
  const bool changed = v != m_Value;
  m_Value = v;
  // Redrawn even when the value is the same, because the range or direction may have changed
  // since.
  UpdateVisuals();
  if (changed && notify) m_OnValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  const bool reverse = m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
  const bool vertical = m_Direction == Direction::BottomToTop || m_Direction == Direction::TopToBottom;
  if (m_FillRect) {
    Vec2 mn{0, 0}, mx{1, 1};
    // These pick the anchor components along the slider's axis; the other axis keeps 0 to 1 and so
    // fills the parent. At t = 0.25 a normal fill spans 0 to 0.25, a reversed one 0.75 to 1.
    float& lo = vertical ? mn.y : mn.x;
    float& hi = vertical ? mx.y : mx.x;
    if (reverse) lo = 1 - t; else hi = t;
    m_FillRect->SetAnchors(mn, mx);
  }
  if (m_HandleRect) {
    Vec2 mn{0, 0}, mx{1, 1};
    // Both anchors get the same value, so the handle sits at a point along the axis.
    const float at = reverse ? 1 - t : t;
    (vertical ? mn.y : mn.x) = at;
    (vertical ? mx.y : mx.x) = at;
    m_HandleRect->SetAnchors(mn, mx);
  }
}

void Slider::FollowPointer(const PointerEventData& e) {
  // Anchors are fractions of the parent's rect, so the pointer is measured against the parent of
  // the handle, or else of the fill, to match what UpdateVisuals draws.
  RectTransform* area = nullptr;
  if (m_HandleRect) area = RectTransform::Get(m_HandleRect->Parent());
  if (!area && m_FillRect) area = RectTransform::Get(m_FillRect->Parent());
  if (!area) area = &RectTransform::Of(GetGameObject());
  const UIRect r = area->Rect();
  Vec2 local;
  if (!ScreenPointToLocal(*area, e.m_Position, e.m_PressRaycast.m_EventCamera.Get(), local)) return;
  const bool vertical = m_Direction == Direction::BottomToTop || m_Direction == Direction::TopToBottom;
  const float len = vertical ? r.height : r.width;
  if (len <= 0) return;
  // Subtracting the rect's start makes this independent of the pivot: with r.x = -100 and width
  // 200, local.x = 50 gives 0.75, or 0.25 once reversed. Values beyond the ends are clamped by
  // SetNormalizedValue.
  float t = vertical ? (local.y - r.y) / len : (local.x - r.x) / len;
  if (m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base call marks the press and selects the slider first; then the value jumps to the
  // pointer without waiting for a drag.
  Selectable::OnPointerDown(e);
  if (IsInteractable()) FollowPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) FollowPointer(e);
}

// --- Input field ----------------------------------------------------------------------------

namespace {
// The text cut to at most `limit` characters (0 = no limit), on character boundaries.
std::string CutToLimit(const std::string& s, int limit) {
  if (limit <= 0) return s;
  std::size_t i = 0, len = 0;
  // Here n counts characters while i counts bytes. With limit 2, "aéb" stops at i = 3 and gives
  // "aé", never half a character.
  for (int n = 0; i < s.size() && n < limit; ++n) {
    DecodeUtf8(s, i, len);
    i += len;
  }
  return s.substr(0, i);
}
}  // namespace

void InputField::SetText(const std::string& text) { Change(text, true); }
void InputField::SetTextWithoutNotify(const std::string& text) { Change(text, false); }

void InputField::Change(std::string text, bool notify) {
  // Line breaks go before the cut, so they use up none of the limit: "a\nbc" with limit 3 becomes
  // "abc".
  if (!m_MultiLine) text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
  text = CutToLimit(text, m_CharacterLimit);
  if (text == m_Text) {
    // Shown again although nothing changed, so a text component or placeholder assigned later
    // catches up.
    Show();
    return;
  }
  m_Text = std::move(text);
  Show();
  if (notify) m_OnValueChanged.Invoke(m_Text);
}

void InputField::Show() {
  if (m_TextComponent) {
    // Typed markup must appear as plain characters.
    m_TextComponent->m_RichText = false;
    m_TextComponent->SetText(m_Text);
  }
  if (m_Placeholder) m_Placeholder->SetEnabled(m_Text.empty());
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  m_Focused = true;
  GetEngine().Service<EventSystem>().SetSelected(&GetGameObject());
}

void InputField::DeactivateInputField() {
  if (!m_Focused) return;
  // Cleared before the listeners run, so ending the edit again from one of them, or by the later
  // deselection, reports nothing twice.
  m_Focused = false;
  m_OnEndEdit.Invoke(m_Text);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnSelect() {
  if (IsInteractable()) m_Focused = true;
}
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnTextInput(const std::string& utf8) {
  if (!m_Focused || !IsInteractable()) return;
  std::string add;
  for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
    const std::uint32_t cp = DecodeUtf8(utf8, i, len);
    // A correctly encoded U+FFFD takes three bytes and is kept; length 1 marks a bad byte.
    if (cp == 0xFFFD && len == 1) continue;  // ill-formed bytes are dropped
    if (cp < 0x20 && !(m_MultiLine && cp == '\n')) continue;
    add += utf8.substr(i, len);
  }
  // Added in one go, so a chunk of several characters raises at most one change event. Text over
  // the limit is cut from the end.
  if (!add.empty()) Change(m_Text + add, true);
}

void InputField::OnEditKey(int key) {
  if (!m_Focused || !IsInteractable()) return;
  if (key == kKeyBackspace && !m_Text.empty()) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a whole character
    // goes: for "é" (C3 A9), i moves from A9 to C3.
    std::size_t i = m_Text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(m_Text[i]) & 0xC0) == 0x80) --i;
    Change(m_Text.substr(0, i), true);
  } else if (key == kKeyReturn) {
    if (m_MultiLine) {
      Change(m_Text + "\n", true);
    } else {
      DeactivateInputField();
      EventSystem& es = GetEngine().Service<EventSystem>();
      // An end-edit listener may already have selected something else, for example the next field;
      // that selection is kept.
      if (es.CurrentSelected() == &GetGameObject()) es.SetSelected(nullptr);
    }
  }
}

// --- Scroll view ----------------------------------------------------------------------------

namespace {
RectTransform& ViewportOf(const ScrollRect& s) {
  return s.m_Viewport ? *s.m_Viewport : RectTransform::Of(s.GetGameObject());
}
Vec2 ToLocal(const RectTransform& t, const PointerEventData& e) {
  Vec2 p;
  ScreenPointToLocal(t, e.m_Position, e.m_PressRaycast.m_EventCamera.Get(), p);
  return p;
}
}  // namespace

UIRect ScrollRect::ViewBounds() const { return ViewportOf(*this).Rect(); }

UIRect ScrollRect::ContentBounds() const {
  if (!m_Content) return {};
  Vec3 c[4];
  m_Content->GetWorldCorners(c);
  const RectTransform& v = ViewportOf(*this);
  // Two opposite corners are enough. The min and abs below keep the size positive if the content
  // is mirrored relative to the viewport.
  const Vec3 a = v.InverseTransformPoint(c[0]), b = v.InverseTransformPoint(c[2]);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vec2 ScrollRect::NormalizedPosition() const {
  const UIRect view = ViewBounds(), content = ContentBounds();
  auto axis = [](float vMin, float vSize, float cMin, float cSize) {
    if (cSize <= vSize + 0.001f) return vMin > cMin + 0.001f ? 1.0f : 0.0f;
    // For a view from 0 to 100 and content from -50 to 250, this is 50 / 200 = 0.25. Content that
    // fits has no travel, so the line above answers just 0 or 1.
    return (vMin - cMin) / (cSize - vSize);
  };
  return {axis(view.x, view.width, content.x, content.width), axis(view.y, view.height, content.y, content.height)};
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
  if (!m_Content) return;
  const UIRect view = ViewBounds(), content = ContentBounds();
  Vec2 delta;
  // Inverse of NormalizedPosition: the wanted content edge minus the present one. For p.x = 0.25,
  // view 0 to 100 and width 300, the edge goes to -50. An axis on which the content fits is not
  // moved.
  if (content.width > view.width) delta.x = (view.x - Clamp01(p.x) * (content.width - view.width)) - content.x;
  if (content.height > view.height) delta.y = (view.y - Clamp01(p.y) * (content.height - view.height)) - content.y;
  if (delta == Vec2{}) return;
  // Viewport units to the content parent's units (the same when the content sits in the viewport).
  m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() + delta);
  m_OnValueChanged.Invoke(NormalizedPosition());
}

// The other axis is read back and passed on unchanged.
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, NormalizedPosition().y}); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({NormalizedPosition().x, v}); }

void ScrollRect::Clamp() {
  if (!m_Content) return;
  const UIRect view = ViewBounds();
  UIRect c = ContentBounds();
  const Vec2 pivot = m_Content->Pivot();
  // Content smaller than the view is kept in place by its pivot.
  if (c.width < view.width) {
    // Widens the bounds to the view's size around the pivot. Content 40 wide in a view of 100 with
    // pivot 0.25 rests at x = 15: 15 - 60 * 0.25 = 0, so no correction follows.
    c.x -= (view.width - c.width) * pivot.x;
    c.width = view.width;
  }
  if (c.height < view.height) {
    c.y -= (view.height - c.height) * pivot.y;
    c.height = view.height;
  }
  Vec2 off;
  if (m_Horizontal) {
    // The bounds are now at least as large as the view, so a gap can open on one side only, and
    // closing it cannot open the other.
    if (c.x > view.x) off.x = view.x - c.x;
    else if (c.x + c.width < view.x + view.width) off.x = view.x + view.width - (c.x + c.width);
  }
  if (m_Vertical) {
    if (c.y > view.y) off.y = view.y - c.y;
    else if (c.y + c.height < view.y + view.height) off.y = view.y + view.height - (c.y + c.height);
  }
  if (off != Vec2{}) m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() + off);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!IsActiveAndEnabled() || !m_Content) return;
  m_Dragging = true;
  // Measured in the viewport, which stays still while the content moves under the pointer.
  m_PointerStartLocal = ToLocal(ViewportOf(*this), e);
  m_ContentStart = m_Content->AnchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!m_Dragging || !m_Content || !IsActiveAndEnabled()) return;
  const Vec2 delta = ToLocal(ViewportOf(*this), e) - m_PointerStartLocal;
  // Computed from the start of the drag, not from the last event, so rounding does not add up and
  // content held at an edge moves again only once the pointer is back in range.
  Vec2 pos = m_ContentStart + delta;
  if (!m_Horizontal) pos.x = m_ContentStart.x;
  if (!m_Vertical) pos.y = m_ContentStart.y;
  const Vec2 before = m_Content->AnchoredPosition();
  m_Content->SetAnchoredPosition(pos);
  Clamp();
  // Compared after clamping, so pulling against an edge raises no event.
  if (m_Content->AnchoredPosition() != before) m_OnValueChanged.Invoke(NormalizedPosition());
}

void ScrollRect::OnEndDrag(PointerEventData&) { m_Dragging = false; }

}  // namespace plat
