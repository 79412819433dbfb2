// A random PvP room on an in-process hub, from the home view: the room session asks the game
// server for a room, the master seats a bot and starts the match; the per-round hash goes out as
// a vote, the master reports every round to the room and its standings to the game server
// (15011) and the match's end (15013); the end screens lead through the result table home, where
// the trophies and candy the game server settled show, the same the own result row promised.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/app/tests/ClientTestKit.h"
#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleView.h"
#include "client/effects/QelCamera.h"
#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/utils/Utils.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SplashView.h"
#include "gameserver/GameStore.h"
#include "platform/render/Camera.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

using namespace clienttest;

TEST(QelHubMatch, ARandomRoomVotesReportsEveryRoundAndTheServerSettlesWhatTheResultRowShows) {
  ClientWorld::Setup setup;
  setup.m_Hub = true;
  setup.m_Prepare = [](GameServer& server, const std::filesystem::path&) {
    GameStore& store = server.Store();
    const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
    store.CreateUser(account.m_Uid, "Hubby", 100, 10, 1);
  };
  ClientWorld world(setup);
  ASSERT_TRUE(world.RunUntil([&] {
    return CommonManager::Instance().NickName == "Hubby" && CommonManager::Instance().Uid() > 0 && !world.View<SplashView>();
  }));
  world.Frames(3);
  ASSERT_NE(world.View<HomeView>(), nullptr);
  if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());
  const std::int64_t uid = CommonManager::Instance().Uid();
  const Account before = *world.Server().Store().AccountByUid(uid);

  // A room of two: the game server names it, the master's bot fills it, and the match starts.
  RoomnetLogic::Players_In_Room = 2;
  RoomnetLogic::JoinRandom();
  ASSERT_TRUE(world.RunUntil([] { return NetworkRPC::Instance() && NetworkRPC::Instance()->StartReceived(); }, 30));
  const plat::RoomService* room = QelVornLibInterface::Instance().Host().m_RoomService;
  ASSERT_TRUE(room && room->InRoom());
  const std::string roomName = room->CurrentRoomName();
  ASSERT_EQ(roomName.substr(0, 1), "p");
  const std::string ownUid = std::to_string(uid);
  ASSERT_TRUE(world.RunUntil([] { return BattleFlow::Instance() && BattleFlow::Instance()->GetFsmState() == eBattleState::BattleReady; }, 15));
  EXPECT_EQ(BattleResultManager::Instance().m_BattleType, BattleType::Pvp);

  // The match runs two seconds a frame, nobody looking, the player playing his first preparations.
  plat::Camera* cam = QelCamera::Instance()->Cam();
  const std::uint32_t mask = cam->CullingMask();
  int lastRound = 0, shoppedRound = 0, ownVotes = 0, reported = 0;
  const auto ended = [&] {
    return world.View<BattleVictoryView>() || world.View<BattleDefeatView>() || world.View<BattleResultView>();
  };
  for (int guard = 0; guard < 200 && !ended(); ++guard) {
    cam->SetCullingMask(0);
    world.RunUntil(
        [&] {
          if (const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()))
            lastRound = std::max<int>(lastRound, level->m_DynamicStruct.m_Round);
          if (const NetworkRPC* live = NetworkRPC::Instance()) {
            int own = 0;
            for (const auto& [r, votes] : live->m_HashHistory)
              own += static_cast<int>(std::count_if(votes.begin(), votes.end(), [&](const NetworkRPC::HashInfo& v) { return v.player == ownUid; }));
            ownVotes = std::max(ownVotes, own);
            reported = std::max<int>(reported, live->RoundReported());
          }
          return ended() || (InShop() && lastRound != shoppedRound);
        },
        3000, 2.0f);
    cam->SetCullingMask(mask);
    if (!ended() && InShop() && lastRound != shoppedRound) {
      shoppedRound = lastRound;
      if (lastRound <= 6) BuyAndPlace(world, mask);
    }
  }
  ASSERT_TRUE(ended()) << "no end screen by round " << lastRound;
  EXPECT_GT(lastRound, 3);
  // Every round's hash went out as a vote and came back through the hub; the master reported
  // every round to the room and to the game server, and the end once.
  EXPECT_GE(ownVotes, lastRound - 2);
  EXPECT_GE(reported, lastRound - 1);
  EXPECT_GE(world.CountPosts(15011), lastRound - 1);
  EXPECT_EQ(world.CountPosts(15013), 1);

  // The result rows of both players, the own one with what the league gives its rank.
  const auto& rows = BattleResultManager::Instance().m_BattlePlayData;
  ASSERT_EQ(rows.size(), 2u);
  const auto own = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.second.Uid == uid; });
  ASSERT_NE(own, rows.end());
  const BattlePlayData ownRow = own->second;

  // The winner's splash leads to the table. The loser's table comes by itself, under his defeat
  // splash, which online closes itself after its time.
  world.RunUntil([] { return false; }, 1);
  if (BattleVictoryView* victory = world.View<BattleVictoryView>()) {
    EXPECT_EQ(ownRow.RankNum, 1);
    world.Tap(victory->m_close->GetGameObject());
  } else {
    EXPECT_EQ(ownRow.RankNum, 2);
    ASSERT_NE(world.View<BattleDefeatView>(), nullptr);
    const float cd = world.View<BattleDefeatView>()->m_cd;
    ASSERT_TRUE(world.RunUntil([&] { return world.View<BattleDefeatView>() == nullptr; }, cd + 0.5f));
  }
  ASSERT_TRUE(world.RunUntil([&] { return world.View<BattleResultView>() != nullptr; }, 10));
  world.Frames(3);
  BattleResultView* table = world.View<BattleResultView>();
  EXPECT_EQ(world.View<BattleView>(), nullptr) << "the table closes the battle view";
  int shown = 0;
  for (const auto& row : table->ItemViewData)
    if (row && row->GetGameObject().ActiveSelf()) ++shown;
  EXPECT_EQ(shown, 2);
  world.Tap(table->BtnReturn->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return world.View<HomeView>() != nullptr && world.View<BattleResultView>() == nullptr; }, 10));
  EXPECT_EQ(BattleFlow::Instance(), nullptr);

  // The game server settled the match from the room's reports as the own row showed it, and the
  // home view shows the new purse.
  ASSERT_TRUE(world.RunUntil([&] {
    const Account now = *world.Server().Store().AccountByUid(uid);
    return now.m_Trophy != before.m_Trophy || now.m_Candy != before.m_Candy;
  }, 10));
  world.Frames(10);
  const Account after = *world.Server().Store().AccountByUid(uid);
  EXPECT_EQ(after.m_Trophy, std::max<std::int64_t>(0, before.m_Trophy + ownRow.ScoreReward));
  EXPECT_EQ(after.m_Candy, before.m_Candy + ownRow.CamdyReward);
  EXPECT_EQ(world.View<HomeView>()->TxtTrophy->GetText(), Utils::GetFormatStringFromInt(static_cast<int>(after.m_Trophy)));
  EXPECT_EQ(world.View<HomeView>()->TxtCandy->GetText(), Utils::GetFormatStringFromInt(static_cast<int>(after.m_Candy)));
  for (const plat::LogEntry& e : world.m_Driver.Log().Entries())
    if (e.m_Level >= plat::LogLevel::Error) ADD_FAILURE() << e.m_Text;
}
