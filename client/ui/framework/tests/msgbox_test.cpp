// Message boxes on the shipped template (styles, labels, buttons, the cross, the back key,
// error copies, a box opened in a box's action, the overlay switch, the delayed close), the
// toast's timing, and the loading screen.
#include <gtest/gtest.h>

#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {

using uitest::ViewFixture;

std::string Label(const plat::Ref<plat::Button>& b) {
  return b->GetGameObject().GetComponentInChildren<plat::Text>(true)->GetText();
}

class QelUiMsgBox : public ViewFixture {
 protected:
  MessageBoxView* Box() { return m_Mgr->GetUIViewInstance<MessageBoxView>(); }
  // Opens a box counting its actions, and runs the frame in which its buttons get connected.
  MessageBoxView* Open(MessageBoxViewType type, std::string yes = {}, std::string no = {}) {
    EXPECT_TRUE(m_Box.OpenMsgBox(type, "Title", "Content", [this] { ++m_Ok; }, [this] { ++m_No; }, false, false, yes, no));
    m_Driver.Step();
    return Box();
  }
  MsgBox m_Box;
  int m_Ok = 0, m_No = 0;
};

TEST_F(QelUiMsgBox, EachStyleShowsItsButtonsAndEveryWayOutRunsItsAction) {
  MessageBoxView* box = Open(MessageBoxViewType::OK);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Text_Title->GetText(), "Title");
  EXPECT_EQ(box->Text_Content->GetText(), "Content");
  EXPECT_FALSE(box->Btn_Yes->GetGameObject().ActiveSelf());
  EXPECT_FALSE(box->Btn_NO->GetGameObject().ActiveSelf());
  EXPECT_TRUE(box->Btn_OK->GetGameObject().ActiveSelf());
  EXPECT_EQ(Label(box->Btn_OK), "OK");  // the template's localised label

  struct Way {
    MessageBoxViewType type;
    const char* how;
    int ok, no;
  };
  const Way ways[] = {
      {MessageBoxViewType::OK, "ok", 1, 0},         {MessageBoxViewType::OK, "cross", 1, 0},
      {MessageBoxViewType::OK, "back", 0, 1},       {MessageBoxViewType::YesOrNo, "yes", 1, 0},
      {MessageBoxViewType::YesOrNo, "no", 0, 1},    {MessageBoxViewType::YesOrNo, "cross", 0, 1},
      {MessageBoxViewType::YesOrNo, "back", 0, 1},  {MessageBoxViewType::RedText, "cross", 0, 0},
  };
  for (const Way& w : ways) {
    m_Ok = m_No = 0;
    box = Open(w.type);
    ASSERT_NE(box, nullptr);
    const std::string how = w.how;
    if (how == "back") BackKey();
    else Tap((how == "ok" ? box->Btn_OK : how == "yes" ? box->Btn_Yes : how == "no" ? box->Btn_NO : box->Btn_Close)->GetGameObject());
    EXPECT_EQ(m_Ok, w.ok) << w.how;
    EXPECT_EQ(m_No, w.no) << w.how;
    EXPECT_EQ(Box(), nullptr) << w.how;
    m_Driver.Step();
  }
  // A box without actions closes just the same.
  ASSERT_TRUE(m_Box.OpenMsgBox(MessageBoxViewType::OK, "t", "c"));
  m_Driver.Step();
  Tap(Box()->Btn_OK->GetGameObject());
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(QelUiMsgBox, LabelsReplaceTheTemplatesOnlyWhenGiven) {
  MessageBoxView* box = Open(MessageBoxViewType::YesOrNo, "Sure", "");
  EXPECT_TRUE(box->Btn_Yes->GetGameObject().ActiveSelf());
  EXPECT_FALSE(box->Btn_OK->GetGameObject().ActiveSelf());
  EXPECT_EQ(Label(box->Btn_Yes), "Sure");
  EXPECT_EQ(Label(box->Btn_NO), "No");
  // The replaced label keeps its text when its object is enabled again.
  box->Btn_Yes->GetGameObject().SetActive(false);
  box->Btn_Yes->GetGameObject().SetActive(true);
  EXPECT_EQ(Label(box->Btn_Yes), "Sure");
  EXPECT_FALSE(box->Btn_Yes->GetGameObject().GetComponentInChildren<UILTxt>(true)->Enabled());
  box = Open(MessageBoxViewType::OK, "Got it");
  EXPECT_EQ(Label(box->Btn_OK), "Got it");
  // A second box while one is open refills the same view; the first box's actions are gone.
  ASSERT_TRUE(m_Box.OpenMsgBox(MessageBoxViewType::RedText, "Other", "Text"));
  EXPECT_EQ(Box(), box);
  EXPECT_EQ(box->Text_Title->GetText(), "Other");
  Tap(box->Btn_Close->GetGameObject());
  EXPECT_EQ(m_Ok + m_No, 0);
}

TEST_F(QelUiMsgBox, ABoxOpenedInABoxsActionIsClosedByTheCloseThatFollows) {
  int inner = 0;
  ASSERT_TRUE(m_Box.OpenMsgBox(MessageBoxViewType::OK, "Outer", "", [&] {
    m_Box.OpenMsgBox(MessageBoxViewType::OK, "Inner", "", [&] { ++inner; });
  }));
  m_Driver.Step();
  Tap(Box()->Btn_OK->GetGameObject());
  EXPECT_EQ(Box(), nullptr);
  EXPECT_EQ(inner, 0);
  m_Driver.Step();
  EXPECT_EQ(m_Mgr->GetTransform().Find("MessageBoxView"), nullptr);
}

TEST_F(QelUiMsgBox, ErrorBoxesAreCopiesThatCloseAlone) {
  int errorOk = 0;
  ASSERT_TRUE(m_Box.OpenMsgBox(MessageBoxViewType::OK, "Network Error", "Network Error", [&] { ++errorOk; }, {}, true));
  MessageBoxView* tracked = Open(MessageBoxViewType::YesOrNo);
  ASSERT_NE(tracked, nullptr);
  std::vector<MessageBoxView*> boxes;
  for (plat::Transform* t : m_Mgr->GetTransform().Children())
    if (auto* b = t->GetGameObject().GetComponent<MessageBoxView>(); b && b != tracked) boxes.push_back(b);
  ASSERT_EQ(boxes.size(), 1u);
  MessageBoxView* error = boxes[0];
  EXPECT_TRUE(error->Btn_OK->GetGameObject().ActiveSelf());
  // The view manager neither closes it nor offers it the back key.
  m_Mgr->CloseAll();
  m_Driver.Step();
  EXPECT_TRUE(error->IsAlive());
  tracked = Open(MessageBoxViewType::YesOrNo);
  plat::Ref<MessageBoxView> errorRef(error), trackedRef(tracked);
  error->OnClickOk();
  m_Driver.Step();
  EXPECT_EQ(errorOk, 1);
  EXPECT_FALSE(errorRef);
  EXPECT_TRUE(trackedRef);
  EXPECT_EQ(Box(), tracked);
}

// An error box opened while a tracked box shows is a box of its own: the tracked one keeps its
// texts and its actions.
TEST_F(QelUiMsgBox, AnErrorBoxOverATrackedBoxLeavesItAlone) {
  MessageBoxView* tracked = Open(MessageBoxViewType::YesOrNo);
  ASSERT_NE(tracked, nullptr);
  int errorOk = 0;
  ASSERT_TRUE(m_Box.OpenMsgBox(MessageBoxViewType::OK, "Network Error", "Lost", [&] { ++errorOk; }, {}, true));
  m_Driver.Step();
  EXPECT_EQ(tracked->Text_Content->GetText(), "Content");
  EXPECT_TRUE(tracked->Btn_Yes->GetGameObject().ActiveSelf());
  MessageBoxView* error = nullptr;
  for (plat::Transform* t : m_Mgr->GetTransform().Children())
    if (auto* b = t->GetGameObject().GetComponent<MessageBoxView>(); b && b != tracked) error = b;
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Text_Content->GetText(), "Lost");
  tracked->OnClickOk();
  error->OnClickOk();
  m_Driver.Step();
  EXPECT_EQ(m_Ok, 1) << "the tracked box's own action ran";
  EXPECT_EQ(errorOk, 1);
}

TEST_F(QelUiMsgBox, OverlaySwitchAndDelayedClose) {
  ASSERT_TRUE(m_Box.OpenMsgBox(MessageBoxViewType::OK, "t", "c", {}, {}, false, true));
  plat::Canvas* canvas = Box()->GetGameObject().GetComponent<plat::Canvas>();
  EXPECT_EQ(canvas->GetRenderMode(), plat::Canvas::RenderMode::ScreenSpaceCamera);
  m_Driver.Step(0.005f);
  EXPECT_EQ(canvas->GetRenderMode(), plat::Canvas::RenderMode::ScreenSpaceCamera);
  m_Driver.Step(0.01f);
  EXPECT_EQ(canvas->GetRenderMode(), plat::Canvas::RenderMode::ScreenSpaceOverlay);
  Box()->onDestry();
  m_Driver.Steps(4, 0.19f);
  EXPECT_NE(Box(), nullptr);
  m_Driver.Step(0.1f);
  EXPECT_EQ(Box(), nullptr);
  // Without a view manager nothing opens.
  m_Engine.DestroyNow(&m_Mgr->GetGameObject());
  EXPECT_FALSE(m_Box.OpenMsgBox(MessageBoxViewType::OK, "t", "c"));
}

TEST_F(QelUiMsgBox, ToastsDropRepeatsWithinAThirdOfASecondAndLastTwoAndAHalfSeconds) {
  auto toast = [this] { return m_Mgr->GetUIViewInstance<MsgPopUpView>(); };
  m_Driver.Step(1);
  m_Box.PopupMsg("Not enough gold!", 60, false);
  MsgPopUpView* view = toast();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->TxtContent->GetText(), "Not enough gold!");
  EXPECT_TRUE(view->TxtContent->GetGameObject().ActiveSelf());
  EXPECT_FALSE(view->TxtContent_BenchSlot->GetGameObject().ActiveSelf());
  ASSERT_TRUE(view->mAnimator);
  EXPECT_EQ(view->mAnimator->CurrentState(), "demo_notice_popup");
  struct Step {
    float wait;
    const char* text;
    bool bench;
    bool restarted;
  };
  const Step steps[] = {
      {0.2f, "Not enough gold!", false, false},  // the same text within 0.3 s: dropped
      {0.15f, "Not enough gold!", false, true},  // 0.35 s after the last one shown: shown again
      {0.1f, "Your bench is full!", true, true}, // another text at once, over the bench
  };
  for (const Step& s : steps) {
    m_Driver.Step(s.wait);
    const float before = view->mCurTime;
    m_Box.PopupMsg(s.text, 45, s.bench);
    EXPECT_EQ(toast(), view);
    EXPECT_EQ(view->mCurTime == 0, s.restarted) << s.text << " after " << s.wait;
    EXPECT_GT(before, 0);
  }
  EXPECT_FALSE(view->TxtContent->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->TxtContent_BenchSlot->GetText(), "Your bench is full!");
  EXPECT_EQ(view->TxtContent_BenchSlot->m_FontSize, 45);
  EXPECT_EQ(view->mAnimator_BenchSlot->CurrentState(), "text02");
  // A time scale of 0 holds it; then it closes 2.5 s of game time after its last text.
  m_Engine.Time().SetTimeScale(0);
  m_Driver.Steps(10, 1.0f);
  EXPECT_EQ(toast(), view);
  m_Engine.Time().SetTimeScale(1);
  m_Driver.Steps(12, 0.2f);
  EXPECT_EQ(toast(), view);
  m_Driver.Steps(2, 0.2f);
  EXPECT_EQ(toast(), nullptr);
  // The last toast's time from a clock that ran further (an engine before a restart) drops nothing.
  m_Box.lastPopupTime = m_Engine.Time().Time() + 100;
  m_Box.PopupMsg("Your bench is full!", 60, false);
  EXPECT_NE(toast(), nullptr);
}

TEST_F(QelUiMsgBox, TheLoadingScreenOpensTrackedAndCloses) {
  MsgBox::OpenLoading();
  BattleloadingView* loading = m_Mgr->GetUIViewInstance<BattleloadingView>();
  ASSERT_NE(loading, nullptr);
  loading->SetBg(false);
  EXPECT_EQ(loading->ImgBg->GetColor(), (plat::Color{0.1f, 0.1f, 0.1f, 1}));
  MsgBox::OpenLoading();
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 1);
  MsgBox::CloseLoading();
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleloadingView>(), nullptr);
}

}  // namespace
