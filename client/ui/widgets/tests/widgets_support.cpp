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

WidgetFixture::WidgetFixture() {
  EXPECT_EQ(m_World.m_DataError, "");
  m_World.Install<QelPlatform_SingleGamePlay>();
  m_World.RegisterStandIns();
  const char* dir = std::getenv("QEL_DATA_DIR");
  const std::filesystem::path data = dir ? dir : "data";
  plat::ComponentTypes& types = m_Engine.Service<plat::ComponentTypes>();
  plat::RegisterUITypes(types);
  RegisterViewTypes(types);
  RegisterWidgetTypes(types);
  RegisterWidgetStandIns(m_Engine.Service<plat::Resources>());
  EXPECT_TRUE(LoadViewTemplates(m_Engine, data / "ui"));
  EXPECT_TRUE(LoadViewTemplates(m_Engine, data / "ui" / "widgets"));
  EXPECT_GT(AddTextResources(m_Engine.Service<plat::Resources>(), data / "texts"), 0);
  TextManager::Instance().Clear();
  EXPECT_TRUE(TextManager::Instance().LoadLanguage(TextManager::EN));
  m_Engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  m_Mgr = &m_Engine.CreateObject("UIMgr").AddComponent<UIMgr>();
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
