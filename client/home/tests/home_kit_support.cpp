// The home screens' test kit.
#include "client/home/tests/HomeTestKit.h"

#include <cstdlib>

#include "client/home/GauntletView.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/protocol/GauntletProtocol.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/LoginScreens.h"
#include "client/ui/screens/MailScreens.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "scene/battle/QelBattleWatch.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace hometest {
namespace {
// Builds the world a home screen test runs in and takes it down again. SetUp prepares an engine
// with the login, mail and home views and points process-wide singletons at the fixture's own
// settings, clock and engine; TearDown detaches them. In between, a test opens the home view,
// drives it with touches and frames, and collects the requests queued in the logic server's pass,
// which this accessor reaches.
NetworkPass& Logic() { return *NetworkEngine::instance().Pass(GameConstants::eLogicServer); }
}  // namespace

// A failed ASSERT returns from here at once, so each later step can count on the earlier ones.
// GoogleTest still runs TearDown after such a failure.
void HomeTest::SetUp() {
  plat::Log::SetEchoToStderr(false);
  const char* dir = std::getenv("QEL_DATA_DIR");
  ASSERT_NE(dir, nullptr) << "QEL_DATA_DIR is not set";
  PlayerPrefsManager::SetStore(&m_Settings);
  DeviceClock::Set(&m_Clock);
  ASSERT_TRUE(QelBattleWatch::PrepareEngine(m_Engine, dir, m_Settings, m_Error)) << m_Error;
  // The home screens stand in no battle scene: its boards and camera go.
  for (const char* name : {"BattleGround", "BattleCamera"})
    if (plat::GameObject* o = m_Engine.Find(name)) o->SetActive(false);
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  TextManager::Instance().Clear();
  m_Mgr = InstallWidgetViews(m_Engine, dir, m_Error);
  ASSERT_NE(m_Mgr, nullptr) << m_Error;
  plat::ComponentTypes& types = m_Engine.Service<plat::ComponentTypes>();
  RegisterLoginViewTypes(types);
  RegisterMailViewTypes(types);
  RegisterHomeViewTypes(types);
  for (const char* folder : {"ui/login", "ui/mail", "ui/home"})
    ASSERT_TRUE(LoadViewTemplates(m_Engine, std::filesystem::path(dir) / folder)) << folder;
  m_Engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});

  ClientScreens::Clear();
  NetworkHooks::Clear();
  InstallMailScreens(m_Engine.Service<plat::Resources>());
  InstallHome(m_Engine.Service<plat::Resources>());
  // Joining a room is replaced by a log entry, so a tap that would start an eight-player match
  // leaves "random 8" in m_Rooms. The callbacks are static but capture this fixture.
  HomeView::s_Rooms.m_JoinRandom = [this](int n) { m_Rooms.push_back("random " + std::to_string(n)); };
  HomeView::s_Rooms.m_JoinOffline = [this](int n) { m_Rooms.push_back("offline " + std::to_string(n)); };

  // The singleton outlives a single test, so values an earlier test may have changed are put back
  // to a known start.
  CommonManager& common = CommonManager::Instance();
  common.SetUid(kMe);
  common.NickName = "Ann";
  common.m_IsTutorialFinish = false;
  common.ModleChangeTime = 0;
  common.CurrentUintId = 0;
  common.ShowGradeScoreView = 0;
  common.mRandomCardList.clear();
  common.m_GachaSeasonUnitId.clear();
  common.m_ChampionMasteryLevel.clear();
  common.m_GachaChampionTime = 0;
  FriendManager::Instance().FriendRefreshTime = -5;

  // The old instance goes before the clock is replaced, so the one started below runs on this
  // engine's time from its first tick. Unscaled time keeps network timers independent of the time
  // scale.
  NetworkEngine::ReleaseInstance();
  plat::Engine* engine = &m_Engine;
  NetworkEngine::SetClock([engine] { return static_cast<double>(engine->Time().UnscaledTime()); });
  NetworkEngine::instance().Start();
}

void HomeTest::TearDown() {
  m_Engine.Time().SetTimeScale(1);
  NetworkEngine::ReleaseInstance();
  // The clock function holds a raw pointer to m_Engine, which dies with the fixture.
  NetworkEngine::SetClock({});
  NetworkHooks::Clear();
  ClientScreens::Clear();
  UninstallHome();
  QelVornLibInterface::Instance().Reset(nullptr);
  QelVornLibInterface::Instance().SetHost({});
  CommonManager::Instance().SetUid(0);
  CommonManager::Instance().m_GachaSeasonUnitId.clear();
  CommonManager::Instance().m_ChampionMasteryLevel.clear();
  CommonManager::Instance().mRandomCardList.clear();
  DeviceClock::Set(nullptr);
  PlayerPrefsManager::SetStore(nullptr);
  TextManager::Instance().Clear();
  MsgBox::Instance().lastTxt.reset();
  MsgBox::Instance().lastPopupTime = 0;
  plat::Log::SetEchoToStderr(true);
}

// The log check covers every entry so far, not just those of this call. It uses EXPECT, so the
// view is returned even when a field was missing.
HomeView* HomeTest::OpenHome() {
  HomeView* home = m_Mgr->CreateUIViewInstance<HomeView>();
  Frames(2);
  // Every field the templates name is there.
  for (const plat::LogEntry& e : m_Driver.Log().Entries())
    EXPECT_EQ(e.m_Text.find("the template has nothing fit"), std::string::npos) << e.m_Text;
  return home;
}

// Updates the UI system first, so the rectangle reflects the current layout. The centre in canvas
// coordinates serves unconverted as the touch position.
plat::Vec2 HomeTest::ScreenPoint(const plat::GameObject& object) {
  m_Engine.Service<plat::UISystem>().Update();
  plat::GameObject& o = const_cast<plat::GameObject&>(object);
  const plat::Vec2 canvasPoint = plat::CanvasRectOf(plat::RectTransform::Of(o)).Center();
  return canvasPoint;
}

// Press and release each get their own step. Both use the point computed before the press, even if
// the object moves meanwhile.
void HomeTest::Tap(const plat::GameObject& object) {
  const plat::Vec2 at = ScreenPoint(object);
  m_Driver.TouchDown(0, at);
  m_Driver.Step();
  m_Driver.TouchUp(0, at);
  m_Driver.Step();
}

// Copies the shared pointers before emptying the queue, so the requests stay alive for Answer and
// the next call returns only newer ones.
std::vector<std::shared_ptr<VastelRequest>> HomeTest::Take() {
  std::vector<std::shared_ptr<VastelRequest>> taken = Logic().VastelRequests();
  Logic().VastelRequests().clear();
  return taken;
}

// Drains the queue just as Take does, but keeps only the command numbers, in order and with
// repeats. Use Take when a request must be answered.
std::vector<int> HomeTest::TakeCmds() {
  std::vector<int> cmds;
  for (const auto& r : Take()) cmds.push_back(r->CmdId);
  return cmds;
}

// The reply carries the request's own SerialId under "o"; "r" is fixed at 0.
void HomeTest::Answer(VastelRequest& request, const nlohmann::json& data) {
  request.Respond(nlohmann::json{{"o", request.SerialId}, {"r", 0}, {"d", data}});
}

// An empty result can mean no box, no title field or an empty title.
std::string HomeTest::BoxTitle() const {
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  return box && box->Text_Title ? box->Text_Title->GetText() : std::string();
}

std::string HomeTest::BoxText() const {
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  return box && box->Text_Content ? box->Text_Content->GetText() : std::string();
}

// Calls the handler directly instead of sending a touch, then runs one frame. Without a box the
// ASSERT ends only this helper, and the calling test continues.
void HomeTest::TapBox(bool yes) {
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  ASSERT_NE(box, nullptr);
  if (yes) box->OnClickOk();
  else box->OnClickCancel();
  Frames(1);
}

// Pairs levels with unit ids by position: {2, 0} gives unit 1001 level 2 and unit 1004 level 0.
// Levels past the sixth are ignored, and an empty list gives a season without units.
void HomeTest::SetSeason(const std::vector<int>& mastery, int cost, std::int64_t secondsLeft) {
  CommonManager& common = CommonManager::Instance();
  VastelProtocol::R_GetMasteryInfo answer(nullptr);
  std::vector<std::int32_t> units;
  std::map<std::int32_t, std::int32_t> levels;
  const std::vector<int> ids = {1001, 1004, 1007, 1010, 1013, 1016};
  for (std::size_t i = 0; i < mastery.size() && i < ids.size(); ++i) {
    units.push_back(ids[i]);
    levels[ids[i]] = mastery[i];
  }
  answer.sunits = units;
  answer.slist = levels;
  answer.scost = cost;
  answer.sleft_time = std::to_string(secondsLeft);
  common.m_ChampionMasteryLevel.clear();
  common.SetMasteryInfo(answer);
}

}  // namespace hometest
