// The battle session in the client program: from the home view, the offline routine puts the
// player into the offline room; the room's network object starts the match with the own seat and
// three bots behind the loading view, and the bridge runs it.
#include <gtest/gtest.h>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/services/login/AccountManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

using namespace clienttest;

TEST(QelClientSession, AnOfflineMatchStartsFromHomeThroughTheRoomSessionAndItsNetworkObject) {
  ClientWorld world;
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr && world.View<SplashView>() == nullptr; }));
  world.Tap(world.View<LoginNoticeView>()->m_btnClose->GetGameObject());
  world.Frames(2);
  SigninView* signin = world.View<SigninView>();
  signin->InputTxt->SetTextWithoutNotify("Ada");
  world.Tap(signin->BtnSignUp->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return world.View<HomeView>() && world.View<HomeView>()->TxtNickName->GetText() == "Ada"; }));
  const std::string uid = std::to_string(AccountManager::Instance()->AccountInfo.UId());

  ASSERT_NE(RoomnetLogic::Session(), nullptr);
  RoomnetLogic::JoinOffline(4);
  ASSERT_TRUE(world.RunUntil([] { return NetworkRPC::Instance() && NetworkRPC::Instance()->StartReceived(); }, 10));
  NetworkRPC& rpc = *NetworkRPC::Instance();
  ASSERT_EQ(rpc.m_RoomPlayers.size(), 4u);
  EXPECT_EQ(rpc.m_RoomPlayers[0], uid);
  EXPECT_EQ(rpc.GetLinkorPlayerInfo(uid).nickName, "Ada");
  // The bots are named from the game data's name list.
  const std::string bot = rpc.GetLinkorPlayerInfo(rpc.m_RoomPlayers[1]).nickName;
  EXPECT_FALSE(bot.empty());
  EXPECT_NE(bot, "Bot") << "the fallback name: the list did not load";
  EXPECT_NE(world.View<BattleloadingView>(), nullptr);
  EXPECT_EQ(world.View<HomeView>(), nullptr) << "the start message closes the home view";

  // Five seconds later the match runs, offline rules.
  ASSERT_TRUE(world.RunUntil([] {
    QelContext* context = QelVornLibInterface::Instance().ContextObj();
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(context);
    return level && level->m_DynamicStruct.m_Round >= 1;
  }, 30, 0.1f));
  EXPECT_EQ(QelAILibInterface::GetGameMode(*QelVornLibInterface::Instance().ContextObj()), eGameMode::Pve);
  EXPECT_EQ(rpc.m_StartGameTime, 0);
  EXPECT_NE(BattleFlow::Instance(), nullptr);
  EXPECT_FALSE(RoomnetLogic::isRejoin);
}
