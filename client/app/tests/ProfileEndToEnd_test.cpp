// One client against a qelserver process, from the real home screen: the avatar opens the own
// profile filled by the server's record, a new name and an avatar everybody has are taken by the
// server and kept after the client starts again, and a draw gives an avatar of the server's pool.
#include <gtest/gtest.h>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/home/ProfileViews.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "gameserver/Sqlite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace clienttest;

namespace {

PlayerProfileView* OpenProfile(ClientWorld& world, HomeView& home) {
  world.Tap(home.BtnPlayerInfo->GetGameObject());
  PlayerProfileView* view = nullptr;
  world.RunUntil([&] {
    view = world.View<PlayerProfileView>();
    return view && view->GetGameObject().ActiveSelf();
  });
  return view;
}

}  // namespace

TEST(QelClientProfile, TheProfileRenamesChoosesAndDrawsAgainstTheServer) {
  TempDir dir;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db);
  ASSERT_GT(server.Port(), 0);
  std::int32_t uid = 0;
  {
    ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
    HomeView* home = SignedUpHome(world);
    ASSERT_NE(home, nullptr);
    uid = CommonManager::Instance().Uid();
    {
      // A draw to give, and a pool to draw from.
      SqliteDb store(db);
      SqliteStatement(store, "UPDATE accounts SET scrape_times = 1 WHERE uid = ?").Bind(1, uid).Run();
      SqliteStatement(store, "UPDATE settings SET value = '4' WHERE key = 'avatar_draw_pool'").Run();
    }
    PlayerProfileView* view = OpenProfile(world, *home);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TxtUid->GetText(), UIUtils::GetText(TextIdx::Social_MyID, uid));
    EXPECT_EQ(view->InputTxt->GetText(), "Ann");
    ASSERT_TRUE(view->ScrapeRoot->ActiveSelf()) << "the server's record brings the draw";

    // The new name.
    world.Tap(view->BtnEditName->GetGameObject());
    view->InputTxt->SetTextWithoutNotify("Annika7");
    world.Tap(view->BtnChangeNameOk->GetGameObject());
    EXPECT_TRUE(world.RunUntil([] { return CommonManager::Instance().NickName == "Annika7"; }, 10));
    EXPECT_EQ(home->TxtNickName->GetText(), "Annika7");

    // An avatar everybody has (the table's reward type 0).
    world.Tap(view->BtnChangeAvatar->GetGameObject());
    ItemAvatarView* ten = nullptr;
    for (const auto& cell : view->m_Cells)
      if (cell && cell->avatarD->Ref().m_Idx == 10) ten = cell.Get();
    ASSERT_NE(ten, nullptr);
    world.Tap(ten->GetGameObject());
    EXPECT_TRUE(world.RunUntil([] { return CommonManager::Instance().Avatar == "10"; }, 10));
    world.Tap(view->BtnChangeAvatar->GetGameObject());

    // The draw: the pool's one avatar, shown 3 s later and then added to the grid.
    world.Tap(view->BtnScrape->GetGameObject());
    EXPECT_TRUE(world.RunUntil([&] { return view->GetAvatarRoot->ActiveSelf(); }, 10));
    world.Tap(view->BtnConfirmAvatar->GetGameObject());
    ASSERT_FALSE(view->m_Cells.empty());
    EXPECT_EQ(view->m_Cells.front()->avatarD->Ref().m_Idx, 4);
    EXPECT_TRUE(view->NoScrapeRoot->ActiveSelf()) << "no draw left";
  }
  // Started again, the client has the new name and avatar from the server.
  ClientWorld again(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  CommonManager& common = CommonManager::Instance();
  ASSERT_TRUE(again.RunUntil([&] { return common.Uid() == uid && again.View<HomeView>() != nullptr; }));
  EXPECT_EQ(common.NickName, "Annika7");
  EXPECT_EQ(common.Avatar, "10");
  EXPECT_TRUE(again.RunUntil([&] { return std::find(common.BoughtAvatarId.begin(), common.BoughtAvatarId.end(), 4) != common.BoughtAvatarId.end(); }, 10));
}
