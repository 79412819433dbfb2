// The message box, the toast and the loading screen.
#include "client/ui/framework/MsgBox.h"

#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/anim/Animation.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

// [SECTION] MessageBoxView

void MessageBoxView::OnStart() {
  // Listeners are added once, here. SetMsgBox swaps only the stored callbacks, so a reused box
  // does not run an action twice per click. A button that the template lacks is skipped.
  if (Btn_OK) Btn_OK->m_OnClick.AddListener([this] { OnClickOk(); });
  if (Btn_Yes) Btn_Yes->m_OnClick.AddListener([this] { OnClickOk(); });
  if (Btn_NO) Btn_NO->m_OnClick.AddListener([this] { OnClickCancel(); });
  if (Btn_Close) Btn_Close->m_OnClick.AddListener([this] { OnClickClose(); });
}

void MessageBoxView::SetLabel(plat::Button* button, const std::string& text) {
  // An empty text returns before either label component is touched.
  if (!button || text.empty()) return;
  if (UILTxt* l = button->GetGameObject().GetComponentInChildren<UILTxt>(true)) l->SetEnabled(false);
  if (plat::Text* t = button->GetGameObject().GetComponentInChildren<plat::Text>(true)) t->SetText(text);
}

void MessageBoxView::SetMsgBox(MessageBoxViewType type, const std::string& title, const std::string& content,
                               std::function<void()> resultOk, std::function<void()> resultNo, bool isSet,
                               const std::string& yesOKText, const std::string& noText) {
  if (Text_Title) Text_Title->SetText(title);
  if (Text_Content) Text_Content->SetText(content);
  // Both actions are replaced, even by empty ones, so a reused box cannot run an action of its
  // previous message.
  m_ResultOKCallback = std::move(resultOk);
  m_ResultNoCallback = std::move(resultNo);
  m_type = type;
  if (isSet) StartRoutine("SetCanvas", MoveOnTop());
  auto show = [](const plat::Ref<plat::Button>& b, bool on) {
    // Skips a button that is not there, so a template may have only some of them.
    if (b) b->GetGameObject().SetActive(on);
  };
  switch (type) {
    case MessageBoxViewType::OK:
      show(Btn_Yes, false);
      show(Btn_NO, false);
      show(Btn_OK, true);
      SetLabel(Btn_OK.Get(), yesOKText);
      break;
    case MessageBoxViewType::YesOrNo:
      show(Btn_Yes, true);
      show(Btn_NO, true);
      show(Btn_OK, false);
      SetLabel(Btn_Yes.Get(), yesOKText);
      SetLabel(Btn_NO.Get(), noText);
      break;
    // Leaves all buttons and labels as they stand.
    case MessageBoxViewType::RedText:
      break;
  }
}

plat::Routine MessageBoxView::MoveOnTop() {
  co_await plat::WaitSeconds(0.01f);
  if (plat::Canvas* c = GetGameObject().GetComponent<plat::Canvas>()) c->SetRenderMode(plat::Canvas::RenderMode::ScreenSpaceOverlay);
}

plat::Routine MessageBoxView::CloseLater() {
  co_await plat::WaitSeconds(0.8f);
  CloseBox();
}

void MessageBoxView::CloseBox() {
  // A tracked box closes through the view manager; an error copy destroys its own object.
  UIMgr* mgr = UIMgr::Instance();
  if (mgr && mgr->GetUIViewInstance<MessageBoxView>() == this) mgr->CloseUIViewInstance<MessageBoxView>();
  else GetEngine().Destroy(&GetGameObject());
}

void MessageBoxView::OnClickOk() {
  // Kept across the action: it may close or refill this box.
  plat::Ref<MessageBoxView> self(this);
  // A copy is called, because the action may open the box again; SetMsgBox would then replace
  // m_ResultOKCallback while it is still running.
  if (auto action = m_ResultOKCallback) action();
  // The reference is empty if the action destroyed the box, and then there is nothing left to
  // close.
  if (MessageBoxView* box = self.Get()) box->CloseBox();
}

void MessageBoxView::OnClickCancel() {
  plat::Ref<MessageBoxView> self(this);
  if (auto action = m_ResultNoCallback) action();
  if (MessageBoxView* box = self.Get()) box->CloseBox();
}

void MessageBoxView::OnClickClose() {
  switch (m_type) {
    case MessageBoxViewType::OK: OnClickOk(); break;
    case MessageBoxViewType::YesOrNo: OnClickCancel(); break;
    // Runs neither action, unlike the other two styles.
    case MessageBoxViewType::RedText: CloseBox(); break;
  }
}

bool MessageBoxView::HandleEscape() {
  // Runs the No action on every style, so on an OK box the back key and the cross differ: the
  // cross runs the OK action.
  OnClickCancel();
  return true;
}

void MessageBoxView::onDestry() { StartRoutine("onDestry", CloseLater()); }

// [SECTION] MsgPopUpView

void MsgPopUpView::OnCreateView() {
  if (TxtContent) mAnimator = TxtContent->GetGameObject().GetComponent<plat::Animator>();
  if (TxtContent_BenchSlot) mAnimator_BenchSlot = TxtContent_BenchSlot->GetGameObject().GetComponent<plat::Animator>();
  mAniHash = plat::Animator::StringToHash(ANIM_STATE);
  mAniHash_BenchSlot = plat::Animator::StringToHash(ANIM_STATE_BENCH);
}

void MsgPopUpView::SetContent(const std::string& content, int fSize, bool bInBench) {
  mCurTime = 0;
  // The view has two text lines and shows one. The other is hidden first, so a toast that moves
  // between the bench and the normal place does not leave its old line on screen.
  plat::Text* shown = (bInBench ? TxtContent_BenchSlot : TxtContent).Get();
  plat::Text* hidden = (bInBench ? TxtContent : TxtContent_BenchSlot).Get();
  if (hidden) hidden->GetGameObject().SetActive(false);
  if (shown) {
    shown->GetGameObject().SetActive(true);
    shown->SetText(content);
    shown->m_FontSize = fSize;
  }
  // Started from time 0 again, so a new text in an open toast replays the animation instead of
  // joining it midway.
  if (plat::Animator* a = (bInBench ? mAnimator_BenchSlot : mAnimator).Get()) a->Play(bInBench ? ANIM_STATE_BENCH : ANIM_STATE, -1, 0);
}

void MsgPopUpView::onUpdate() {
  mCurTime += GetEngine().Time().DeltaTime();
  // SetContent sets the time back to 0, so a toast refilled after 2 s stays until about 4.5 s
  // after it first opened.
  if (mCurTime >= DELAY_TIME)
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<MsgPopUpView>();
}

// [SECTION] MsgBox

MsgBox& MsgBox::Instance() {
  static MsgBox instance;
  return instance;
}

bool MsgBox::OpenMsgBox(MessageBoxViewType style, const std::string& title, const std::string& content,
                        std::function<void()> yesCallback, std::function<void()> noCallback, bool errorMsg,
                        bool IsSetCanvas, const std::string& yesOKText, const std::string& noText) {
  UIMgr* mgr = UIMgr::Instance();
  // An error box is a box of its own, even while a tracked box shows: that box keeps its texts
  // and actions.
  MessageBoxView* box = !mgr ? nullptr
                        : errorMsg ? mgr->CreateUntrackedUIViewInstance<MessageBoxView>()
                                   : mgr->CreateUIViewInstance<MessageBoxView>(true);
  // Reached without a view manager or when it makes no view; the callbacks are then dropped
  // without being called.
  if (!box) return false;
  box->SetMsgBox(style, title, content, std::move(yesCallback), std::move(noCallback), IsSetCanvas, yesOKText, noText);
  return true;
}

void MsgBox::PopupMsg(const std::string& txt, int fz, bool bInBench) {
  plat::Engine* engine = plat::Engine::Current();
  const float now = engine ? engine->Time().Time() : 0;
  // A clock behind the last toast (another engine's) counts as long after it.
  if (now >= lastPopupTime && now - lastPopupTime < 0.3f && lastTxt && *lastTxt == txt) return;
  // Recorded only for a toast that passes the check, so a dropped repeat does not stretch the
  // wait: the same text at 0, 0.2 and 0.4 s shows at 0 and at 0.4.
  lastPopupTime = now;
  lastTxt = txt;
  UIMgr* mgr = UIMgr::Instance();
  // An open toast is refilled rather than stacked, so a different text replaces the one on screen
  // at once.
  if (MsgPopUpView* view = mgr ? mgr->CreateUIViewInstance<MsgPopUpView>() : nullptr) view->SetContent(txt, fz, bInBench);
}

void MsgBox::OpenLoading() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<BattleloadingView>();
}

void MsgBox::CloseLoading() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<BattleloadingView>();
}
