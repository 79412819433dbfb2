// The offline match from the home view's practice button: behind the loading view the battle scene
// comes up with the camera at the own board, the match runs (faster than real time) to its end,
// and the player is back on the home view, without an error line on the way.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/app/tests/ClientTestKit.h"
#include "client/effects/QelCamera.h"
#include "platform/render/Camera.h"
#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/utils/Utils.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleGround.h"
#include "client/session/BattleResultManager.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SplashView.h"
#include "client/battle_screens/BattleView.h"
#include "gameserver/GameStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

using namespace clienttest;

namespace {
ClientWorld::Setup Named() {
  ClientWorld::Setup setup;
  setup.m_Prepare = [](GameServer& server, const std::filesystem::path&) {
    GameStore& store = server.Store();
    const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
    store.CreateUser(account.m_Uid, "Ready", 100, 10, 1);
  };
  return setup;
}
}  // namespace

TEST(QelOfflineMatch, ThePracticeButtonRunsAWholeMatchAndBringsThePlayerHome) {
  ClientWorld world(Named());
  // Logged in, and the splash gone.
  ASSERT_TRUE(world.RunUntil([&] {
    return CommonManager::Instance().NickName == "Ready" && CommonManager::Instance().Uid() > 0 && !world.View<SplashView>();
  }));
  world.Frames(3);
  ASSERT_NE(world.View<HomeView>(), nullptr);
  // The notice every start opens lies over the home view.
  if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());

  ASSERT_TRUE(world.StartOffline());
  ASSERT_NE(world.View<BattleloadingView>(), nullptr);
  // The offline room's network object sends the start message: the own seat and three bots.
  ASSERT_TRUE(world.RunUntil([] { return NetworkRPC::Instance() && NetworkRPC::Instance()->StartReceived(); }, 5));
  const NetworkRPC& rpc = *NetworkRPC::Instance();
  ASSERT_EQ(rpc.m_RoomPlayers.size(), 4u);
  EXPECT_EQ(rpc.m_RoomPlayers[0], std::to_string(CommonManager::Instance().Uid()));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_LE(std::stoll(rpc.m_RoomPlayers[i]), -2);
  EXPECT_EQ(rpc.GetLinkorPlayerInfo(rpc.m_RoomPlayers[0]).nickName, "Ready");

  // The battle scene comes up at once, the home view goes; the match starts 5 s after the
  // message, behind the loading view.
  ASSERT_TRUE(world.RunUntil([] { return BattleFlow::Instance() != nullptr; }, 1));
  const float startMessage = world.Now();
  EXPECT_EQ(world.m_Engine.ActiveSceneName(), "battle");
  EXPECT_EQ(world.View<HomeView>(), nullptr);
  world.RunUntil([] { return false; }, 4.5f);
  EXPECT_NE(world.View<BattleloadingView>(), nullptr);
  EXPECT_EQ(BattleFlow::Instance()->GetFsmState(), eBattleState::Wait);
  ASSERT_TRUE(world.RunUntil([] { return BattleFlow::Instance()->GetFsmState() == eBattleState::BattleReady; }, 1));
  EXPECT_NEAR(world.Now() - startMessage, 5.2f, 0.3f);
  EXPECT_EQ(world.View<BattleloadingView>(), nullptr);
  ASSERT_NE(world.View<BattleView>(), nullptr);
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(QelAILibInterface::GetGameMode(*context), eGameMode::Pve);
  EXPECT_EQ(BattleResultManager::Instance().m_BattleType, BattleType::Pve);
  // The players come with the start command's first frames; the camera stands at the own
  // board's anchor, and only the own ground shows.
  ASSERT_TRUE(world.RunUntil([] { return QelAILibVornAgent_Player::Me() != nullptr; }, 1));
  world.Frames(1);
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->BrainId(), 1);
  ASSERT_TRUE(me->m_CamAnchorPortrait);
  EXPECT_EQ(QelCamera::Instance()->GetTransform().Position(), me->m_CamAnchorPortrait->Position());
  EXPECT_EQ(me->GetTransform().Position(), (plat::Vec3{100, 0, 0}));
  const BattleGround* grounds = BattleGround::Instance();
  ASSERT_NE(grounds, nullptr);
  for (long long id = 1; id <= 4; ++id) EXPECT_EQ(grounds->Get(id)->ActiveSelf(), id == 1) << id;

  // Three seconds a frame (60 ticks, below the 64 a frame may run) until the end, then home
  // 3 s later. Nobody looks: the battle camera draws nothing meanwhile (drawing the scene, not
  // the simulation, would take most of the time).
  plat::Camera* cam = QelCamera::Instance()->Cam();
  const std::uint32_t mask = cam->CullingMask();
  cam->SetCullingMask(0);
  int lastRound = 0;
  ASSERT_TRUE(world.RunUntil(
      [&] {
        if (const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()))
          lastRound = std::max<int>(lastRound, level->m_DynamicStruct.m_Round);
        return world.View<HomeView>() != nullptr;
      },
      6000, 3.0f));
  // The home view is drawn by the same camera.
  cam->SetCullingMask(mask);
  EXPECT_GT(lastRound, 5);
  EXPECT_EQ(BattleFlow::Instance(), nullptr);
  EXPECT_EQ(NetworkRPC::Instance(), nullptr);
  EXPECT_EQ(BattleResultManager::Instance().m_BattleType, BattleType::None);
  EXPECT_EQ(QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()), nullptr);
  world.Frames(3);
  EXPECT_EQ(world.View<HomeView>()->TxtNickName->GetText(), "Ready");
  EXPECT_EQ(world.View<HomeView>()->GetCurrentView(), 3) << "back on the battle page";
  EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Error), 0);
  EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Exception), 0);
  for (const plat::LogEntry& e : world.m_Driver.Log().Entries())
    if (e.m_Level >= plat::LogLevel::Error) ADD_FAILURE() << e.m_Text;

  // The first match's end asks once whether notices may come; then the next match starts
  // again from the same button.
  EXPECT_FALSE(world.BoxText().empty());
  world.TapBoxNo();
  ASSERT_TRUE(world.StartOffline());
  ASSERT_TRUE(world.RunUntil([] { return BattleFlow::Instance() && BattleFlow::Instance()->GetFsmState() == eBattleState::BattleReady; }, 10));
}
