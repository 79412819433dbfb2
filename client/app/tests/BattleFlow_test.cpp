// The battle flow in the client put together: a start with time already elapsed (one update,
// 0.2 s of Init, then stepping), a rejoin at round 7 caught up behind the loading view, leaving
// the match with and without the home view (the push question asked once), one item choice per
// round, the deploy input, and leaving rooms (15004 only for a room whose name reads as a
// number).
#include <gtest/gtest.h>

#include <cmath>

#include "client/app/tests/ClientTestKit.h"
#include "client/effects/QelCamera.h"
#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/utils/Utils.h"
#include "gameserver/GameStore.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/session/BattleScene.h"
#include "client/session/NetworkRPC.h"
#include "client/services/boot/ClientScreens.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/battle_screens/BattleView.h"
#include "client/ui/widgets/FloatingView.h"
#include "platform/render/Camera.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/OfflineRoomService.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelInputReplayText.h"

using namespace clienttest;

namespace {

QelContext& Context() { return *QelVornLibInterface::Instance().ContextObj(); }
float FrameTime() { return QelAILibInterface::CurrentFrameTime(Context()).floatValue(); }
int Round() {
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  return level ? level->m_DynamicStruct.m_Round : 0;
}
QelPlatform_SingleGamePlay& Mode() { return *dynamic_cast<QelPlatform_SingleGamePlay*>(QelVornLibInterface::Instance().Platform()); }

// The inputs of one kind the simulation has scheduled.
int Received(eQelInput kind) {
  int n = 0;
  for (const QelReplayText::Frame& f : QelParseReplayText(QelAILibInterface::GetReplayStr(Context())).m_Frames)
    for (const QelReplayRecord& r : f.m_Inputs) n += r.m_Input && r.m_Input->GetQelInputType() == kind ? 1 : 0;
  return n;
}

// A named account for the client's device, made before the boot.
ClientWorld::Setup Named() {
  ClientWorld::Setup setup;
  setup.m_Prepare = [](GameServer& server, const std::filesystem::path&) {
    GameStore& store = server.Store();
    const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
    store.CreateUser(account.m_Uid, "Ready", 100, 10, 1);
  };
  return setup;
}

class BattleFlowWorld : public ::testing::Test {
 protected:
  // Logged in on the home view.
  BattleFlowWorld() {
    EXPECT_TRUE(m_World.RunUntil([] { return CommonManager::Instance().NickName == "Ready" && CommonManager::Instance().Uid() > 0; }));
    m_World.Frames(3);
  }
  ~BattleFlowWorld() override {
    NetworkRPC::SetInstance(nullptr);
    RoomnetLogic::isRejoin = false;
    if (m_Room) RestoreRoom();
  }
  // The battle scene up with a messenger of the own seat and three bots, as the network
  // object's start message leaves it; the flow waits.
  BattleFlow& Scene() {
    m_Rpc.m_RoomPlayers = {"1", "-11", "-12", "-13"};
    NetworkRPC::SetInstance(&m_Rpc);
    QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
    m_World.m_Engine.LoadScene(kBattleSceneName);
    m_World.Frames(2);
    EXPECT_NE(BattleFlow::Instance(), nullptr);
    EXPECT_EQ(BattleFlow::Instance()->GetFsmState(), eBattleState::Wait);
    return *BattleFlow::Instance();
  }
  // The room service the battle uses from now on, instead of the client's.
  void UseRoom(plat::RoomService& room) {
    QelVornHost host = QelVornLibInterface::Instance().Host();
    if (!m_Room) m_ClientRoom = host.m_RoomService;
    m_Room = &room;
    host.m_RoomService = &room;
    QelVornLibInterface::Instance().SetHost(host);
  }
  // The battle in an offline room of its own (Pve, the local player brain 1).
  bool InOfflineRoom() {
    UseRoom(m_Offline);
    m_Offline.SetAuthUserId("1");
    if (!m_Offline.SetOfflineMode(true) || !m_Offline.CreateRoom("offline", {})) return false;
    m_Offline.Pump();
    return m_Offline.InRoom();
  }
  void RestoreRoom() {
    QelVornHost host = QelVornLibInterface::Instance().Host();
    host.m_RoomService = m_ClientRoom;
    QelVornLibInterface::Instance().SetHost(host);
    m_Room = nullptr;
  }

  ClientWorld m_World{Named()};
  NetworkRPC m_Rpc;
  plat::RoomService* m_Room = nullptr;
  plat::RoomService* m_ClientRoom = nullptr;
  plat::OfflineRoomService m_Offline;
};

TEST_F(BattleFlowWorld, AStartWithTimeElapsedUpdatesOnceWaitsInInitThenSteps) {
  ASSERT_TRUE(InOfflineRoom());
  BattleFlow& flow = Scene();
  MsgBox::OpenLoading();

  flow.StartGame(0.3f);
  // One update: the simulation is at the 0.3 s already gone.
  const float started = FrameTime();
  EXPECT_GE(started, 0.3f);
  EXPECT_LT(started, 0.36f);
  EXPECT_EQ(flow.GetFsmState(), eBattleState::Init);
  EXPECT_EQ(flow.m_RoomName, "offline");
  EXPECT_EQ(QelAILibInterface::GetGameMode(Context()), eGameMode::Pve);
  EXPECT_EQ(m_World.View<BattleloadingView>(), nullptr);
  EXPECT_NE(m_World.View<BattleView>(), nullptr);
  EXPECT_NE(m_World.View<FloatingView>(), nullptr);
  EXPECT_EQ(AudioManager::Instance()->BgmVolumeScaler(), 0.7f);

  // 0.2 s of Init: the simulation stands still.
  m_World.Frames(3, 0.0625f);
  EXPECT_EQ(flow.GetFsmState(), eBattleState::Init);
  EXPECT_EQ(FrameTime(), started);
  // Then it steps every frame, with the 0.3 s included.
  m_World.Frames(1, 0.0625f);
  EXPECT_EQ(flow.GetFsmState(), eBattleState::BattleReady);
  EXPECT_GE(FrameTime(), 0.55f - 1e-4f);
  EXPECT_LT(FrameTime(), 0.61f);
  m_World.Frames(16, 0.0625f);
  EXPECT_NEAR(FrameTime(), 0.3f + 1.25f, 0.051f);
}

TEST_F(BattleFlowWorld, ARejoinAtRound7KeepsTheLoadingViewUntilCaughtUpAndLessThanASecondBehind) {
  BattleFlow& flow = Scene();
  RoomnetLogic::isRejoin = true;
  m_Rpc.m_RoundReported = 7;
  MsgBox::OpenLoading();
  plat::Camera* cam = QelCamera::Instance()->Cam();
  const std::uint32_t mask = cam->CullingMask();
  ASSERT_NE(mask, 0u);

  flow.StartGame(400);
  EXPECT_NE(m_World.View<BattleloadingView>(), nullptr);
  EXPECT_EQ(cam->CullingMask(), 0u);
  // Init lasts 2 s on a rejoin.
  m_World.Frames(57, 1.0f / 30);
  EXPECT_EQ(flow.GetFsmState(), eBattleState::Init);
  m_World.Frames(5, 1.0f / 30);
  ASSERT_EQ(flow.GetFsmState(), eBattleState::BattleReady);

  // Catching up at 64 ticks a frame: nothing of the units shows below round 7, and the view
  // stays while the simulation is behind.
  bool sawCatchUp = false;
  while (m_World.View<BattleloadingView>() != nullptr && m_World.Now() < 200) {
    if (Mode().Rejoining()) {
      sawCatchUp = true;
      EXPECT_EQ(QelStage::Instance()->GetGameObject().GetComponentsInChildren<QelAILibVornAgent_Unit>(true).size(), 0u);
    }
    m_World.Frames(1, 1.0f / 30);
  }
  ASSERT_EQ(m_World.View<BattleloadingView>(), nullptr) << "the loading view never closed";
  EXPECT_TRUE(sawCatchUp);
  EXPECT_GE(Round(), 7);
  EXPECT_LT(std::fabs(Mode().ElapsedTime() - FrameTime()), 1.0f);
  // The camera comes back a second after the view closes.
  EXPECT_EQ(cam->CullingMask(), 0u);
  m_World.Frames(33, 1.0f / 30);
  EXPECT_EQ(cam->CullingMask(), mask);
}

TEST_F(BattleFlowWorld, LeavingDuringARejoinsCatchUpBringsTheCameraBackForTheHomeView) {
  BattleFlow& flow = Scene();
  m_Rpc.m_RoundReported = 7;
  MsgBox::OpenLoading();
  plat::Camera* cam = QelCamera::Instance()->Cam();
  const std::uint32_t mask = cam->CullingMask();
  flow.StartGame(400);
  m_World.Frames(10);
  ASSERT_EQ(cam->CullingMask(), 0u);
  flow.QuitGame(true);
  m_World.Frames(35, 1.0f / 30);
  EXPECT_NE(m_World.View<HomeView>(), nullptr);
  EXPECT_EQ(m_World.View<BattleloadingView>(), nullptr);
  EXPECT_EQ(cam->CullingMask(), mask);
}

TEST_F(BattleFlowWorld, LeavingWithoutTheHomeViewAsksThePushQuestionOnce) {
  BattleFlow& flow = Scene();
  flow.StartGame(0);
  m_World.Frames(10);
  const std::size_t before = m_World.Posts().size();
  BattleResultManager::Instance().m_BattleType = BattleType::Pve;
  const std::string asked = PlayerPrefsManager::PUSH_DIALOG();
  ASSERT_FALSE(PlayerPrefsManager::Instance().HasKey(asked));

  flow.QuitGame(false);
  m_World.Frames(2);
  EXPECT_EQ(BattleFlow::Instance(), nullptr);
  EXPECT_EQ(QelStage::Instance() ? QelStage::Instance()->GetGameObject().GetComponentsInChildren<QelAILibVornAgent>(true).size() : 0u, 0u);
  EXPECT_EQ(m_World.View<HomeView>(), nullptr);
  EXPECT_EQ(m_World.View<BattleView>(), nullptr);
  EXPECT_EQ(QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()), nullptr);  // a fresh play mode
  EXPECT_EQ(BattleResultManager::Instance().m_BattleType, BattleType::None);
  EXPECT_EQ(AudioManager::Instance()->BgmVolumeScaler(), 1.0f);
  EXPECT_EQ(CommonManager::Instance().ModleChangeTime, 0);
  EXPECT_EQ(m_World.BoxTitle(), TextManager::Instance().GetText(TextIdx::Allow_push));
  EXPECT_EQ(m_World.BoxText(), TextManager::Instance().GetText(TextIdx::Push_details));
  EXPECT_TRUE(PlayerPrefsManager::Instance().HasKey(asked));
  m_World.TapBoxYes();
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::DISABLE_PUSH()), 0);
  ASSERT_TRUE(m_World.RunUntil([&] { return m_World.CountPosts(12002, before) > 0; }, 5));

  // The next match's end opens the home view and asks nothing.
  BattleFlow& next = Scene();
  next.StartGame(0);
  m_World.Frames(10);
  next.QuitGame(true);
  m_World.Frames(2);
  EXPECT_NE(m_World.View<HomeView>(), nullptr);
  EXPECT_EQ(m_World.BoxText(), "");
}

TEST_F(BattleFlowWorld, OneItemChoiceARoundAndDeploysOfTheLocalPlayer) {
  ASSERT_TRUE(InOfflineRoom());
  BattleFlow& flow = Scene();
  // Without the network object nothing is sent (and nothing breaks).
  NetworkRPC::SetInstance(nullptr);
  flow.SelectItem(1, 5, {1001});
  flow.DeployUnit(0, 1, 1, true);
  NetworkRPC::SetInstance(&m_Rpc);
  flow.StartGame(0);
  m_World.Frames(12);
  ASSERT_NE(QelAILibVornAgent_Player::Me(), nullptr);
  EXPECT_EQ(QelAILibVornAgent_Player::Me()->BrainId(), 1);

  // A frame between the calls, so that each input would be filed on a frame of its own.
  flow.SelectItem(1, 5, {});  // no items: nothing, and round 5 stays open
  m_World.Frames(1, 0.1f);
  flow.SelectItem(1, 5, {1001, 2001});
  m_World.Frames(1, 0.1f);
  flow.SelectItem(1, 5, {1002});
  m_World.Frames(1, 0.1f);
  EXPECT_EQ(Received(eQelInput::QelInput_ChooseItem), 1);
  flow.SelectItem(1, 6, {1002});
  m_World.Frames(1, 0.1f);
  EXPECT_EQ(Received(eQelInput::QelInput_ChooseItem), 2);
  flow.DeployUnit(0, 2, 1, true);
  m_World.Frames(1, 0.1f);
  EXPECT_EQ(Received(eQelInput::QelInput_SpawnUnit), 1) << QelAILibInterface::GetReplayStr(Context());
}

TEST_F(BattleFlowWorld, LeavingARoomTellsTheServerOnlyForANumberedOnlineRoom) {
  BattleFlow& flow = Scene();
  // Offline: the room is left, the server hears nothing.
  {
    plat::OfflineRoomService offline;
    UseRoom(offline);
    offline.SetAuthUserId("1");
    ASSERT_TRUE(offline.SetOfflineMode(true));
    ASSERT_TRUE(offline.CreateRoom("offline", {}));
    offline.Pump();
    ASSERT_TRUE(offline.InRoom());
    flow.m_RoomName = "offline";
    const std::size_t before = m_World.Posts().size();
    flow.LeaveRoom();
    EXPECT_FALSE(offline.InRoom());
    m_World.Frames(20);
    EXPECT_EQ(m_World.CountPosts(15004, before), 0);
  }
  struct Case {
    const char* m_Room;
    int m_Posts;
  };
  for (const Case& c : {Case{"pabc", 0}, Case{"p", 0}, Case{"p12x", 0}, Case{"p123", 1}, Case{"f77", 1}}) {
    SCOPED_TRACE(c.m_Room);
    plat::RoomHubScheduler network;
    plat::HubRoomService online(network);
    UseRoom(online);
    online.SetGameVersion("0.0.17");
    online.SetAuthUserId("1");
    ASSERT_TRUE(online.Connect());
    ASSERT_TRUE(m_World.RunUntil([&] { online.Pump(); return online.IsConnectedAndReady(); }, 2));
    ASSERT_TRUE(online.CreateRoom(c.m_Room, {}));
    ASSERT_TRUE(m_World.RunUntil([&] { online.Pump(); return online.InRoom(); }, 2));
    flow.m_RoomName = c.m_Room;
    const std::size_t before = m_World.Posts().size();
    flow.LeaveRoom();
    online.Pump();
    EXPECT_FALSE(online.IsConnected());
    m_World.Frames(20);
    EXPECT_EQ(m_World.CountPosts(15004, before), c.m_Posts);
    EXPECT_EQ(flow.m_RoomName, "");
    RestoreRoom();
  }
}

}  // namespace

namespace {
TEST_F(BattleFlowWorld, ARestartBeforeTheOfflineMatchStartsLeavesNoMatchBehind) {
  RoomnetLogic::JoinOffline(4);
  // The start message loads the battle scene; the flow waits there for the start time.
  ASSERT_TRUE(m_World.RunUntil([] { return BattleFlow::Instance() && NetworkRPC::Instance(); }, 10));
  m_World.Frames(1);
  ASSERT_EQ(BattleFlow::Instance()->GetFsmState(), eBattleState::Wait);
  EXPECT_TRUE(ClientScreens::Query(ClientScreens::QuitRunningBattle));
  m_World.Frames(2);
  EXPECT_EQ(NetworkRPC::Instance(), nullptr);
  EXPECT_EQ(BattleFlow::Instance(), nullptr);
  // Nothing waits: the match never starts.
  m_World.Frames(200, 0.05f);
  EXPECT_EQ(BattleView::Instance(), nullptr);
  EXPECT_EQ(QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()), nullptr);
}
}  // namespace
