// Pointer events and widgets: clicks, hover, hit order, toggles, sliders, scroll views, input,
// and links that outlive what they point at.
#include <gtest/gtest.h>

#include "platform/assets/Asset.h"
#include "platform/input/InputState.h"
#include "platform/render/RenderWorld.h"
#include "platform/tween/Tween.h"
#include "platform/ui/SpriteBar.h"
#include "platform/ui/tests/ui_support.h"

namespace plat {
namespace {

using uitest::UIFixture;

// Records the pointer events it receives.
struct Probe : Component, PointerEnterHandler, PointerExitHandler, PointerClickHandler {
  // Each event appends one word and a space, so comparing the whole string checks the order and
  // the count of events together.
  std::string m_Log;
  void OnPointerEnter(PointerEventData&) override { m_Log += "enter "; }
  void OnPointerExit(PointerEventData&) override { m_Log += "exit "; }
  void OnPointerClick(PointerEventData&) override { m_Log += "click "; }
};

// A slot in a list that forwards its drags to the scroll view above, as item rows do.
struct ForwardingSlot : Component, BeginDragHandler, DragHandler, EndDragHandler, PointerClickHandler {
  // Must be set before the first drag event, since the handlers use it without a check. The slot
  // handles drags itself, so the scroll view hears of them only through these calls.
  Ref<ScrollRect> m_Scroll;
  // Stays 0 when a press on the slot turned into a drag.
  int m_Clicks = 0;
  void OnBeginDrag(PointerEventData& e) override { m_Scroll->OnBeginDrag(e); }
  void OnDrag(PointerEventData& e) override { m_Scroll->OnDrag(e); }
  void OnEndDrag(PointerEventData& e) override { m_Scroll->OnEndDrag(e); }
  void OnPointerClick(PointerEventData&) override { ++m_Clicks; }
};

// GoogleTest builds a new fixture for each test, so engine, canvas and pointers start afresh. The
// tests place widgets with Box, queue input on the driver and step frames. The canvas is compared
// one to one with screen pixels, so a box centred at (540, 960) is tapped at (540, 960).
class PlatUIWidgets : public UIFixture {};

// Runs one button through each condition that must stop a click, then restores it and taps once
// more to show that it still works. Two counting listeners raise the count by 2 for each real
// click.
TEST_F(PlatUIWidgets, ButtonClicksOnlyWhenPressedAndReleasedOnItWhileInteractable) {
  GameObject& b = Box("Button", m_Canvas->GetTransform(), {540, 960}, {200, 100});
  b.AddComponent<Image>();
  Button& button = b.AddComponent<Button>();
  int clicks = 0;
  button.m_OnClick.AddListener([&] { ++clicks; });
  // Sits between the two counting listeners, so a count of 2 shows that the one after the throw
  // ran too.
  button.m_OnClick.AddListener([] { throw std::runtime_error("listener fault"); });
  button.m_OnClick.AddListener([&] { ++clicks; });
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);  // a throwing listener does not stop the others
  EXPECT_EQ(m_Engine.Service<EventSystem>().CurrentSelected(), &b);

  // Pressed on it, released elsewhere: no click.
  m_Driver.TouchDown(0, {540, 960});
  m_Driver.Step();
  EXPECT_TRUE(button.IsPressed());
  // The button covers x 440..640 and y 910..1010, so this point is well outside it when the finger
  // lifts.
  m_Driver.TouchMove(0, {100, 100});
  m_Driver.Step();
  m_Driver.TouchUp(0, {100, 100});
  m_Driver.Step();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(button.IsPressed());

  button.SetInteractable(false);
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);
  button.SetInteractable(true);
  // The group sits on the canvas object, above the button, so this checks that a button also obeys
  // a group on an ancestor while its own flag is on.
  CanvasGroup& g = m_Canvas->GetGameObject().AddComponent<CanvasGroup>();
  g.m_Interactable = false;
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);
  g.m_Interactable = true;
  b.SetActive(false);
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);
  b.SetActive(true);
  Tap({540, 960});
  // The blocked taps added nothing and were not saved up for later: 2 from the first tap plus 2
  // from this one.
  EXPECT_EQ(clicks, 4);
}

// The panel covers x 240..840 and y 660..1260, the child x 290..390 and y 710..810. A pointer over
// the child counts as inside the panel too, so both probes enter on the one press.
TEST_F(PlatUIWidgets, EnterAndExitFollowThePointerAcrossTheHierarchy) {
  GameObject& panel = Box("Panel", m_Canvas->GetTransform(), {540, 960}, {600, 600});
  panel.AddComponent<Image>();
  Probe& panelProbe = panel.AddComponent<Probe>();
  GameObject& child = Box("Child", panel.GetTransform(), {100, 100}, {100, 100});
  child.AddComponent<Image>();
  Probe& childProbe = child.AddComponent<Probe>();
  // The child's centre in screen pixels: panel bottom-left (240, 660) + (100, 100).
  m_Driver.TouchDown(0, {340, 760});
  m_Driver.Step();
  EXPECT_EQ(panelProbe.m_Log, "enter ");
  EXPECT_EQ(childProbe.m_Log, "enter ");
  // Leaves the child but stays within the panel, so only the child may hear an exit.
  m_Driver.TouchMove(0, {540, 960});
  m_Driver.Step();
  EXPECT_EQ(childProbe.m_Log, "enter exit ");
  EXPECT_EQ(panelProbe.m_Log, "enter ");  // still inside the panel
  // Lifting the finger ends the touch pointer, which is why the panel hears an exit although the
  // finger is still at its centre.
  m_Driver.TouchUp(0, {540, 960});
  m_Driver.Step();
  // The click belongs to the object pressed (the child's probe), which the finger left.
  EXPECT_EQ(childProbe.m_Log, "enter exit ");
  EXPECT_EQ(panelProbe.m_Log, "enter exit ");
}

// The point (550, 950) lies in every box of the first part, so the order of the names shows the
// stacking alone: canvas sorting order first, then sibling order within a canvas, later siblings
// on top.
TEST_F(PlatUIWidgets, RaycastListsEveryElementTopmostFirst) {
  UISystem& ui = m_Engine.Service<UISystem>();
  GameObject& a = Box("A", m_Canvas->GetTransform(), {500, 900}, {300, 300});
  a.AddComponent<Image>();
  GameObject& b = Box("B", m_Canvas->GetTransform(), {600, 1000}, {300, 300});
  b.AddComponent<Image>();
  // Added after B and under the test point, so it would be listed before B if it took raycasts.
  GameObject& noTarget = Box("Decor", m_Canvas->GetTransform(), {550, 950}, {50, 50});
  noTarget.AddComponent<Image>().SetRaycastTarget(false);
  Canvas& top = MakeCanvas("Popup", 10);
  GameObject& c = Box("C", top.GetTransform(), {550, 950}, {100, 100});
  c.AddComponent<Image>();
  ui.Update();
  // Joins the names in the order the raycast returns them, each followed by a space; an empty
  // string means that nothing was hit.
  auto names = [&](Vec2 p) {
    std::string s;
    for (const RaycastResult& r : ui.RaycastAll(p)) s += r.m_GameObject->Name() + " ";
    return s;
  };
  EXPECT_EQ(names({550, 950}), "C B A ");
  // A canvas's own raycaster lists only its own elements.
  const auto own = m_Canvas->GetGameObject().AddComponent<GraphicRaycaster>().Raycast({550, 950});
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].m_GameObject, &b);
  // B starts at x 450 and y 850, so only A, which covers x 350..650 and y 750..1050, is under this
  // point.
  EXPECT_EQ(names({420, 820}), "A ");
  EXPECT_EQ(names({10, 10}), "");
  // Puts B below A within their canvas, while C stays first because its canvas has the higher
  // order.
  b.GetTransform().SetAsFirstSibling();
  EXPECT_EQ(names({550, 950}), "C A B ");
  // Now below the main canvas's order of 0, so C drops from first to last.
  top.SetSortingOrder(-1);
  EXPECT_EQ(names({550, 950}), "A B C ");
  // A mask clips hits of its children; a group that does not block hides them.
  GameObject& mask = Box("Mask", top.GetTransform(), {100, 100}, {100, 100});
  mask.AddComponent<RectMask>();
  GameObject& inside = Box("Big", mask.GetTransform(), {50, 50}, {1000, 1000});
  inside.AddComponent<Image>();
  ui.Update();
  EXPECT_EQ(names({100, 100}), "Big ");
  EXPECT_EQ(names({300, 300}), "");
  mask.AddComponent<CanvasGroup>().m_BlocksRaycasts = false;
  EXPECT_EQ(names({100, 100}), "");
  // Over-UI checks by finger.
  m_Driver.TouchDown(3, {550, 950});
  m_Driver.TouchDown(4, {10, 1900});
  m_Driver.Step();
  EXPECT_TRUE(m_Engine.Service<EventSystem>().IsPointerOverUI(3));
  EXPECT_FALSE(m_Engine.Service<EventSystem>().IsPointerOverUI(4));
  EXPECT_FALSE(m_Engine.Service<EventSystem>().IsPointerOverUI(5));
}

// Checks that turning one toggle on turns the other off, both by tap and by code, and that the
// group may be left with none on only once m_AllowSwitchOff is set.
TEST_F(PlatUIWidgets, TogglesInAGroupKeepOneOn) {
  GameObject& groupObj = Box("Tabs", m_Canvas->GetTransform(), {540, 960}, {900, 100});
  ToggleGroup& group = groupObj.AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::string heard;
  for (int i = 0; i < 3; ++i) {
    GameObject& t = Box("Tab" + std::to_string(i), groupObj.GetTransform(), {150.0f + 300.0f * i, 50}, {280, 100});
    t.AddComponent<Image>();
    Toggle& toggle = t.AddComponent<Toggle>();
    // The state and the group are set before the listener is added, so `heard` holds nothing from
    // the setup.
    toggle.SetIsOn(i == 0);
    toggle.SetGroup(&group);
    // The index is captured by value because the loop variable changes and ends before any tap.
    // The log reads "0-" for tab 0 going off and "1+" for tab 1 going on.
    toggle.m_OnValueChanged.AddListener([&heard, i](bool on) { heard += std::to_string(i) + (on ? "+" : "-") + " "; });
    toggles.push_back(&toggle);
  }
  auto states = [&] { return std::string{toggles[0]->IsOn() ? '1' : '0', toggles[1]->IsOn() ? '1' : '0', toggles[2]->IsOn() ? '1' : '0'}; };
  // Tab centres on screen: x = 90 + 150 + 300 i, y = 960.
  Tap({540, 960});
  EXPECT_EQ(states(), "010");
  // The order matters here: the old toggle reports going off before the new one reports going on.
  EXPECT_EQ(heard, "0- 1+ ");
  heard.clear();
  Tap({540, 960});  // the one on stays on
  EXPECT_EQ(states(), "010");
  EXPECT_EQ(heard, "");
  // The group rule still holds without notification: tab 1 goes off as tab 2 goes on, and neither
  // listener is called.
  toggles[2]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(states(), "001");
  EXPECT_EQ(heard, "");
  // With this set, tapping the toggle that is on turns it off, so tab 2 goes from on to off and no
  // toggle is left on.
  group.m_AllowSwitchOff = true;
  Tap({840, 960});
  EXPECT_EQ(states(), "000");
  EXPECT_FALSE(group.AnyTogglesOn());
}

// The value is the finger's x along the slider's width: a press at 340 gives (340 - 140) / 800 =
// 0.25, and a move to 745 gives 605 / 800 = 0.75625.
TEST_F(PlatUIWidgets, SliderFollowsPressAndDrag) {
  GameObject& s = Box("Slider", m_Canvas->GetTransform(), {540, 960}, {800, 40});
  s.AddComponent<Image>();
  GameObject& fillArea = Box("FillArea", s.GetTransform(), {0, 0}, {0, 0});
  RectTransform& area = RectTransform::Of(fillArea);
  // Anchored to all four corners with no extra size, the area is as large as the slider, so a full
  // fill measures 800.
  area.SetAnchors({0, 0}, {1, 1});
  area.SetSizeDelta({0, 0});
  area.SetAnchoredPosition({0, 0});
  GameObject& fill = Box("Fill", fillArea.GetTransform(), {0, 0}, {0, 0});
  fill.AddComponent<Image>();
  Slider& slider = s.AddComponent<Slider>();
  slider.m_FillRect = &RectTransform::Of(fill);
  std::vector<float> heard;
  slider.m_OnValueChanged.AddListener([&](float v) { heard.push_back(v); });
  // The slider spans x 140..940 on screen.
  m_Driver.TouchDown(0, {340, 960});
  m_Driver.Step();
  EXPECT_NEAR(slider.Value(), 0.25f, 1e-4f);
  // The y of 990 is above the slider, which covers 940..980. A drag that began on it keeps control
  // when the finger drifts off.
  m_Driver.TouchMove(0, {745, 990});
  m_Driver.Step();
  EXPECT_NEAR(slider.Value(), 0.75625f, 1e-4f);
  m_Driver.TouchMove(0, {2000, 990});  // beyond the end: clamped
  m_Driver.Step();
  m_Driver.TouchUp(0, {2000, 990});
  m_Driver.Step();
  EXPECT_EQ(slider.Value(), 1.0f);
  // One call each for the press, the move and the clamped move; the release leaves the value at 1
  // and adds none.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_NEAR(RectTransform::Of(fill).WorldRect().width, 800, 1e-3f);
  slider.m_MinValue = 0;
  slider.m_MaxValue = 10;
  slider.m_WholeNumbers = true;
  // Whole numbers round 3.4 to 3, and the fill follows even without notification: 3 / 10 of 800 is
  // 240.
  slider.SetValueWithoutNotify(3.4f);
  EXPECT_EQ(slider.Value(), 3.0f);
  EXPECT_NEAR(RectTransform::Of(fill).WorldRect().width, 240, 1e-3f);
  EXPECT_EQ(heard.size(), 3u);
}

// The content is 1000 high in a 400 high view, so it can scroll by 600. Its anchored y is 0 at the
// top and 600 at the bottom, and the normalized position runs the other way, from 1 to 0.
TEST_F(PlatUIWidgets, ScrollViewDragsFromEmptySpaceAndFromSlotsButNotIntoClicks) {
  GameObject& view = Box("Scroll", m_Canvas->GetTransform(), {540, 960}, {400, 400});
  view.AddComponent<Image>();
  view.AddComponent<RectMask>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.m_Horizontal = false;
  GameObject& content = Box("Content", view.GetTransform(), {0, 0}, {0, 0});
  RectTransform& c = RectTransform::Of(content);
  c.SetAnchors({0, 1}, {1, 1});
  // With the pivot and anchors on the top edge, anchored y is the distance scrolled, which the
  // checks below read directly.
  c.SetPivot({0.5f, 1});
  c.SetSizeDelta({0, 1000});
  c.SetAnchoredPosition({0, 0});
  VerticalLayoutGroup& rows = content.AddComponent<VerticalLayoutGroup>();
  rows.m_ChildControlWidth = rows.m_ChildForceExpandWidth = true;
  scroll.m_Content = &c;
  std::vector<ForwardingSlot*> slots;
  std::vector<Button*> buttons;
  int buttonClicks = 0;
  for (int i = 0; i < 10; ++i) {
    GameObject& row = Box("Row" + std::to_string(i), content.GetTransform(), {0, 0}, {100, 100});
    row.AddComponent<Image>();
    // Even rows handle drags and pass them on, odd rows are plain buttons, so both routes to the
    // scroll view are tried in one list.
    if (i % 2 == 0) {
      ForwardingSlot& f = row.AddComponent<ForwardingSlot>();
      f.m_Scroll = &scroll;
      slots.push_back(&f);
    } else {
      Button& b = row.AddComponent<Button>();
      b.m_OnClick.AddListener([&] { ++buttonClicks; });
    }
  }
  m_Engine.Service<UISystem>().Update();
  EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1.0f, 1e-4f);  // at the top
  // The viewport spans y 760..1160; row 0 is at the top (1110 centre), row 1 below it.
  // From a forwarding slot, up by 300 in four moves; the drag starts at the first move (75 up).
  Drag({540, 1110}, {540, 1410});
  // Of the four moves of 75, the first only starts the drag, so the content follows the other
  // three: 225. The normalized position is then 1 - 225 / 600 = 0.625.
  EXPECT_NEAR(c.AnchoredPosition().y, 225, 1e-3f);
  EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.625f, 1e-4f);
  EXPECT_EQ(slots[0]->m_Clicks, 0);
  // From a button row (which has no drag handler: the drag goes to the scroll view): no click.
  Drag({540, 1000}, {540, 1900}, 6);
  EXPECT_NEAR(c.AnchoredPosition().y, 600, 1e-3f);  // clamped at the bottom end
  EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.0f, 1e-4f);
  EXPECT_EQ(buttonClicks, 0);
  scroll.SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(c.AnchoredPosition().y, 0, 1e-3f);
  // A small press on a button row still clicks, and rows outside the viewport are not hit.
  m_Engine.Service<UISystem>().Update();
  // Back at the top, row 1 covers y 960..1060, so this tap hits its button.
  Tap({540, 1010});
  EXPECT_EQ(buttonClicks, 1);
  // Row 4 covers y 660..760 and so lies under this point, but the view's mask ends at 760 and must
  // keep it from being hit.
  EXPECT_TRUE(m_Engine.Service<UISystem>().RaycastAll({540, 700}).empty());
}

// Follows one edit from focus to return and records each change, so the list at the end checks how
// often the field reports as well as what it holds.
TEST_F(PlatUIWidgets, InputFieldTakesTypedTextUpToItsLimitAndEndsOnReturn) {
  GameObject& f = Box("Name", m_Canvas->GetTransform(), {540, 960}, {600, 80});
  f.AddComponent<Image>();
  GameObject& label = Box("Text", f.GetTransform(), {300, 40}, {580, 60});
  Text& text = label.AddComponent<Text>();
  // The label lies over the field's centre, where the test taps; with its raycasts off the tap
  // reaches the field itself.
  text.SetRaycastTarget(false);
  InputField& input = f.AddComponent<InputField>();
  input.m_TextComponent = &text;
  input.m_CharacterLimit = 5;
  std::vector<std::string> changes, ends;
  input.m_OnValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
  input.m_OnEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
  EventSystem& es = m_Engine.Service<EventSystem>();
  // A frame passes before the field gets focus, which shows that text typed without focus is
  // dropped and not kept for the next field focused.
  es.TypeText("ignored");  // not focused yet
  m_Driver.Step();
  EXPECT_EQ(input.GetText(), "");
  Tap({540, 960});
  EXPECT_TRUE(input.IsFocused());
  es.TypeText("Ж");
  es.TypeText("é\nabcdef");  // the line break is dropped, the rest cut at five characters
  m_Driver.Step();
  // The limit counts characters, not bytes: this text is 5 characters but 7 bytes in UTF-8.
  EXPECT_EQ(input.GetText(), "Жéabc");
  EXPECT_EQ(text.GetText(), "Жéabc");
  m_Driver.KeyDown(kKeyBackspace);
  m_Driver.Step();
  // Three presses in one frame, with no key-up between them, must each remove one character. The
  // last of them removes a two-byte character whole.
  m_Driver.KeyDown(kKeyBackspace);
  m_Driver.KeyDown(kKeyBackspace);
  m_Driver.KeyDown(kKeyBackspace);
  m_Driver.Step();
  EXPECT_EQ(input.GetText(), "Ж");
  m_Driver.KeyDown(kKeyReturn);
  m_Driver.Step();
  EXPECT_FALSE(input.IsFocused());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], "Ж");
  // Each typed piece reports once, however many characters it has, and each backspace reports
  // once. The return key ends the edit without another change.
  EXPECT_EQ(changes, (std::vector<std::string>{"Ж", "Жéabc", "Жéab", "Жéa", "Жé", "Ж"}));
  // Focus again, then tap elsewhere: the edit ends there too.
  Tap({540, 960});
  Tap({10, 10});
  EXPECT_EQ(ends.size(), 2u);
  // Text set by code is cut to the same limit of 5.
  input.SetText("toolongtext");
  EXPECT_EQ(input.GetText(), "toolo");
}

// Both flags mark the change, not the state of the key: each is true for the one frame that
// processed the event. The third step has no input and must clear the release.
TEST_F(PlatUIWidgets, BackKeyIsSeenInTheFrameItWentDownOrUp) {
  EventSystem& es = m_Engine.Service<EventSystem>();
  m_Driver.KeyDown(kKeyEscape);
  m_Driver.Step();
  EXPECT_TRUE(es.BackKeyDown());
  EXPECT_FALSE(es.BackKeyUp());
  m_Driver.KeyUp(kKeyEscape);
  m_Driver.Step();
  EXPECT_FALSE(es.BackKeyDown());
  EXPECT_TRUE(es.BackKeyUp());
  m_Driver.Step();
  EXPECT_FALSE(es.BackKeyUp());
}

// Destroys the targets of widget links in two ways, at once and at the end of a frame, then uses
// the widgets. Their links must read as empty, and the widgets must keep their own values without
// them.
TEST_F(PlatUIWidgets, LinksReadNoneOnceWhatTheyPointAtIsGone) {
  // A list rebuilt: the scroll view's content is destroyed, then the view is dragged and read.
  GameObject& view = Box("Scroll", m_Canvas->GetTransform(), {540, 960}, {400, 400});
  view.AddComponent<Image>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.m_Content = &RectTransform::Of(Box("Content", view.GetTransform(), {200, 200}, {400, 1000}));
  scroll.m_Viewport = &RectTransform::Of(Box("Viewport", view.GetTransform(), {200, 200}, {400, 400}));
  m_Engine.DestroyNow(&scroll.m_Content->GetGameObject());
  m_Engine.DestroyNow(&scroll.m_Viewport->GetGameObject());
  Drag({540, 960}, {540, 1200});
  scroll.SetVerticalNormalizedPosition(0.5f);
  // Without content there is nothing to scroll, so the position reads (0, 0) even after 0.5 was
  // set.
  EXPECT_EQ(scroll.NormalizedPosition(), Vec2(0, 0));

  // A toggle's check mark, a slider's fill and handle, an input field's texts, a bar's fill.
  Toggle& toggle = Box("Toggle", m_Canvas->GetTransform(), {100, 100}, {50, 50}).AddComponent<Toggle>();
  toggle.m_Graphic = &Box("Check", toggle.GetTransform(), {25, 25}, {40, 40}).AddComponent<Image>();
  Slider& slider = Box("Slider", m_Canvas->GetTransform(), {300, 100}, {200, 20}).AddComponent<Slider>();
  slider.m_FillRect = &RectTransform::Of(Box("Fill", slider.GetTransform(), {0, 0}, {0, 0}));
  slider.m_HandleRect = &RectTransform::Of(Box("Handle", slider.GetTransform(), {0, 0}, {10, 10}));
  InputField& input = Box("Input", m_Canvas->GetTransform(), {600, 100}, {300, 60}).AddComponent<InputField>();
  input.m_TextComponent = &Box("Text", input.GetTransform(), {0, 0}, {300, 60}).AddComponent<Text>();
  input.m_Placeholder = &Box("Hint", input.GetTransform(), {0, 0}, {300, 60}).AddComponent<Text>();
  GameObject& bar = m_Engine.CreateObject("HealthBar");
  SpriteBar& b = bar.AddComponent<SpriteBar>();
  GameObject& fill = m_Engine.CreateObject("BarFill");
  fill.GetTransform().SetParent(&bar.GetTransform(), false);
  b.m_Fill = &fill.AddComponent<SpriteRenderer>();
  // The list takes all the object pointers while the links are still alive, before the first
  // Destroy call; the step after the loop lets the removals take effect.
  for (GameObject* gone : {&toggle.m_Graphic->GetGameObject(), &slider.m_FillRect->GetGameObject(),
                           &slider.m_HandleRect->GetGameObject(), &input.m_TextComponent->GetGameObject(),
                           &input.m_Placeholder->GetGameObject(), &fill})
    m_Engine.Destroy(gone);
  m_Driver.Step();
  toggle.SetIsOn(true);
  slider.SetValue(0.5f);
  input.SetText("still here");
  b.SetValue(0.25f);
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_EQ(slider.Value(), 0.5f);
  EXPECT_EQ(input.GetText(), "still here");
  // The links are joined with "or", so a single one of the four still reading as alive fails the
  // check.
  EXPECT_FALSE(toggle.m_Graphic || slider.m_FillRect || input.m_TextComponent || b.m_Fill);
}

// Holds a reference and a running tween on a plain transform, then adds an image and a parent
// halfway through. Both must go on working on the same Transform object, so its address may not
// change.
TEST_F(PlatUIWidgets, AnObjectKeepsItsTransformWhenItBecomesUI) {
  GameObject& icon = m_Engine.CreateObject("Icon");
  Transform& t = icon.GetTransform();
  Ref<Transform> handle(t);
  TweenRef move = MoveLocalTo(t, {100, 0, 0}, 1.0f);
  // Half of the tween's one second, so it is still running when the image is added.
  m_Driver.Step(0.5f);
  icon.AddComponent<Image>();  // what used to swap the transform for a rect transform
  EXPECT_EQ(&icon.GetTransform(), &t);
  EXPECT_TRUE(handle);
  EXPECT_TRUE(t.IsRect());
  EXPECT_EQ(icon.GetRectTransform(), &t);
  GameObject& row = Box("Row", m_Canvas->GetTransform(), {540, 960}, {300, 100});
  // The parent changes in mid-tween with the local position kept, so the tween still ends at a
  // local x of 100.
  t.SetParent(&row.GetTransform(), false);
  EXPECT_EQ(row.GetTransform().Child(0), &t);
  EXPECT_TRUE(move);
  m_Driver.Step(0.5f);
  EXPECT_FALSE(move);  // it ran to its end, on the same transform
  EXPECT_NEAR(t.LocalPosition().x, 100, 1e-4f);
  // The icon is now a child of the row and goes with it, which the reference must notice.
  m_Engine.DestroyNow(&row);
  EXPECT_FALSE(handle);
}

// The listener exists only after OnStart has run. Were the click delivered before that, nobody
// would hear it and the count would stay 0.
TEST_F(PlatUIWidgets, AViewHearsATapInItsFirstFrame) {
  // A view connects its button when it starts, as most views do.
  struct View : Component {
    int m_Clicks = 0;
    void OnStart() override {
      GetGameObject().GetComponentInChildren<Button>()->m_OnClick.AddListener([this] { ++m_Clicks; });
    }
  };
  GameObject& root = Box("View", m_Canvas->GetTransform(), {540, 960}, {400, 200});
  Box("Ok", root.GetTransform(), {200, 100}, {400, 200}).AddComponent<Button>().GetGameObject().AddComponent<Image>();
  View& view = root.AddComponent<View>();
  // The whole tap lands in the view's first frame.
  m_Driver.TouchDown(0, {540, 960});
  // Queued with the press before any step, unlike Tap, which puts a frame between them.
  m_Driver.TouchUp(0, {540, 960});
  m_Driver.Steps(2);
  EXPECT_EQ(view.m_Clicks, 1);
}

// Runs the same mouse moves with the mouse counted as a touch and without. The UI must send the
// same events both times; only the touch list differs.
TEST_F(PlatUIWidgets, TheMouseIsOnePointerForInputAndUI) {
  GameObject& b = Box("Button", m_Canvas->GetTransform(), {540, 960}, {200, 200});
  b.AddComponent<Image>();
  Probe& probe = b.AddComponent<Probe>();
  InputState& input = m_Engine.Service<InputState>();
  EventSystem& es = m_Engine.Service<EventSystem>();
  auto mouse = [&](InputEvent::Kind k, Vec2 p) { m_Engine.Input().Push({k, 0, p}); };
  for (const bool asTouch : {true, false}) {
    SCOPED_TRACE(asTouch);
    input.SetMouseAsTouch(asTouch);
    probe.m_Log.clear();
    // Read after the mode is set, so the checks below use the id that belongs to that mode.
    const int id = input.MousePointerId();
    mouse(InputEvent::Kind::MouseMove, {540, 960});  // hovering, no button
    m_Driver.Step();
    EXPECT_EQ(probe.m_Log, "enter ");
    EXPECT_TRUE(input.IsPointerOverUi(id));  // what the touch dispatcher asks
    mouse(InputEvent::Kind::MouseDown, {540, 960});
    m_Driver.Step();
    ASSERT_NE(es.Pointer(id), nullptr);
    EXPECT_EQ(input.TouchCount(), asTouch ? 1 : 0);
    if (asTouch) {
      EXPECT_EQ(input.GetTouch(0)->m_FingerId, id);
    }
    // The release and the move away are queued together. The click must be judged where the button
    // was released, not at the pointer's last position, or the log would lack "click".
    mouse(InputEvent::Kind::MouseUp, {540, 960});
    mouse(InputEvent::Kind::MouseMove, {10, 10});
    m_Driver.Steps(2);
    // The pointer ends at (10, 10), off the box, so the second round starts with a fresh "enter".
    EXPECT_EQ(probe.m_Log, "enter click exit ");
    EXPECT_FALSE(input.IsPointerOverUi(id));
  }
  EXPECT_EQ(input.SelectedObjectName(), "");
}

// Checks what a copy takes over and what it does not: sizes, text and links between its own parts
// come along, while click listeners stay behind.
TEST_F(PlatUIWidgets, ACopiedRowWorksOnItsOwn) {
  // A list row with a button, a text, a scroll strip and the camera that films its model.
  GameObject& row = Box("Row", m_Canvas->GetTransform(), {540, 1500}, {800, 200});
  row.AddComponent<Image>();
  int clicks = 0;
  row.AddComponent<Button>().m_OnClick.AddListener([&] { ++clicks; });
  Box("Label", row.GetTransform(), {400, 100}, {600, 80}).AddComponent<Text>().SetText("Knight");
  ScrollRect& strip = row.AddComponent<ScrollRect>();
  strip.m_Content = &RectTransform::Of(Box("Strip", row.GetTransform(), {400, 100}, {1600, 200}));
  GameObject& camObj = m_Engine.CreateObject("ModelCamera");
  camObj.GetTransform().SetParent(&row.GetTransform(), false);
  Camera& cam = camObj.AddComponent<Camera>();
  cam.SetTargetTexture(std::make_shared<RenderTexture>("slot0", 64, 64));
  m_Driver.Step();

  GameObject& copy = Instantiate(m_Engine, row, &m_Canvas->GetTransform());
  // The copy covers y 1100..1300 and the original 1400..1600, so each tap below can reach only one
  // of them.
  RectTransform::Of(copy).SetAnchoredPosition({540, 1200});
  EXPECT_EQ(RectTransform::Of(copy).SizeDelta(), Vec2(800, 200));
  EXPECT_EQ(copy.GetComponentInChildren<Text>()->GetText(), "Knight");
  ScrollRect* copiedStrip = copy.GetComponent<ScrollRect>();
  ASSERT_NE(copiedStrip, nullptr);
  // The link must lead to the copy's own strip; if it still led to the original's, dragging one
  // row would scroll the other.
  EXPECT_EQ(copiedStrip->m_Content.Get(), copy.GetTransform().Find("Strip"));
  Camera* copiedCam = copy.GetComponentInChildren<Camera>();
  ASSERT_NE(copiedCam, nullptr);
  EXPECT_NE(copiedCam, &cam);
  copiedCam->SetTargetTexture(std::make_shared<RenderTexture>("slot1", 64, 64));  // its own slot
  m_Driver.Step();
  EXPECT_EQ(m_Engine.Service<RenderWorld>().Passes().size(), 2u);  // both cameras draw
  // The copy takes taps of its own; the original's listeners stay with the original.
  Button* copiedButton = copy.GetComponent<Button>();
  ASSERT_NE(copiedButton, nullptr);
  EXPECT_EQ(copiedButton->m_OnClick.ListenerCount(), 0);
  int copyClicks = 0;
  copiedButton->m_OnClick.AddListener([&] { ++copyClicks; });
  Tap({540, 1200});
  Tap({540, 1500});
  // Each row heard only its own tap, so the two buttons share no listeners.
  EXPECT_EQ(copyClicks, 1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace plat
