// The view manager: get-or-create, tracked and untracked copies, closing, hiding, the back
// key's order, the failures of get-or-create, and the shared canvas set-up.
#include <gtest/gtest.h>

#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "platform/assets/AssetData.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

// Views of other subsystems, as small stand-ins with templates of their own.
// The back-key counts outlive the views (a view that takes the key closes itself).
inline std::vector<std::string> g_AskedOrder;
class HomeView : public UIView {
 public:
  bool m_Takes = true;
  static inline int s_Asked = 0;
  static inline std::function<void()> s_OnDestroy;
  void onDestroy() override {
    if (s_OnDestroy) s_OnDestroy();
  }
  bool HandleEscape() override {
    ++s_Asked;
    g_AskedOrder.push_back("home");
    return m_Takes ? UIView::HandleEscape() : false;
  }
};
class SplashView : public UIView {
 public:
  static inline int s_Asked = 0;
  bool HandleEscape() override {
    ++s_Asked;
    g_AskedOrder.push_back("splash");
    return false;
  }
};
class GemshopView : public UIView {};
class UnitInfoView : public UIView {};

namespace {

using uitest::ViewFixture;

class QelUiViewManager : public ViewFixture {
 protected:
  QelUiViewManager() {
    plat::ComponentTypes& types = m_Engine.Service<plat::ComponentTypes>();
    types.Register("HomeView", [](plat::GameObject& o, const nlohmann::json&) -> plat::Component* { return &o.AddComponent<HomeView>(); });
    types.Register("SplashView", [](plat::GameObject& o, const nlohmann::json&) -> plat::Component* { return &o.AddComponent<SplashView>(); });
    const char* views = R"({"templates": {
      "Prefab/View/HomeView": {"components": [{"type": "Rect"}, {"type": "Canvas"}, {"type": "CanvasScaler", "match": 0.5}, {"type": "HomeView"}]},
      "Prefab/View/SplashView": {"components": [{"type": "Canvas"}, {"type": "SplashView"}]},
      "Prefab/View/GemshopView": {"components": [{"type": "Canvas"}]}
    }})";
    EXPECT_TRUE(plat::LoadAssetText(m_Engine.Service<plat::Resources>(), views, "test views"));
    HomeView::s_Asked = SplashView::s_Asked = 0;
  }
  int Copies() { return m_Engine.Service<plat::Resources>().InstantiateCount(); }
};

TEST_F(QelUiViewManager, CreatesOneTrackedViewPerClassAndFreshCopiesAfterAClose) {
  HomeView* home = m_Mgr->CreateUIViewInstance<HomeView>();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(m_Mgr->CreateUIViewInstance<HomeView>(), home);
  EXPECT_EQ(m_Mgr->CreateUIViewInstance<HomeView>(false), home);  // no copy while one is tracked
  EXPECT_EQ(Copies(), 1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<HomeView>(), home);
  EXPECT_EQ(home->GetGameObject().Name(), "HomeView");
  EXPECT_EQ(home->GetTransform().Parent(), &m_Mgr->GetTransform());
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<SplashView>(), nullptr);

  plat::Ref<HomeView> first(home);
  m_Mgr->CloseUIViewInstance<HomeView>();
  EXPECT_EQ(m_Mgr->GetUIViewInstance<HomeView>(), nullptr);  // forgotten at once
  EXPECT_TRUE(first);                                        // destroyed at the end of the frame
  m_Driver.Step();
  EXPECT_FALSE(first);
  HomeView* again = m_Mgr->CreateUIViewInstance<HomeView>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Copies(), 2);
  m_Mgr->CloseUIViewInstance<SplashView>();  // not tracked: nothing happens
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 1);
}

TEST_F(QelUiViewManager, UntrackedCopiesAreInvisibleToGetCloseAllAndTheBackKey) {
  HomeView* copy = m_Mgr->CreateUIViewInstance<HomeView>(false);
  ASSERT_NE(copy, nullptr);
  plat::Ref<HomeView> copyRef(copy);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<HomeView>(), nullptr);
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 0);
  // Closing through the view manager never reaches the copy.
  m_Mgr->CloseUIViewInstance<HomeView>();
  m_Mgr->CloseUIViewInstance(copy);
  m_Mgr->CloseAll();
  m_Mgr->CloseAllExcept<SplashView>();
  BackKey();
  EXPECT_TRUE(copyRef);
  EXPECT_EQ(HomeView::s_Asked, 0);
  // Closing by the copy closes the tracked view of its class instead.
  HomeView* tracked = m_Mgr->CreateUIViewInstance<HomeView>();
  ASSERT_NE(tracked, copy);
  plat::Ref<HomeView> trackedRef(tracked);
  m_Mgr->CloseUIViewInstance(copy);
  m_Driver.Step();
  EXPECT_FALSE(trackedRef);
  EXPECT_TRUE(copyRef);
}

TEST_F(QelUiViewManager, ClosesAllOrAllButOneAndHidesWithoutForgetting) {
  HomeView* home = m_Mgr->CreateUIViewInstance<HomeView>();
  SplashView* splash = m_Mgr->CreateUIViewInstance<SplashView>();
  m_Mgr->CloseAllUI();
  EXPECT_FALSE(home->GetGameObject().ActiveSelf());
  EXPECT_FALSE(splash->GetGameObject().ActiveSelf());
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 2);
  m_Mgr->ShowAllUI();
  EXPECT_TRUE(home->GetGameObject().ActiveSelf());

  plat::Ref<HomeView> homeRef(home);
  plat::Ref<SplashView> splashRef(splash);
  m_Mgr->CloseAllExcept<SplashView>();
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<SplashView>(), splash);
  m_Driver.Step();
  EXPECT_FALSE(homeRef);
  EXPECT_TRUE(splashRef);
  // An exception that is not tracked closes everything.
  m_Mgr->CloseAllExcept<HomeView>();
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 0);
  m_Driver.Step();
  EXPECT_FALSE(splashRef);
  m_Mgr->CreateUIViewInstance<HomeView>();
  m_Mgr->CloseAll();
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 0);
}

TEST_F(QelUiViewManager, TheBackKeyGoesToTheMostRecentlyTrackedFirstUntilOneTakesIt) {
  BackKey();  // nothing open: nothing happens
  HomeView* home = m_Mgr->CreateUIViewInstance<HomeView>();
  SplashView* splash = m_Mgr->CreateUIViewInstance<SplashView>();
  home->m_Takes = false;
  BackKey();  // the splash (newest) refuses, then the home view refuses: nothing closes
  EXPECT_EQ(SplashView::s_Asked, 1);
  EXPECT_EQ(HomeView::s_Asked, 1);
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 2);

  // A message box opened over the home view takes the key first and cancels itself.
  home->m_Takes = true;
  int cancelled = 0;
  MsgBox box;
  ASSERT_TRUE(box.OpenMsgBox(MessageBoxViewType::YesOrNo, "t", "c", {}, [&] { ++cancelled; }));
  BackKey();
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(HomeView::s_Asked, 1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<MessageBoxView>(), nullptr);
  // The next back key, in a later frame, goes to the views left: the home view closes itself.
  BackKey();
  EXPECT_EQ(HomeView::s_Asked, 2);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<HomeView>(), nullptr);
  // A higher priority goes first whatever the order.
  m_Mgr->CreateUIViewInstance<HomeView>();
  splash->EscapeHanlePriority = 20;
  g_AskedOrder.clear();
  BackKey();
  EXPECT_EQ(g_AskedOrder, (std::vector<std::string>{"splash", "home"}));
}

TEST_F(QelUiViewManager, FailuresAnswerNoneWithTheirErrorLine) {
  EXPECT_EQ(m_Mgr->CreateUIViewInstance<UnitInfoView>(), nullptr);
  EXPECT_TRUE(m_Driver.Log().Contains(plat::LogLevel::Error, "Could not find view UnitInfoView"));
  EXPECT_EQ(Copies(), 0);
  // The template lacks the view's component: the copy stays under the manager, untracked.
  EXPECT_EQ(m_Mgr->CreateUIViewInstance<GemshopView>(), nullptr);
  EXPECT_TRUE(m_Driver.Log().Contains(plat::LogLevel::Error, "Could not find GemshopView in GemshopView"));
  EXPECT_NE(m_Mgr->GetTransform().Find("GemshopView"), nullptr);
  EXPECT_EQ(m_Mgr->GetUIViewCount(), 0);
  // A view with a table entry whose template is missing.
  m_Engine.Service<plat::Resources>().Remove("Prefab/View/HomeView");
  EXPECT_EQ(m_Mgr->CreateUIViewInstance<HomeView>(), nullptr);
  EXPECT_TRUE(m_Driver.Log().Contains(plat::LogLevel::Error, "Could not load the template Prefab/View/HomeView of view HomeView"));
  EXPECT_EQ(m_Mgr->TemplateName("TutorialView"), "HowtoPlayView");
  EXPECT_EQ(m_Mgr->TemplateName("MsgPopUpView"), "NoticePopUpView");
  EXPECT_EQ(UIMgr::Instance(), m_Mgr);
  EXPECT_TRUE(m_Mgr->GetGameObject().IsPersistent());
}

// A view opened while the manager goes (from a closing view's destruction step) is not made: it
// would be left behind as a loose root object.
TEST_F(QelUiViewManager, NoViewIsOpenedWhileTheManagerIsDestroyed) {
  ASSERT_NE(m_Mgr->CreateUIViewInstance<HomeView>(), nullptr);
  UIMgr* mgr = m_Mgr;
  SplashView* opened = nullptr;
  HomeView::s_OnDestroy = [&] {
    if (UIMgr* m = UIMgr::Instance()) opened = m->CreateUIViewInstance<SplashView>();
  };
  m_Engine.Destroy(&mgr->GetGameObject());
  m_Driver.Step();
  HomeView::s_OnDestroy = nullptr;
  m_Mgr = nullptr;
  EXPECT_EQ(opened, nullptr);
  for (plat::GameObject* root : m_Engine.Roots()) EXPECT_NE(root->Name(), "SplashView");
  EXPECT_TRUE(m_Driver.Log().Contains(plat::LogLevel::Warning,
                                      "View SplashView is not opened: the view manager is being destroyed"));
}

TEST_F(QelUiViewManager, ViewsDrawOnTheGameCameraInCameraSpace) {
  plat::GameObject& main = m_Engine.CreateObject("Main Camera");
  main.SetTag("MainCamera");
  plat::Camera& mainCam = main.AddComponent<plat::Camera>();
  plat::Camera& gameCam = m_Engine.CreateObject("Game Camera").AddComponent<plat::Camera>();
  struct Case {
    bool game;
    int match;
    const plat::Camera* camera;
    float scalerMatch;
  };
  for (const Case& c : {Case{false, 0, &mainCam, 0.5f}, Case{true, 1, &gameCam, 1.0f}, Case{true, 0, &gameCam, 0.0f}}) {
    if (c.game) UIView::s_GameCamera = [&gameCam, m = c.match] { return UIView::GameCamera{&gameCam, m}; };
    HomeView* home = m_Mgr->CreateUIViewInstance<HomeView>();
    ASSERT_NE(home, nullptr);
    plat::Canvas* canvas = home->GetGameObject().GetComponent<plat::Canvas>();
    EXPECT_EQ(canvas->GetRenderMode(), plat::Canvas::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->WorldCamera(), c.camera);
    EXPECT_FLOAT_EQ(canvas->PlaneDistance(), 2);
    const plat::CanvasScaler* scaler = home->GetGameObject().GetComponent<plat::CanvasScaler>();
    EXPECT_FLOAT_EQ(scaler->m_MatchWidthOrHeight, c.scalerMatch);  // left as the template has it without a game camera
    EXPECT_EQ(home->CachedGo(), &home->GetGameObject());
    m_Mgr->CloseAll();
    m_Driver.Step();
  }
  UIView::s_GameCamera = {};
}

}  // namespace
