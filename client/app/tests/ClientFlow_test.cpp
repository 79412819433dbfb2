// The client from start to home against the local game server: a fresh install over HTTP to a
// qelserver process (splash, the notice with the user agreement, sign-up, home, the batches in
// order and heartbeats every 10 s), a second start that logs straight in, a forced update, a
// server under maintenance, and a dropped connection that restarts through "dummy".
#include <gtest/gtest.h>

#include "scene/bridge/QelExtensions.h"
#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/services/boot/Bootstrap.h"
#include "client/services/data/CommonManager.h"
#include "client/services/login/AccountManager.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/bridge/QelExtensions.h"

using namespace clienttest;
using Cmds = std::vector<std::vector<int>>;

namespace {
std::string HomeName(const ClientWorld& world) {
  const HomeView* home = world.View<HomeView>();
  return home && home->TxtNickName ? home->TxtNickName->GetText() : std::string();
}

std::string Text(int id) { return TextManager::Instance().GetText(id); }
}  // namespace

TEST(QelClientFlow, AFreshInstallSignsUpAndTheNextStartLogsStraightIn) {
  TempDir dir;
  ServerProcess server(QELSERVER_PATH, (dir.Path() / "server.db").string());
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  const std::filesystem::path user = dir.Path() / "user";
  {
    ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), user));
    world.Frames(3);
    ASSERT_NE(world.View<SplashView>(), nullptr);
    ASSERT_NE(world.View<HomeView>(), nullptr);
    EXPECT_EQ(world.View<SplashView>()->TxtVersion->GetText(), "V 0.0.17");
    // The boot object connected the scene layer's events to the client's handler.
    EXPECT_EQ(QelExtensions::HandleEvent(QelDelegateCenter::Event::None, {}, {}, 0, 0, 0), -1000);
    // The new account has no user yet: the sign-up view proposes the uid as the name.
    ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
    world.Frames(2);
    const std::int32_t uid = AccountManager::Instance()->AccountInfo.UId();
    ASSERT_GT(uid, 0);
    EXPECT_EQ(world.View<SigninView>()->InputTxt->GetText(), std::to_string(uid));
    // The splash covers everything for 3 s, then closes.
    ASSERT_TRUE(world.RunUntil([&] { return world.View<SplashView>() == nullptr; }, 4));
    EXPECT_GE(world.Now(), 3.0f);

    // The notice with the user agreement lies over the sign-up view; its OK closes it.
    LoginNoticeView* notice = world.View<LoginNoticeView>();
    ASSERT_NE(notice, nullptr);
    EXPECT_GT(notice->GetGameObject().GetComponent<plat::Canvas>()->SortingOrder(),
              world.View<SigninView>()->GetGameObject().GetComponent<plat::Canvas>()->SortingOrder());
    world.Tap(notice->m_btnClose->GetGameObject());
    world.Frames(1);
    EXPECT_EQ(world.View<LoginNoticeView>(), nullptr);

    SigninView* signin = world.View<SigninView>();
    signin->InputTxt->SetTextWithoutNotify("Tester");
    world.Tap(signin->BtnSignUp->GetGameObject());
    ASSERT_TRUE(world.RunUntil([&] { return HomeName(world) == "Tester"; }));
    EXPECT_EQ(world.View<SigninView>(), nullptr);
    const HomeView* home = world.View<HomeView>();
    EXPECT_EQ(home->TxtCandy->GetText(), "100");
    EXPECT_EQ(home->TxtGem->GetText(), "100");  // the one currency shown is the candy
    EXPECT_EQ(home->TxtTrophy->GetText(), "0");

    // Half a minute more on the home screen.
    world.RunUntil([] { return false; }, 31);
    EXPECT_EQ(Batches(world.Posts(), true), (Cmds{{9999}}));
    // After the friend list the applications (the home view is open); then every heartbeat
    // that finds the player in no room polls for an invitation, and the home view asks for the
    // mail notice once (it does every minute, from 5 s on).
    const Cmds logic = Batches(world.Posts(), false);
    const Cmds start{{11001}, {12002, 18001}, {12001}, {12002}, {12003, 12006, 10004, 14004}, {14006}};
    ASSERT_GT(logic.size(), start.size());
    EXPECT_EQ(Cmds(logic.begin(), logic.begin() + static_cast<long>(start.size())), start);
    int notices = 0;
    for (std::size_t i = start.size(); i < logic.size(); ++i) {
      if (logic[i] == std::vector<int>{17007}) ++notices;
      else EXPECT_EQ(logic[i], std::vector<int>{10002}) << i;
    }
    EXPECT_EQ(notices, 1);
    const std::vector<float> beats = HeartbeatTimes(world.Posts());
    ASSERT_GE(beats.size(), 3u) << testing::PrintToString(beats) << " at " << world.Now();
    for (std::size_t i = 1; i < beats.size(); ++i) {
      EXPECT_GE(beats[i] - beats[i - 1], 10.0f) << i;
      EXPECT_LT(beats[i] - beats[i - 1], 10.5f) << i;
    }
    EXPECT_EQ(world.BoxText(), "");
  }

  // The next start of the program logs in by the same device id and goes straight home.
  ClientWorld again(ClientWorld::Setup::Remote(server.Url("/gateway.php"), user));
  const auto loggedIn = [&] {
    for (const auto& batch : Batches(again.Posts(), false))
      if (std::count(batch.begin(), batch.end(), 12003) > 0) return true;
    return false;
  };
  ASSERT_TRUE(again.RunUntil(loggedIn)) << testing::PrintToString(Batches(again.Posts(), false));
  again.Frames(30);
  EXPECT_EQ(HomeName(again), "Tester");
  EXPECT_EQ(again.View<SigninView>(), nullptr);
  const Cmds logic = Batches(again.Posts(), false);
  ASSERT_GE(logic.size(), 3u);
  EXPECT_EQ(logic[0], (std::vector<int>{11001}));
  EXPECT_EQ(logic[1], (std::vector<int>{12002, 18001}));
  for (const auto& batch : logic) EXPECT_EQ(std::count(batch.begin(), batch.end(), 12001), 0);
}

TEST(QelClientFlow, ANewerClientVersionKeepsTheForcedNoticeOverTheSplash) {
  ClientWorld world(ClientWorld::Setup::Version("0.1.0"));
  ASSERT_TRUE(world.RunUntil([&] {
    const LoginNoticeView* notice = world.View<LoginNoticeView>();
    return notice && notice->m_JumpToUrl;
  }));
  world.RunUntil([] { return false; }, 5);
  EXPECT_NE(world.View<SplashView>(), nullptr);
  EXPECT_TRUE(CommonManager::Instance().IsNeedNewVersion);
  EXPECT_EQ(world.View<LoginNoticeView>()->GetGameObject().GetComponent<plat::Canvas>()->SortingOrder(),
            LoginNoticeView::kForcedSortingOrder);
  EXPECT_GT(LoginNoticeView::kForcedSortingOrder, world.View<SplashView>()->GetGameObject().GetComponent<plat::Canvas>()->SortingOrder());
  EXPECT_EQ(AccountManager::Instance()->CurStateName(), AccountManager::StateName::ServerVersion);
  EXPECT_EQ(Batches(world.Posts(), false), Cmds{});
}

TEST(QelClientFlow, AServerUnderMaintenanceAnswersStatusMinus9WithTheStatusBox) {
  ClientWorld world;
  world.Server().SetMaintenance(Maintenance{0, true});
  ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }));
  // The home view opened with the boot, before the answer came.
  EXPECT_EQ(world.BoxTitle(), Text(TextIdx::MsgBox_ServerMaintain_Title));
  EXPECT_EQ(world.BoxText(), Text(TextIdx::MsgBox_ServerMaintain_Desc1));
  world.RunUntil([] { return false; }, 4);
  EXPECT_NE(world.View<SplashView>(), nullptr);
  // OK restarts the client, which asks again.
  world.Server().SetMaintenance(Maintenance{});
  const std::size_t before = world.Posts().size();
  world.TapBoxOk();
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  EXPECT_EQ(world.Posts()[before].m_Cmds, std::vector<int>{9999});
}

TEST(QelClientFlow, ADroppedConnectionShowsNetworkErrorAndOkRestartsThroughDummyWithSerialsFromOne) {
  ClientWorld world;
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  // Every heartbeat's connection drops: the three retries fail too.
  world.Server().AddFault(FaultRule{10001, FaultKind::Drop, 0, -1});
  ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }, 40));
  EXPECT_EQ(world.BoxTitle(), "Network Error");
  EXPECT_EQ(HeartbeatTimes(world.Posts()).size(), 4u);
  world.Server().ClearFaults();

  const std::size_t before = world.Posts().size();
  world.m_Scenes.clear();
  world.TapBoxOk();
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  EXPECT_EQ(world.m_Scenes, (std::vector<std::string>{"bootstrap", "dummy", "bootstrap"}));
  ASSERT_GT(world.Posts().size(), before + 2);
  EXPECT_EQ(world.Posts()[before].m_Cmds, std::vector<int>{9999});
  EXPECT_EQ(world.Posts()[before].m_Serials, std::vector<int>{1});
  EXPECT_EQ(world.Posts()[before + 1].m_Cmds, std::vector<int>{11001});
  EXPECT_EQ(world.Posts()[before + 1].m_Serials, std::vector<int>{1});
  EXPECT_EQ(world.BoxText(), "");
}
