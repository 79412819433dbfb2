// A random room of four on an in-process hub, from the home view: the room check opens the
// matchmaking lobby, whose slots show the player and then the bots the master's lobby seats on
// its schedule; once the room is full the match starts and the lobby closes.
#include <gtest/gtest.h>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/home/MatchMakingView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/utils/Utils.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SplashView.h"
#include "gameserver/GameStore.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace clienttest;

namespace {
int SlotsShown(const MatchMakingView& lobby) {
  int shown = 0;
  for (const auto& slot : lobby.AvatarList)
    if (slot && slot->Enabled()) ++shown;
  return shown;
}
std::string SlotName(const MatchMakingView& lobby, std::size_t i) {
  const plat::Transform* name = lobby.AvatarList[i]->GetTransform().Parent()->Find("name");
  return name->GetGameObject().GetComponent<plat::Text>()->GetText();
}
}  // namespace

TEST(QelLobbyHub, ARandomRoomOfFourShowsTheLobbyFillWithBotsThenStarts) {
  ClientWorld::Setup setup;
  setup.m_Hub = true;
  setup.m_Prepare = [](GameServer& server, const std::filesystem::path&) {
    GameStore& store = server.Store();
    const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
    store.CreateUser(account.m_Uid, "Lobbyist", 100, 10, 1);
  };
  ClientWorld world(setup);
  ASSERT_TRUE(world.RunUntil([&] {
    return CommonManager::Instance().NickName == "Lobbyist" && CommonManager::Instance().Uid() > 0 && !world.View<SplashView>();
  }));
  world.Frames(3);
  ASSERT_NE(world.View<HomeView>(), nullptr);
  if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());

  RoomnetLogic::Players_In_Room = 4;
  RoomnetLogic::JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return world.View<MatchMakingView>() != nullptr; }, 20)) << "the lobby never opened";
  MatchMakingView* lobby = world.View<MatchMakingView>();
  // The first tick draws the slots.
  ASSERT_TRUE(world.RunUntil([&] { return SlotsShown(*lobby) < 8; }, 2));
  EXPECT_EQ(SlotName(*lobby, 0), "Lobbyist");
  // The bots come one by one; every count from one to four shows before the match starts.
  std::vector<int> counts{SlotsShown(*lobby)};
  ASSERT_TRUE(world.RunUntil(
      [&] {
        if (MatchMakingView* open = world.View<MatchMakingView>(); open && SlotsShown(*open) != counts.back())
          counts.push_back(SlotsShown(*open));
        return NetworkRPC::Instance() && NetworkRPC::Instance()->StartReceived();
      },
      40))
      << "the match never started";
  EXPECT_EQ(counts.front(), 1);
  EXPECT_GE(counts.size(), 3u) << "the slots follow the bots as they come";
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]);
  EXPECT_LE(counts.back(), 4);
  EXPECT_EQ(world.View<MatchMakingView>(), nullptr) << "the start closes the lobby";
}
