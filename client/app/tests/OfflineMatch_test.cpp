// The offline match from the home view's practice button: behind the loading view the battle scene
// comes up with the camera at the own board; the player buys and places units through touches
// in every preparation while the match runs (faster than real time) to his victory or defeat
// splash, whose button brings him back to the home view, without an error line on the way.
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
#include "client/battle_screens/BattleEndViews.h"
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

  const Account before = *world.Server().Store().AccountByUid(CommonManager::Instance().Uid());
  const std::int64_t trophyBefore = before.m_Trophy, candyBefore = before.m_Candy;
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

  // The player plays: in each of the first five preparations he buys what he can afford and places
  // it (the battle camera sees the touches then), and lets that board fight on; between them the
  // match runs two seconds a frame (40 ticks) with nobody looking (drawing the scene, not the
  // simulation, would take most of the time).
  plat::Camera* cam = QelCamera::Instance()->Cam();
  const std::uint32_t mask = cam->CullingMask();
  cam->SetCullingMask(0);
  const std::string ownUid = rpc.m_RoomPlayers[0];
  int lastRound = 0, shoppedRound = 0, bought = 0, maxOwnVotes = 0;
  bool sawPrepareBanner = false, sawFightBanner = false;
  const auto splash = [&] { return world.View<BattleVictoryView>() || world.View<BattleDefeatView>(); };
  for (int guard = 0; guard < 200 && !splash(); ++guard) {
    world.RunUntil(
        [&] {
          if (const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()))
            lastRound = std::max<int>(lastRound, level->m_DynamicStruct.m_Round);
          if (const BattleView* view = world.View<BattleView>(); view && view->AniBattleReady && view->AniBattleReady->GetGameObject().ActiveSelf()) {
            const bool fight = view->TextReadyEnemy && view->TextReadyEnemy->Enabled();
            (fight ? sawFightBanner : sawPrepareBanner) = true;
          }
          // The own votes come back from the offline room, one per round.
          if (const NetworkRPC* live = NetworkRPC::Instance()) {
            int own = 0;
            for (const auto& [round, votes] : live->m_HashHistory)
              own += static_cast<int>(std::count_if(votes.begin(), votes.end(), [&](const NetworkRPC::HashInfo& v) { return v.player == ownUid; }));
            maxOwnVotes = std::max(maxOwnVotes, own);
            EXPECT_EQ(live->RoundReported(), 0) << "no round reports offline";
          }
          return splash() || (InShop() && lastRound != shoppedRound);
        },
        3000, 2.0f);
    if (!splash() && InShop() && lastRound != shoppedRound) {
      shoppedRound = lastRound;
      if (lastRound > 5) continue;
      bought += BuyAndPlace(world, mask);
      cam->SetCullingMask(0);
    }
  }
  cam->SetCullingMask(mask);
  ASSERT_TRUE(splash()) << "the match reached no end screen by round " << lastRound;
  EXPECT_GT(lastRound, 5);
  EXPECT_GT(bought, 3) << "the player bought through the shop strip";
  EXPECT_TRUE(sawPrepareBanner);
  EXPECT_TRUE(sawFightBanner);
  EXPECT_GE(maxOwnVotes, lastRound - 2) << "the per-round hash went out as a vote every round";
  EXPECT_EQ(world.CountPosts(15011), 0);
  EXPECT_EQ(world.CountPosts(15013), 0);
  EXPECT_EQ(BattleResultManager::Instance().m_BattlePlayData.size(), 0u) << "offline: no result rows";
  if (BattleDefeatView* defeat = world.View<BattleDefeatView>()) {
    ASSERT_TRUE(defeat->m_rank);
    EXPECT_NE(defeat->m_rank->GetText().find_first_of("2345678"), std::string::npos) << defeat->m_rank->GetText();
  }
  // Offline, the splash waits for its button, long after its time.
  world.RunUntil([] { return false; }, 10, 0.5f);
  ASSERT_TRUE(splash());
  EXPECT_EQ(world.View<BattleResultView>(), nullptr);
  const std::size_t postsBefore = world.Posts().size();
  plat::Button* close = world.View<BattleVictoryView>() ? world.View<BattleVictoryView>()->m_close.Get()
                                                        : world.View<BattleDefeatView>()->m_close.Get();
  ASSERT_NE(close, nullptr);
  world.Tap(close->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return world.View<HomeView>() != nullptr; }, 5));
  EXPECT_FALSE(splash());
  EXPECT_EQ(BattleFlow::Instance(), nullptr);
  EXPECT_EQ(NetworkRPC::Instance(), nullptr);
  EXPECT_EQ(BattleResultManager::Instance().m_BattleType, BattleType::None);
  EXPECT_EQ(QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()), nullptr);
  // The user data comes again from the game server; an offline match gives nothing, and the home
  // view shows what the server keeps.
  ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(12002, postsBefore) > 0; }, 5));
  world.Frames(5);
  const Account account = *world.Server().Store().AccountByUid(CommonManager::Instance().Uid());
  EXPECT_EQ(account.m_Trophy, trophyBefore);
  EXPECT_EQ(account.m_Candy, candyBefore);
  EXPECT_EQ(world.View<HomeView>()->TxtTrophy->GetText(), Utils::GetFormatStringFromInt(static_cast<int>(account.m_Trophy)));
  EXPECT_EQ(world.View<HomeView>()->TxtCandy->GetText(), Utils::GetFormatStringFromInt(static_cast<int>(account.m_Candy)));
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
