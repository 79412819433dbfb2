// The how-to-play pages, their turns, the check and the held-back start.
#include "client/ui/screens/TutorialView.h"

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/UITweens.h"
#include "platform/ui/Widgets.h"

namespace {
// Pages through the tutorial by sliding one strip sideways. OnNext and OnPrev change the page
// number, and Turn moves the strip, sets the lights and locks both paging buttons until
// UnlockAfter frees them. Play and the close button both close the view, but only Play starts the
// held-back mode. Page changes and Play are reported to analytics.
template <class T>
void Show(const plat::Ref<T>& widget, bool shown) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(shown);
}

template <class F>
void OnClick(const plat::Ref<plat::Button>& button, const plat::Ref<TutorialView>& self, F f) {
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener([self, f] {
      if (self) (self.Get()->*f)();
    });
}
}  // namespace

void TutorialView::OnCreateView() {
  // Cleared without notifying, so that opening the view does not reach OnTglCheck and store a 0.
  if (plat::Toggle* check = TglCheck.Get()) check->SetIsOnWithoutNotify(false);
  const plat::Ref<TutorialView> self(this);
  OnClick(BtnClose, self, &TutorialView::OnCloseView);
  OnClick(BtnNext, self, &TutorialView::OnNext);
  OnClick(BtnPrev, self, &TutorialView::OnPrev);
  OnClick(BtnPlay, self, &TutorialView::OnPlay);
  if (plat::Toggle* check = TglCheck.Get()) check->m_OnValueChanged.AddListener([self](bool on) {
      if (self) self->OnTglCheck(on);
    });
  Show(BtnPlay, false);
  Show(TglCheck, true);
  Show(BtnClose, true);
  AnalyticsManager::instance().ShowingTutorial(0);
}

// Slides the strip by dx from where it stands now, so a turn must have ended before the next
// begins. That is why the buttons stay locked for the same fTime. Four turns of -1015 from 0 end
// at -4060.
void TutorialView::Turn(float dx) {
  if (plat::GameObject* content = RtContent.Get()) {
    plat::RectTransform& rt = plat::RectTransform::Of(*content);
    plat::AnchorPosXTo(rt, rt.AnchoredPosition().x + dx, fTime);
  }
  for (std::size_t i = 0; i < GoLight.size(); ++i)
    if (plat::GameObject* light = GoLight[i].Get()) light->SetActive(static_cast<std::int32_t>(i) == c);
  for (const auto* b : {&BtnNext, &BtnPrev})
    if (plat::Button* button = b->Get()) button->SetInteractable(false);
  StartRoutine("UnlockAfter", UnlockAfter(fTime));
}

plat::Routine TutorialView::UnlockAfter(float seconds) {
  co_await plat::WaitSeconds(seconds);
  for (const auto* b : {&BtnNext, &BtnPrev})
    if (plat::Button* button = b->Get()) button->SetInteractable(true);
}

void TutorialView::OnNext() {
  // Guards direct calls as well, since hiding the button stops taps but not callers.
  if (c >= kLastPage) return;
  ++c;
  Turn(-kPageWidth);
  if (c == kLastPage) {
    Show(BtnNext, false);
    Show(BtnPlay, true);
  }
  AnalyticsManager::instance().ShowingTutorial(c);
}

void TutorialView::OnPrev() {
  if (c <= 0) return;
  --c;
  Turn(kPageWidth);
  // True after each step back from page 4 or lower, so Next returns and Play goes.
  if (c <= kLastPage - 1) {
    Show(BtnNext, true);
    Show(BtnPlay, false);
  }
  AnalyticsManager::instance().ShowingTutorial(c);
}

void TutorialView::OnPlay() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
  // Modes outside 1 to 4 start nothing, nor does an unset HomeStartMode.
  if (_t >= 1 && _t <= 4 && ClientScreens::HomeStartMode) ClientScreens::HomeStartMode(_t);
  CommonManager::Instance().m_IsTutorialFinish = false;
  // 100 lies outside the page numbers 0 to 4, so Play can be told from a page.
  AnalyticsManager::instance().ShowingTutorial(100);
}

void TutorialView::OnTglCheck(bool b) { CommonManager::Instance().SetTutorialFinsh(b ? 1 : 0); }

void TutorialView::OnCloseView() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}
