// Interactive widgets: buttons, toggles and toggle groups, sliders, input fields and scroll
// views, with listener lists for their events.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Events.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

namespace plat {

// Listeners called in the order added; one that throws is logged and the rest still run. A copy
// (of a copied widget) starts with none: listeners are added by code, for the original.
template <class... Args>
class UIEvent {
 public:
  UIEvent() = default;
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) { return *this; }
  void AddListener(std::function<void(Args...)> f) { m_Listeners.push_back(std::move(f)); }
  void RemoveAllListeners() { m_Listeners.clear(); }
  int ListenerCount() const { return static_cast<int>(m_Listeners.size()); }
  void Invoke(Args... args) const {
    const auto copy = m_Listeners;
    for (const auto& f : copy) Engine::SafeCall([&] { f(args...); });
  }

 private:
  std::vector<std::function<void(Args...)>> m_Listeners;
};

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler,
                   public PointerEnterHandler, public PointerExitHandler {
 public:
  bool Interactable() const { return m_Interactable; }
  void SetInteractable(bool v) { m_Interactable = v; }
  // Interactable itself, enabled, and no canvas group above forbids it.
  bool IsInteractable() const;
  bool IsPressed() const { return m_Pressed; }
  bool IsHovered() const { return m_Hovered; }
  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;
  void OnPointerEnter(PointerEventData&) override { m_Hovered = true; }
  void OnPointerExit(PointerEventData&) override { m_Hovered = false; }

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnCopied(const CopyMap&) override { m_Pressed = m_Hovered = false; }

 private:
  bool m_Interactable = true;
  bool m_Pressed = false;
  bool m_Hovered = false;
};

class Button : public Selectable, public PointerClickHandler {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }
  UIEvent<> m_OnClick;
  void OnPointerClick(PointerEventData&) override;
};

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Toggle>(*this); }
  bool IsOn() const { return m_IsOn; }
  // Sets the state; listeners hear about a change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* Group() const { return m_Group.Get(); }
  void SetGroup(ToggleGroup* group);
  Ref<Graphic> m_Graphic;  // the check mark, shown while on
  UIEvent<bool> m_OnValueChanged;
  void OnPointerClick(PointerEventData&) override;

 protected:
  void OnEnable() override;
  void OnDestroy() override;
  void OnCopied(const CopyMap& map) override {
    Selectable::OnCopied(map);
    m_Graphic = map.Remap(m_Graphic);
    m_Group = map.Remap(m_Group);
  }

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  bool m_IsOn = false;
  Ref<ToggleGroup> m_Group;
};

// At most one toggle of the group is on; with switch-off allowed none may be.
class ToggleGroup : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ToggleGroup>(*this); }
  bool m_AllowSwitchOff = false;
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool notify = true);
  const std::vector<Ref<Toggle>>& Toggles() const { return m_Toggles; }

 protected:
  // Copied toggles join the copy when they wake.
  void OnCopied(const CopyMap&) override { m_Toggles.clear(); }

 private:
  friend class Toggle;
  void Register(Toggle& t);
  void Unregister(Toggle& t);
  void NotifyOn(Toggle& t, bool notify);
  std::vector<Ref<Toggle>> m_Toggles;
};

class Slider : public Selectable, public InitializePotentialDragHandler, public DragHandler {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Slider>(*this); }
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Direction m_Direction = Direction::LeftToRight;
  float m_MinValue = 0, m_MaxValue = 1;
  bool m_WholeNumbers = false;
  Ref<RectTransform> m_FillRect;    // stretched from the start to the value
  Ref<RectTransform> m_HandleRect;  // placed at the value
  float Value() const { return m_Value; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  UIEvent<float> m_OnValueChanged;
  void OnPointerDown(PointerEventData&) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.m_UseDragThreshold = false; }
  void OnDrag(PointerEventData&) override;

 protected:
  void OnEnable() override { UpdateVisuals(); }
  void OnCopied(const CopyMap& map) override {
    Selectable::OnCopied(map);
    m_FillRect = map.Remap(m_FillRect);
    m_HandleRect = map.Remap(m_HandleRect);
  }

 private:
  void Set(float v, bool notify);
  void FollowPointer(const PointerEventData& e);
  void UpdateVisuals();
  float m_Value = 0;
};

// A one-line (or multi-line) text entry: focused by a click, fed by typed text, ended by Return
// or by losing the selection.
class InputField : public Selectable, public PointerClickHandler, public SelectHandler,
                   public DeselectHandler, public TextInputHandler {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<InputField>(*this); }
  const std::string& GetText() const { return m_Text; }
  // Sets the text, cut to the length limit; listeners hear the change.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  int m_CharacterLimit = 0;  // in characters; 0 = none
  bool m_MultiLine = false;
  Ref<Text> m_TextComponent;
  Ref<Text> m_Placeholder;  // shown while empty
  bool IsFocused() const { return m_Focused; }
  void ActivateInputField();
  void DeactivateInputField();
  UIEvent<const std::string&> m_OnValueChanged;
  UIEvent<const std::string&> m_OnEndEdit;
  void OnPointerClick(PointerEventData&) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnTextInput(const std::string& utf8) override;
  void OnEditKey(int key) override;

 protected:
  void OnCopied(const CopyMap& map) override {
    Selectable::OnCopied(map);
    m_TextComponent = map.Remap(m_TextComponent);
    m_Placeholder = map.Remap(m_Placeholder);
    m_Focused = false;
  }

 private:
  void Change(std::string text, bool notify);
  void Show();
  std::string m_Text;
  bool m_Focused = false;
};

// A scroll view: content moved inside a viewport by drags (also from child slots that forward
// them), with a normalized position (0 = left/bottom, 1 = right/top).
class ScrollRect : public Component, public InitializePotentialDragHandler, public BeginDragHandler,
                   public DragHandler, public EndDragHandler {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollRect>(*this); }
  Ref<RectTransform> m_Content;
  Ref<RectTransform> m_Viewport;  // none: its own rect
  bool m_Horizontal = true;
  bool m_Vertical = true;
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);
  UIEvent<Vec2> m_OnValueChanged;
  void OnInitializePotentialDrag(PointerEventData&) override {}
  void OnBeginDrag(PointerEventData&) override;
  void OnDrag(PointerEventData&) override;
  void OnEndDrag(PointerEventData&) override;
  bool IsDragging() const { return m_Dragging; }

 protected:
  void OnCopied(const CopyMap& map) override {
    m_Content = map.Remap(m_Content);
    m_Viewport = map.Remap(m_Viewport);
    m_Dragging = false;
  }

 private:
  UIRect ViewBounds() const;
  UIRect ContentBounds() const;
  void Clamp();
  bool m_Dragging = false;
  Vec2 m_PointerStartLocal;
  Vec2 m_ContentStart;
};

}  // namespace plat
