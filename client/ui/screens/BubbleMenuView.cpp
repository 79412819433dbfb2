// The bubble menu's layout, arming and buttons.
#include "client/ui/screens/BubbleMenuView.h"

#include "client/ui/framework/UIMgr.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Widgets.h"

// Shows one or two buttons beside a list row and runs the action behind the one clicked.
// SetBgPosition takes the row and the actions, picks the buttons and places the background, using
// the screen height read once in onAwake. A click runs its action and then OnClose, which clears
// IsShow and has the view manager close the menu. IsShow is static, so it is shared by every copy
// of the menu.
void BubbleMenuView::onAwake() {
  UIView::onAwake();
  if (plat::Canvas* canvas = GetGameObject().GetComponent<plat::Canvas>()) canvas->SetPlaneDistance(4);
  screenHeight = GetEngine().Service<plat::UISystem>().ScreenSize().y;
}

void BubbleMenuView::OnStart() {
  const plat::Ref<BubbleMenuView> self(this);
  for (const auto* b : {&BtnView, &BtnView1})
    if (plat::Button* button = b->Get()) button->m_OnClick.AddListener([self] {
        if (self) self->OnClickView();
      });
  if (plat::Button* b = BtnRemove.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickRemove();
    });
  StartRoutine("ArmOnStart", ArmAfter(kArmOnStart));
}

plat::Routine BubbleMenuView::ArmAfter(float seconds) {
  co_await plat::WaitSeconds(seconds);
  IsShow = true;
}

// The row's height on the screen is where the UI system placed it (its rectangle's centre in
// screen pixels), which for the screens' camera canvas is the main camera's projection of it.
void BubbleMenuView::SetBgPosition(plat::GameObject& tf, std::function<void()> acView, std::function<void()> acRemove) {
  // A timer still pending from OnStart or an earlier layout would set IsShow before the new delay
  // has run, so both are stopped before one is started.
  IsShow = false;
  StopRoutine("ArmOnStart");
  StopRoutine("ArmOnLayout");
  StartRoutine("ArmOnLayout", ArmAfter(kArmOnLayout));
  m_AcView = std::move(acView);
  m_AcRemove = std::move(acRemove);
  for (const auto* b : {&BtnView1, &BtnView, &BtnRemove})
    if (plat::Button* button = b->Get()) button->GetGameObject().SetActive(false);
  // The row's rectangle is read just below, so the layout has to be current.
  GetEngine().Service<plat::UISystem>().Update();
  const float y = plat::RectTransform::Of(tf).WorldRect().Center().y;
  float height = kOneButtonHeight;
  if (m_AcRemove) {
    for (const auto* b : {&BtnView, &BtnRemove})
      if (plat::Button* button = b->Get()) button->GetGameObject().SetActive(true);
    height = kTwoButtonHeight;
  } else if (plat::Button* one = BtnView1.Get()) {
    one->GetGameObject().SetActive(true);
  }
  if (plat::GameObject* bg = BgRect.Get()) {
    plat::RectTransform& rt = plat::RectTransform::Of(*bg);
    rt.SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Vertical, height);
    // Rescales screen pixels to a height of 1920 units: with a screen 2400 high, a row centred at
    // 1200 lands at 1200 / 2400 * 1920 = 960. A height of 0 gives 0 instead of a division by zero.
    rt.SetAnchoredPosition({100, screenHeight > 0 ? y / screenHeight * 1920 : 0});
  }
}

void BubbleMenuView::OnClickView() {
  if (m_AcView) m_AcView();
  OnClose();
}

void BubbleMenuView::OnClickRemove() {
  if (m_AcRemove) m_AcRemove();
  OnClose();
}

void BubbleMenuView::OnClose() {
  IsShow = false;
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}
