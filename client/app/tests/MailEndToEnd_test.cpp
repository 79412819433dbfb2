// One client against a qelserver process: a mail with 30 candy arrives on the mail page, its
// detail view reads it once and collects it (the candy grows by 30 in the client and in the
// server's database, and a second collection changes nothing); a collection whose answer is lost on the way is resent and adds
// its candy once, and the user's data agrees afterwards; the leaderboard panel shows the own row
// and the season's countdown; a gauntlet entry with too little candy opens the not-enough box,
// and with enough it takes the cost once and starts the fight with the server's winner.
#include <gtest/gtest.h>

#include "client/app/tests/ClientTestKit.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/MailManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/MailProtocol.h"
#include "client/session/GachaFlow.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/LeaderBoardView.h"
#include "client/ui/screens/NewAndEmailView.h"
#include "client/ui/screens/SigninView.h"
#include "gameserver/Sqlite.h"
#include "platform/assets/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace clienttest;
using nlohmann::json;

namespace {
std::int64_t ServerCandy(const std::string& db, std::int32_t uid) {
  SqliteDb store(db);
  SqliteStatement st(store, "SELECT candy FROM accounts WHERE uid = ?");
  st.Bind(1, uid);
  return st.Step() ? st.Int(0) : -1;
}

void SetServerSetting(const std::string& db, const std::string& key, const std::string& value) {
  SqliteDb store(db);
  SqliteStatement(store, "UPDATE settings SET value = ? WHERE key = ?").Bind(1, value).Bind(2, key).Run();
}

std::int32_t SendMail(const ServerProcess& server, std::int32_t uid, int candy) {
  const std::string answer = server.Control("mail", json{{"uid", uid}, {"type", 2}, {"title", "Gift"}, {"content", "For you"}, {"candy", candy}});
  const json parsed = json::parse(answer, nullptr, false);
  return parsed.is_object() && parsed.contains("id") ? parsed["id"].get<std::int32_t>() : 0;
}

// A copy of a page template on the client's screen; its component.
template <class T>
T* Page(ClientWorld& world, const std::string& path) {
  auto tmpl = world.m_Engine.Service<plat::Resources>().Load<plat::Template>(path);
  if (!tmpl) return nullptr;
  T* page = plat::Instantiate(world.m_Engine, *tmpl).GetComponent<T>();
  world.Frames(1);
  return page;
}

std::shared_ptr<VastelProtocol::MailData> Held(std::int32_t id) {
  for (const auto& m : MailManager::Instance().mMailData)
    if (m->id == id) return m;
  return nullptr;
}
}  // namespace

TEST(QelClientMail, MailCandyLeaderboardAndGauntletAgainstTheServer) {
  TempDir dir;
  const std::string db = (dir.Path() / "server.db").string();
  ServerProcess server(QELSERVER_PATH, db);
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  NetworkRequests::SetCreateUserByNickName("Ann");
  CommonManager& common = CommonManager::Instance();
  ASSERT_TRUE(world.RunUntil([&] { return common.NickName == "Ann" && common.Uid() > 0; }));
  const std::int32_t me = common.Uid();
  const std::int32_t start = common.Candy();
  ASSERT_EQ(ServerCandy(db, me), start);
  std::int32_t reward = 0;
  ClientScreens::OpenGainReward = [&](std::int32_t candy) { reward = candy; };

  // A mail with 30 candy arrives; the mail page lists it, its detail view reads it once and
  // collects it once; reopened, it sends nothing.
  const std::int32_t gift = SendMail(server, me, 30);
  ASSERT_GT(gift, 0);
  NewAndEmailView* page = Page<NewAndEmailView>(world, "Prefab/Home/NewAndEmailView");
  ASSERT_TRUE(page);
  page->OnShowEmail();
  ASSERT_TRUE(world.RunUntil([&] { return page->m_itemList.size() == 1; }));
  ListItem_Email& row = *page->m_itemList[0];
  EXPECT_EQ(row.GetData()->id, gift);
  const std::size_t before = world.Posts().size();
  row.OnClickSelf();  // the row's tap (the login notice is still open above the pages)
  EmailDetailView* detail = world.View<EmailDetailView>();
  ASSERT_TRUE(detail);
  ASSERT_TRUE(world.RunUntil([&] { return Held(gift)->read == 1; }));
  EXPECT_FALSE(row.GoNew->ActiveSelf()) << "the row was marked read";
  detail->OnClickCollect();
  ASSERT_TRUE(world.RunUntil([&] { return common.Candy() == start + 30; }));
  EXPECT_EQ(ServerCandy(db, me), start + 30);
  EXPECT_EQ(reward, 30) << "the reward view was given the candy";
  detail->OnClickClose();
  world.Frames(2);
  row.OnClickSelf();
  world.Frames(30);
  EXPECT_EQ(world.CountPosts(17002, before), 1);
  EXPECT_EQ(world.CountPosts(17003, before), 1);
  // Collected again (as a stale screen would): nothing changes.
  const std::size_t again = world.Posts().size();
  NetworkRequests::GetMailReward(gift);
  ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(17003, again) > 0; }));
  world.Frames(30);  // its answer has come
  EXPECT_EQ(common.Candy(), start + 30);
  EXPECT_EQ(ServerCandy(db, me), start + 30);

  // The answer of the next collection is lost after the server acted: the client sends the
  // same batch again and the candy grows once.
  const std::int32_t second = SendMail(server, me, 30);
  NetworkRequests::GetMails();
  ASSERT_TRUE(world.RunUntil([&] { return Held(second) != nullptr; }));
  server.Control("fault", json{{"cmd", 17003}, {"fault", "lose_answer"}});
  const std::size_t lost = world.Posts().size();
  NetworkRequests::GetMailReward(second);
  ASSERT_TRUE(world.RunUntil([&] { return Held(second)->received == 1; }, 120));
  EXPECT_GE(world.CountPosts(17003, lost), 2) << "the batch was sent again";
  EXPECT_EQ(common.Candy(), start + 60);
  EXPECT_EQ(ServerCandy(db, me), start + 60);
  common.SetCandy(0);
  NetworkRequests::GetUserInfo();
  ASSERT_TRUE(world.RunUntil([&] { return common.Candy() != 0; }));
  EXPECT_EQ(common.Candy(), start + 60) << "the user's data agrees with the collections";

  // The leaderboard panel shows the own row and the season's countdown.
  LeaderBoardView* board = Page<LeaderBoardView>(world, "Prefab/Home/LeaderBoardView");
  ASSERT_TRUE(board && board->itemMyView && board->mTxtCd);
  NetworkRequests::GetLeaderBoard();
  ASSERT_TRUE(world.RunUntil([&] { return board->mCd > 0; }));
  world.Frames(2);
  EXPECT_EQ(board->itemMyView->TxtName->GetText(), "Ann");
  EXPECT_EQ(board->itemMyView->TxtRank->GetText(), "1");
  EXPECT_EQ(board->mTxtCd->GetText(), LeaderBoardView::CountdownText(board->mCd));
  ASSERT_EQ(board->ItemList.size(), 1u);

  // The gauntlet: too little candy for the season's cost opens the not-enough box; with enough
  // the cost is taken once, in the client and on the server, and the fight has a champion.
  GachaFlow* flow = GachaFlow::Instance();
  ASSERT_NE(flow, nullptr) << "the home view makes the gauntlet's flow";
  SetServerSetting(db, "season_cost", std::to_string(start + 61));
  NetworkRequests::GetMasteryInfo();
  ASSERT_TRUE(world.RunUntil([&] { return common.GachaCost() == start + 61; }));
  NetworkRequests::EnterGauntlet();
  ASSERT_TRUE(world.RunUntil([&] { return world.BoxTitle() == TextManager::Instance().GetText(TextIdx::Gauntlet_Nomoney); }));
  world.TapBoxYes();
  EXPECT_FALSE(flow->FightRunning());
  EXPECT_EQ(ServerCandy(db, me), start + 60);

  SetServerSetting(db, "season_cost", "50");
  NetworkRequests::GetMasteryInfo();
  ASSERT_TRUE(world.RunUntil([&] { return common.GachaCost() == 50; }));
  NetworkRequests::EnterGauntlet();
  ASSERT_TRUE(world.RunUntil([&] { return flow->FightRunning(); }));
  EXPECT_EQ(common.Candy(), start + 10);
  EXPECT_EQ(ServerCandy(db, me), start + 10);
  const auto& champions = common.m_GachaSeasonUnitId;
  EXPECT_NE(std::find(champions.begin(), champions.end(), flow->m_WinnerId), champions.end()) << flow->m_WinnerId;
}
