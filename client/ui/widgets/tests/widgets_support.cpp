// The battle widgets' test kit.
#include "client/ui/widgets/tests/widgets_support.h"

#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "platform/ui/UITypes.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

namespace widgettest {

UIMgr* PrepareUi(plat::Engine& engine) {
  const char* dir = std::getenv("QEL_DATA_DIR");
  TextManager::Instance().Clear();
  std::string error;
  UIMgr* mgr = InstallWidgetViews(engine, dir ? dir : "data", error);
  EXPECT_NE(mgr, nullptr) << error;
  engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  return mgr;
}

WidgetFixture::WidgetFixture() {
  EXPECT_EQ(m_World.m_DataError, "");
  m_World.Install<QelPlatform_SingleGamePlay>();
  m_World.RegisterStandIns();
  m_Mgr = PrepareUi(m_Engine);
}

WidgetFixture::~WidgetFixture() { TextManager::Instance().Clear(); }

void WidgetFixture::Tap(const plat::GameObject& object) { uitest::TapObject(m_Engine, m_Driver, object); }

void WidgetFixture::BackKey() { uitest::PressBackKey(m_Driver); }

void WidgetFixture::StartBotMatch(int seats) {
  m_World.StartGame(QelBotSeats(seats), eGameMode::Pve);
  for (int i = 0; i < 200 && !QelAILibVornAgent_Player::Me(); ++i) m_World.Frame(0.1f);
  ASSERT_NE(QelAILibVornAgent_Player::Me(), nullptr);
}

bool WidgetFixture::RunToRound(int round, float dt) {
  for (int i = 0; i < 20000 && m_World.Round() < round; ++i) m_World.Frame(dt);
  return m_World.Round() >= round;
}

QelBrainData_Player* WidgetFixture::Player(std::int64_t brainId) const {
  QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  return ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, brainId, eQelAIType::Player)) : nullptr;
}

}  // namespace widgettest
