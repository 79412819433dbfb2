// One client against a qelserver process, from the real home screen: a gauntlet fight between
// the season's four champions is paid for once (in the client and on the server), counts down,
// plays out and ends with the server's champion, and the player gets the page back; a random
// room asked for without a room service says so and starts the practice match instead, and one
// of two seats on a room service is named by the game server and started with a bot; the
// practice start plays a match and leaving it comes back to the battle page; the settings'
// change to Japanese is told to the server and the client starts again in Japanese.
#include <gtest/gtest.h>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/GauntletView.h"
#include "client/home/HomeSettingView.h"
#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/BattleFlow.h"
#include "client/session/GachaFlow.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "client/ui/screens/TutorialView.h"
#include "gameserver/Sqlite.h"
#include "platform/room/nats/testkit/NatsTestServer.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

using namespace clienttest;

namespace {

std::int64_t ServerNumber(const std::string& db, const std::string& sql, std::int32_t uid) {
  SqliteDb store(db);
  SqliteStatement st(store, sql);
  st.Bind(1, uid);
  return st.Step() ? st.Int(0) : -1;
}

void SetServerSetting(const std::string& db, const std::string& key, const std::string& value) {
  SqliteDb store(db);
  SqliteStatement(store, "UPDATE settings SET value = ? WHERE key = ?").Bind(1, value).Bind(2, key).Run();
}


}  // namespace

TEST(QelClientHome, AGauntletFightIsPaidOnceCountsDownAndEndsWithItsChampion) {
  TempDir dir;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db);
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  SetServerSetting(db, "season_units", "1001,1004,1007,1010");
  ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  HomeView* home = SignedUpHome(world);
  ASSERT_NE(home, nullptr);
  CommonManager& common = CommonManager::Instance();
  const std::int32_t me = common.Uid();
  const std::int32_t candy = common.Candy();
  ASSERT_GE(candy, 50);

  world.Tap(home->BtnShop->GetGameObject());
  world.Frames(20);
  ASSERT_EQ(home->GetCurrentView(), 1);
  GachaFlow* flow = GachaFlow::Instance();
  GauntletView* page = GauntletView::Instance();
  ASSERT_TRUE(flow && page);
  ASSERT_TRUE(world.RunUntil([&] { return flow->m_HomeDisplayer && flow->m_HomeDisplayer->Slots().size() == 4; }));
  EXPECT_EQ(page->m_Candy->GetText(), std::to_string(candy));

  // The entry: its box, then one paid request; the tabs wait while the fight is on.
  world.Tap(page->m_BtnEnterGauntlet->GetGameObject());
  EXPECT_EQ(world.BoxText(), UIUtils::GetText(TextIdx::Gauntlet_Confirmation_money, 50));
  const std::size_t before = world.Posts().size();
  world.TapBoxYes();
  ASSERT_TRUE(world.RunUntil([&] { return flow->FightRunning(); }));
  EXPECT_EQ(world.CountPosts(18002, before), 1);
  EXPECT_EQ(common.Candy(), candy - 50);
  EXPECT_EQ(ServerNumber(db, "SELECT candy FROM accounts WHERE uid = ?", me), candy - 50);
  EXPECT_FALSE(home->BtnShop->Interactable());
  const std::int16_t winner = flow->m_WinnerId;
  // The count-down shows, then the champions stand on the ground and fight.
  EXPECT_TRUE(page->AnimCountDown->GetGameObject().ActiveSelf());
  ASSERT_TRUE(world.RunUntil([&] { return !page->AnimCountDown->GetGameObject().ActiveSelf(); }, 12, 0.1f));
  EXPECT_GE(world.Now(), 8.0f);
  world.Tap(page->m_BtnTimeSpeed->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return !flow->FightRunning(); }, 240, 0.1f));
  EXPECT_EQ(world.m_Engine.Time().TimeScale(), 1);
  EXPECT_EQ(world.CountPosts(18002, before), 1) << "paid once";
  EXPECT_EQ(ServerNumber(db, "SELECT candy FROM accounts WHERE uid = ?", me), candy - 50);
  const auto& champions = common.m_GachaSeasonUnitId;
  EXPECT_NE(std::find(champions.begin(), champions.end(), winner), champions.end());
  // The season is asked for again and the page gives the player its buttons back.
  ASSERT_TRUE(world.RunUntil([&] { return home->BtnShop->Interactable(); }));
  EXPECT_TRUE(page->m_BtnEnterGauntlet->GetGameObject().ActiveSelf());
  EXPECT_EQ(world.BoxText(), "");
}

TEST(QelClientHome, ARandomRoomWithoutARoomServiceFallsBackToPracticeAndSaysSo) {
  TempDir dir;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db);
  ASSERT_GT(server.Port(), 0);
  ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  HomeView* home = SignedUpHome(world);
  ASSERT_NE(home, nullptr);
  CommonManager::Instance().m_IsTutorialFinish = true;  // how to play was shown
  home->onClickStart();
  world.Frames(3);
  EXPECT_EQ(world.BoxText(), TextManager::Instance().GetText("MsgBox_NoRoomService"));
  EXPECT_NE(world.View<BattleloadingView>(), nullptr);
  EXPECT_TRUE(world.RunUntil([] { return BattleFlow::Instance() != nullptr; }, 20)) << "the practice match starts";
}

TEST(QelClientHome, ARandomRoomOfTwoJoinsTheRoomService) {
  TempDir dir;
  plat::NatsTestServer nats;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db, {"--room-deployment", nats.Folder().string()});
  ASSERT_GT(server.Port(), 0);
  ClientWorld::Setup setup = ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann");
  setup.m_RoomService = nats.Url();
  ClientWorld world(setup);
  HomeView* home = SignedUpHome(world);
  ASSERT_NE(home, nullptr);
  CommonManager::Instance().m_IsTutorialFinish = true;  // how to play was shown
  const std::size_t before = world.Posts().size();
  home->onClickStart();
  // No room is open yet: the game server names one, the player waits in it, and the room's
  // master fills the other seat with a bot and starts the match.
  ASSERT_TRUE(world.RunUntil([] { return NetworkRPC::Instance() && NetworkRPC::Instance()->StartReceived(); }, 60, 0.1f));
  EXPECT_EQ(world.BoxText(), "") << "no fallback with a room service";
  EXPECT_GE(world.CountPosts(15006, before), 1);
  const plat::RoomService& room = RoomnetLogic::Session()->Room();
  EXPECT_EQ(room.CurrentRoomName().substr(0, 1), "p");
  EXPECT_EQ(room.CurrentRoomMaxPlayers(), 2);
  EXPECT_EQ(NetworkRPC::Instance()->m_RoomPlayers.size(), 2u);
}

TEST(QelClientHome, ThePracticeStartPlaysAMatchAndComesBackToTheBattleTab) {
  TempDir dir;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db);
  ASSERT_GT(server.Port(), 0);
  ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  HomeView* home = SignedUpHome(world);
  ASSERT_NE(home, nullptr);
  // The first start shows how to play; its Play starts the practice match.
  world.Tap(home->BtnOffline->GetGameObject());
  TutorialView* tutorial = world.View<TutorialView>();
  ASSERT_NE(tutorial, nullptr);
  tutorial->OnPlay();
  ASSERT_TRUE(world.RunUntil([] {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    return BattleFlow::Instance() && level && level->m_DynamicStruct.m_Round >= 3;
  }, 240, 0.1f));
  EXPECT_EQ(world.View<HomeView>(), nullptr) << "the match took the screen";
  EXPECT_EQ(GachaFlow::Instance(), nullptr);
  // Leaving it comes back to the home screen's battle page.
  BattleFlow::Instance()->QuitGame(true);
  ASSERT_TRUE(world.RunUntil([&] { return world.View<HomeView>() != nullptr; }));
  world.Frames(3);
  EXPECT_EQ(world.View<HomeView>()->GetCurrentView(), 3);
  EXPECT_TRUE(world.View<HomeView>()->BtnOffline->Interactable());
  EXPECT_NE(GachaFlow::Instance(), nullptr);
}

TEST(QelClientHome, TheLanguageChangeToJapaneseRestartsIntoJapanese) {
  TempDir dir;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db);
  ASSERT_GT(server.Port(), 0);
  ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  HomeView* home = SignedUpHome(world);
  ASSERT_NE(home, nullptr);
  const std::string english = home->BtnStartWithEight->GetGameObject().GetTransform().Find("Text")->GetGameObject().GetComponent<plat::Text>()->GetText();
  EXPECT_EQ(english, "Play");
  const std::int32_t me = CommonManager::Instance().Uid();

  world.Tap(home->BtnSettings->GetGameObject());
  HomeSettingView* settings = world.View<HomeSettingView>();
  ASSERT_NE(settings, nullptr);
  world.Tap(settings->m_btnLanguage->GetGameObject());
  world.Tap(settings->m_aryLanguageTogs[TextManager::JP]->GetGameObject());
  EXPECT_EQ(world.BoxText(), UIUtils::GetText("Language_Warning", "日本語"));
  const std::size_t before = world.Posts().size();
  world.TapBoxYes();
  // The server's answer restarts the client, which comes back in Japanese.
  ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(12008, before) == 1; }));
  const plat::Ref<HomeView> old(home);
  ASSERT_TRUE(world.RunUntil([&] { return !old && world.View<HomeView>() && TextManager::Instance().currentLanguage() == TextManager::JP; }, 60));
  world.Frames(5);
  home = world.View<HomeView>();
  TextManager japanese;
  ASSERT_TRUE(japanese.LoadLanguage(TextManager::JP));
  EXPECT_EQ(home->BtnStartWithEight->GetGameObject().GetTransform().Find("Text")->GetGameObject().GetComponent<plat::Text>()->GetText(),
            japanese.GetText("MainUI_Play"));
  EXPECT_NE(japanese.GetText("MainUI_Play"), english);
  EXPECT_EQ(ServerNumber(db, "SELECT language FROM accounts WHERE uid = ?", me), TextManager::JP);
}
