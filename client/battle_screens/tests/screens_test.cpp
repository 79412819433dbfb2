// The in-battle settings (the stored volumes shown without being written back, a slider moved to
// 0 muting and storing its channel, the quit confirmation), the loading screen (an opaque dark
// background, one of the 27 tips, its close test, a camera adopted), and the watch switch's wipe
// (shown for 0.7 s, leaving the back key to the next view).
#include <gtest/gtest.h>

#include "client/battle_screens/BattleScreenTypes.h"
#include "client/battle_screens/BattleSettingView.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/anim/Animation.h"
#include "platform/assets/AssetData.h"
#include "platform/render/Camera.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {

struct Events final : IAnalyticsSink {
  void CustomEvent(const std::string& name, const AnalyticsValues& values) override { m_Seen.push_back({name, values}); }
  std::vector<std::pair<std::string, AnalyticsValues>> m_Seen;
};

class BattleScreens : public uitest::ViewFixture {
 protected:
  BattleScreens() {
    // The battle view's templates hold widgets too (the synergy cells).
    RegisterWidgetTypes(m_Engine.Service<plat::ComponentTypes>());
    RegisterBattleScreenTypes(m_Engine.Service<plat::ComponentTypes>());
    EXPECT_TRUE(LoadViewTemplates(m_Engine, uitest::DataDir() / "ui" / "battle"));
    QelVornHost host;
    host.m_Engine = &m_Engine;
    host.m_Settings = &m_Settings;
    QelVornLibInterface::Instance().SetHost(host);
    m_Audio = &m_Engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    m_Driver.Step();
    m_Audio->SetBgmVolume(0.8f);
    m_Audio->SetSfxVolume(0.3f);
    AnalyticsManager::instance().SetSink(&m_Events);
  }
  ~BattleScreens() override {
    AnalyticsManager::instance().SetSink(nullptr);
    QelVornLibInterface::Instance().SetHost({});
  }
  plat::MemorySettings m_Settings;
  AudioManager* m_Audio = nullptr;
  Events m_Events;
};

TEST_F(BattleScreens, TheSettingsShowTheStoredVolumesAndASliderAtZeroMutesAndStays) {
  // A value stored behind the audio manager's back: the view shows the manager's and writes
  // nothing back.
  m_Settings.SetFloat(std::string(AudioManager::SFX_VOLUME_KEY), 0.9f);
  BattleSettingView* view = m_Mgr->CreateUIViewInstance<BattleSettingView>();
  ASSERT_NE(view, nullptr);
  m_Driver.Step();
  EXPECT_NEAR(view->m_sldBgm->Value(), 0.8f, 1e-6);
  EXPECT_NEAR(view->m_sldSfx->Value(), 0.3f, 1e-6);
  EXPECT_NEAR(m_Settings.GetFloat(std::string(AudioManager::SFX_VOLUME_KEY), 0), 0.9f, 1e-6);

  view->m_sldSfx->SetValue(0);
  EXPECT_EQ(m_Audio->SfxVolume(), 0);
  EXPECT_EQ(m_Settings.GetFloat(std::string(AudioManager::SFX_VOLUME_KEY), 1), 0);
  view->m_sldBgm->SetValue(0.25f);
  EXPECT_NEAR(m_Audio->BgmVolume(), 0.25f, 1e-6);
  EXPECT_NEAR(m_Audio->BgmVolume(), m_Settings.GetFloat(std::string(AudioManager::BGM_VOLUME_KEY), 0), 1e-6);

  Tap(view->m_btnClose->GetGameObject());
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleSettingView>(), nullptr);
}

TEST_F(BattleScreens, QuittingAsksFirstAndNoKeepsTheSettingsOpen) {
  BattleSettingView* view = m_Mgr->CreateUIViewInstance<BattleSettingView>();
  m_Driver.Step();
  Tap(view->m_btnQuitGame->GetGameObject());
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Text_Title->GetText(), TextManager::Instance().GetText(TextIdx::Battle_Quit_BTN));
  EXPECT_EQ(box->Text_Content->GetText(), TextManager::Instance().GetText(TextIdx::Battle_Quit_Desc));
  Tap(box->Btn_NO->GetGameObject());
  m_Driver.Step();
  EXPECT_EQ(m_Mgr->GetUIViewInstance<MessageBoxView>(), nullptr);
  EXPECT_NE(m_Mgr->GetUIViewInstance<BattleSettingView>(), nullptr);
  EXPECT_TRUE(m_Events.m_Seen.empty());

  // Yes: the manual quit is counted with the battle type (the battle flow takes it from there).
  BattleResultManager::Instance().m_BattleType = BattleType::Pve;
  Tap(view->m_btnQuitGame->GetGameObject());
  Tap(m_Mgr->GetUIViewInstance<MessageBoxView>()->Btn_Yes->GetGameObject());
  ASSERT_EQ(m_Events.m_Seen.size(), 1u);
  EXPECT_EQ(m_Events.m_Seen[0].first, "ManualQuitBattle");
  const AnalyticsValues& v = m_Events.m_Seen[0].second;
  const auto type = std::find_if(v.begin(), v.end(), [](const auto& kv) { return kv.first == "Type"; });
  ASSERT_NE(type, v.end());
  EXPECT_EQ(std::get<std::string>(type->second), "Pve");
  BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
}

TEST_F(BattleScreens, TheLoadingScreenIsOpaqueShowsATipAndClosesOnItsOwnersTest) {
  plat::GameObject& camObj = m_Engine.CreateObject("Main");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<plat::Camera>();
  BattleloadingView* view = m_Mgr->CreateUIViewInstance<BattleloadingView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ImgBg->GetColor(), (plat::Color{0.1f, 0.1f, 0.1f, 0.7f}));
  view->SetBg(false);
  EXPECT_EQ(view->ImgBg->GetColor(), (plat::Color{0.1f, 0.1f, 0.1f, 1}));
  EXPECT_GE(view->TipNumber(), 1);
  EXPECT_LE(view->TipNumber(), BattleloadingView::kTipCount);
  EXPECT_EQ(view->TxtTips->GetText(), TextManager::Instance().GetText("ToolTips_" + std::to_string(view->TipNumber())));
  EXPECT_FALSE(view->TxtTips->GetText().empty());
  // Every tip number the draw can give has its text.
  for (int k = 1; k <= BattleloadingView::kTipCount; ++k) EXPECT_FALSE(TextManager::Instance().GetText("ToolTips_" + std::to_string(k)).empty()) << k;

  // A canvas without a camera takes the main one.
  view->cvs->SetWorldCamera(nullptr);
  m_Driver.Step();
  EXPECT_EQ(view->cvs->WorldCamera(), &cam);
  // Without a close test it stays; with one it closes once the test answers true.
  m_Driver.Steps(10);
  ASSERT_NE(m_Mgr->GetUIViewInstance<BattleloadingView>(), nullptr);
  bool done = false;
  int asked = 0;
  view->m_CloseHandler = [&] {
    ++asked;
    return done;
  };
  m_Driver.Steps(3);
  EXPECT_EQ(asked, 3);
  ASSERT_NE(m_Mgr->GetUIViewInstance<BattleloadingView>(), nullptr);
  done = true;
  m_Driver.Steps(2);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleloadingView>(), nullptr);
}

TEST_F(BattleScreens, TheWipeShowsForItsTimeAndPassesTheBackKeyOn) {
  BattleSettingView* under = m_Mgr->CreateUIViewInstance<BattleSettingView>();
  ASSERT_NE(under, nullptr);
  BattleTransLoading* wipe = m_Mgr->CreateUIViewInstance<BattleTransLoading>();
  ASSERT_NE(wipe, nullptr);
  wipe->Init();
  EXPECT_FALSE(wipe->GetGameObject().ActiveSelf());
  wipe->Play();
  EXPECT_TRUE(wipe->GetGameObject().ActiveSelf());
  ASSERT_TRUE(wipe->Anim);
  EXPECT_EQ(wipe->Anim->CurrentState(), "transloading_in");
  m_Driver.Steps(5, 0.1f);
  EXPECT_TRUE(wipe->GetGameObject().ActiveSelf());
  // The back key during the wipe goes on to the settings under it.
  BackKey();
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleSettingView>(), nullptr);
  EXPECT_NE(m_Mgr->GetUIViewInstance<BattleTransLoading>(), nullptr);
  m_Driver.Steps(3, 0.1f);
  EXPECT_FALSE(wipe->GetGameObject().ActiveSelf());
}

}  // namespace
