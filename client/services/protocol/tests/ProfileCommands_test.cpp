// The profile commands: the owned avatars replaced by each answer, the avatar and the name on
// status 1 (with the home view's texts), the own record against another player's, the draw
// that always costs one, and the language change that restarts the client.
#include <gtest/gtest.h>

#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/tests/SocialTestKit.h"

using nlohmann::json;
using ServicesProfileCommands = SocialTest;

// Sends each profile command through NetworkRequests, takes the queued request and answers it by
// hand, then compares CommonManager and the recorded screen calls. Sending only queues a request,
// so each must be taken before the next is sent, or TakeOne finds two and fails. CommonManager is
// shared by the tests, so a test sets the values whose change it checks. The fixture's view flags
// decide which screen calls can appear.
TEST_F(ServicesProfileCommands, EachAvatarListReplacesTheOwnedOnes) {
  auto& owned = CommonManager::Instance().BoughtAvatarId;
  owned = {9};
  NetworkRequests::GetBoughtAvatar();
  Answer(*TakeOne(), {{"info", {"1", "4", "7"}}});
  EXPECT_EQ(owned, (std::vector<std::int32_t>{1, 4, 7}));
  NetworkRequests::GetBoughtAvatar();
  // A string where a list belongs counts as an empty list: the ids 1, 4 and 7 go, and nothing is
  // parsed out of "1,4".
  Answer(*TakeOne(), {{"info", "1,4"}});
  EXPECT_TRUE(owned.empty());
}

TEST_F(ServicesProfileCommands, TheAvatarAndTheNameChangeOnStatusOne) {
  CommonManager& common = CommonManager::Instance();
  common.Avatar = "1";
  NetworkRequests::ChangeAvatar(4);
  auto avatar = TakeOne();
  EXPECT_EQ(Params(*avatar), (json{{"avatar", "4"}}));
  Answer(*avatar, {{"status", "-1"}});
  EXPECT_EQ(common.Avatar, "1");
  NetworkRequests::ChangeAvatar(4);
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(common.Avatar, "4");

  common.NickName = "Old";
  common.SetCandy(230);
  NetworkRequests::ChangeName("Taken");
  Answer(*TakeOne(), {{"status", "-2"}});
  EXPECT_EQ(common.NickName, "Old");
  NetworkRequests::ChangeName("New");
  auto rename = TakeOne();
  EXPECT_EQ(Params(*rename), (json{{"name", "New"}}));
  Answer(*rename, {{"status", "1"}});
  EXPECT_EQ(common.NickName, "New");
  // The home view's gem text shows the candy count.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetNickNameAndGem(New,230)"});
  // With the home view closed the name still changes, but no text is pushed to the view.
  m_HomeOpen = false;
  NetworkRequests::ChangeName("Newer");
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(common.NickName, "Newer");
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ServicesProfileCommands, TheOwnRecordFillsThePlayerDataAndAnotherOpensThatPlayersProfile) {
  CommonManager& common = CommonManager::Instance();
  common.SetScrapeTimes(2);
  m_ProfileOpen = true;
  // The same record, with uid 9, answers both requests below, so the uid asked for decides whose
  // record it is, not the one inside it.
  const json record = {{"uid", "9"}, {"name", "Eve"}, {"avatar_scrape_times", "5"}, {"last_use_units", {"1001", "x"}}};
  NetworkRequests::GetUserRecord(9);
  auto other = TakeOne();
  EXPECT_EQ(Params(*other), (json{{"toUid", 9}}));  // a JSON number
  Answer(*other, record);
  EXPECT_EQ(common.ScrapeTimes(), 2);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OtherPlayerProfile.SetData"});

  NetworkRequests::GetUserRecord(kMe);
  Answer(*TakeOne(), record);
  EXPECT_EQ(common.ScrapeTimes(), 5);
  EXPECT_EQ(common.ScrapeNotiState, 1);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"PlayerProfile.SetData", "HomeRefreshExp"}));
}

TEST_F(ServicesProfileCommands, ADrawCostsOneWhateverItsStatusAndALanguageChangeRestarts) {
  CommonManager& common = CommonManager::Instance();
  common.SetScrapeTimes(3);
  NetworkRequests::ScrapeAvatar();
  Answer(*TakeOne(), {{"status", "-1"}, {"avatar", "0"}});
  // Status -1 still takes a draw, 3 to 2. The profile is closed here, and this answer leaves no
  // screen call.
  EXPECT_EQ(common.ScrapeTimes(), 2);
  m_ProfileOpen = true;
  NetworkRequests::ScrapeAvatar();
  Answer(*TakeOne(), {{"status", "1"}, {"avatar", "6"}});
  EXPECT_EQ(common.ScrapeTimes(), 1);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetScrapeResult(6)"});

  NetworkRequests::ChangeLanguage(3);
  auto language = TakeOne();
  EXPECT_EQ(Params(*language), (json{{"lan", 3}}));
  // Status 0 is enough for the restart, unlike the avatar and name changes, which wait for 1.
  Answer(*language, {{"status", "0"}});
  EXPECT_EQ(m_Restarts, 1);
}
