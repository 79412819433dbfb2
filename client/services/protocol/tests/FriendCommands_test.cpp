// The friend commands: the application gate and the bot ids, the parameters, recommendations
// without the player and his friends, the friend list's follow-up while the home view is open,
// the search by uid, and the answers to removing, refusing and agreeing.
#include <gtest/gtest.h>

#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/tests/SocialTestKit.h"
#include "client/ui/framework/TextIdx.h"

using nlohmann::json;
using ServicesFriendCommands = SocialTest;

namespace {
// Builds a player row as the server sends it, with numbers as decimal texts: Row(9, 1) has uid
// "9", name "P9" and online "1". Avatar and trophy are the same in every row, so tests tell rows
// apart by uid.
json Row(int uid, int online = 0, int status = 1) {
  std::string name = "P";
  name += std::to_string(uid);
  return json{{"uid", std::to_string(uid)}, {"name", name}, {"avatar", "2"}, {"trophy", "40"},
              {"status", std::to_string(status)}, {"online", std::to_string(online)}};
}

}  // namespace

TEST_F(ServicesFriendCommands, OneApplicationAtATimeAndNoneToABot) {
  // An id with a minus sign belongs to a bot. The call must end before the gate is touched: if
  // IsAddFriendBack fell to false here, no answer would ever come to raise it again.
  NetworkRequests::RequestApplyAddFriend("-12");
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(NetworkRequests::IsAddFriendBack);

  NetworkRequests::RequestApplyAddFriend("77");
  NetworkRequests::RequestApplyAddFriend("78");  // before the first answer: not sent
  auto first = TakeOne();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->CmdId, 14003);
  EXPECT_EQ(Params(*first), (json{{"toUid", "77"}}));
  // The gate is closed from the sending until the answer, which is why the application to 78 was
  // dropped rather than queued for later.
  EXPECT_FALSE(NetworkRequests::IsAddFriendBack);

  Answer(*first, {{"status", "1"}});
  EXPECT_TRUE(NetworkRequests::IsAddFriendBack);
  EXPECT_EQ(TakeBox(), Text(TextIdx::Add_friends_request));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OnRemoveReseachItem(77)"});

  // The same uid as the dropped call, now let through because the first answer opened the gate.
  NetworkRequests::RequestApplyAddFriend("78");
  auto second = TakeOne();
  ASSERT_TRUE(second);
  // A status other than 1 shows the failure text and leaves the player in the search results, so
  // no removal reaches the page.
  Answer(*second, {{"status", "-3"}});
  EXPECT_EQ(TakeBox(), Text(TextIdx::Add_friends_failed));
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ServicesFriendCommands, RequestsCarryTheirIdsAsDecimalTexts) {
  NetworkRequests::RequestDeleteFriendByUid(9);
  NetworkRequests::RequestDeleteFriendApplyByUid(10);
  NetworkRequests::RequestAgreeFriendApplyByUid(11);
  // The search takes the typed text as it is: the blank and the "x" reach the server, neither
  // trimmed nor turned into a number.
  NetworkRequests::FriendResearchPlayerByUid(" 12x");
  const auto queued = Take();
  // Must stop the test on a mismatch, since the loop below indexes expected by the position in the
  // queue.
  ASSERT_EQ(queued.size(), 4u);
  const std::pair<int, json> expected[] = {
      {14005, {{"fuid", "9"}}}, {14007, {{"fromUid", "10"}}}, {14008, {{"fromUid", "11"}}}, {14002, {{"toUid", " 12x"}}}};
  for (std::size_t i = 0; i < queued.size(); ++i) {
    EXPECT_EQ(queued[i]->CmdId, expected[i].first);
    EXPECT_EQ(Params(*queued[i]), expected[i].second);
  }
}

TEST_F(ServicesFriendCommands, RecommendationsLeaveOutThePlayerAndHisFriends) {
  FriendManager& f = FriendManager::Instance();
  f.m_FriendData = {Friend(9)};
  f.m_FriendSearchData = {Friend(50)};
  f.m_FriendSearchByUid = Friend(51);
  NetworkRequests::GetFriendRecommendtion();  // clears the old results at once
  EXPECT_TRUE(f.m_FriendSearchData.empty());
  EXPECT_EQ(f.m_FriendSearchByUid, nullptr);
  // Of the five elements only 11 is left: the player himself, friend 9, the row with uid 0 and the
  // element that is no map are all passed over.
  Answer(*TakeOne(), {{"list", {Row(kMe), Row(9), Row(11), Row(0), "not a row"}}});
  EXPECT_EQ(UidsOf(f.m_FriendSearchData), std::vector<int>{11});
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetSearchListData"});
}

TEST_F(ServicesFriendCommands, TheFriendListAsksForTheApplicationsOnlyWhileHomeIsOpen) {
  FriendManager& f = FriendManager::Instance();
  for (const bool home : {false, true}) {
    SCOPED_TRACE(home ? "home open" : "home closed");
    m_HomeOpen = home;
    f.m_FriendData = {Friend(99)};
    // A value no answer here can produce. With home closed the 7 has to survive; with home open
    // the rows online, 9 and 11, make it 2.
    f.OnLineNum = 7;
    NetworkRequests::RequestGetFriendList();
    // The list is emptied and the time stamped when the request is sent, before there is an
    // answer.
    EXPECT_TRUE(f.m_FriendData.empty());
    EXPECT_EQ(f.FriendRefreshTime, 42.0f);
    Answer(*TakeOne(), {{"list", {Row(9, 1), Row(10, 0), Row(11, 1)}}});
    EXPECT_EQ(UidsOf(f.m_FriendData), (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(f.OnLineNum, home ? 2 : 7);
    EXPECT_EQ(TakeCalls(), home ? std::vector<std::string>{"FriendOnlineHint(2)"} : std::vector<std::string>{});
    // The applications are asked for from the friend list's answer, so command 14006 is queued
    // only after it and only with home open.
    EXPECT_EQ(TakeCmds(), home ? std::vector<int>{14006} : std::vector<int>{});
  }

  // The applications' answer redraws the friend tab and stamps the refresh time.
  f.m_FriendRequestData = {Friend(98)};
  // Cleared because the friend list above already left 42 here, which would let the check below
  // pass without a new stamp.
  f.FriendRefreshTime = 0;
  NetworkRequests::RequestGetFriendApplyList();
  EXPECT_TRUE(f.m_FriendRequestData.empty());
  Answer(*TakeOne(), {{"list", {Row(20)}}});
  EXPECT_EQ(UidsOf(f.m_FriendRequestData), std::vector<int>{20});
  EXPECT_EQ(f.FriendRefreshTime, 42.0f);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OnShowRequest"});
}

TEST_F(ServicesFriendCommands, OverlappingListsLeaveEachPlayerOnce) {
  FriendManager& f = FriendManager::Instance();
  NetworkRequests::RequestGetFriendList();
  // Both requests empty the list before either answer arrives, so that clearing alone cannot keep
  // the second answer from repeating the first one's players.
  NetworkRequests::RequestGetFriendList();  // asked again before the first answer came
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  Answer(*sent[0], {{"list", {Row(9, 1), Row(10, 0)}}});
  // Repeats 9 and 10 and adds 11. Plain appending would give 9, 10, 9, 10, 11.
  Answer(*sent[1], {{"list", {Row(9, 1), Row(10, 0), Row(11, 1)}}});
  EXPECT_EQ(UidsOf(f.m_FriendData), (std::vector<int>{9, 10, 11}));
  // Players 9 and 11 are online. The first answer alone counted one; adding the second answer's
  // two to it would give 3.
  EXPECT_EQ(f.OnLineNum, 2);
  // Each answer asked for the applications: both answers leave each applicant once.
  const auto applications = Take();
  ASSERT_EQ(applications.size(), 2u);
  Answer(*applications[0], {{"list", {Row(20)}}});
  Answer(*applications[1], {{"list", {Row(20), Row(21)}}});
  EXPECT_EQ(UidsOf(f.m_FriendRequestData), (std::vector<int>{20, 21}));
  // The same for two recommendation lists asked for at once.
  NetworkRequests::GetFriendRecommendtion();
  NetworkRequests::GetFriendRecommendtion();
  const auto recommendations = Take();
  ASSERT_EQ(recommendations.size(), 2u);
  Answer(*recommendations[0], {{"list", {Row(30), Row(31)}}});
  // Player 31 is in both answers and must be held once, while 30, known only from the first, must
  // stay.
  Answer(*recommendations[1], {{"list", {Row(31), Row(32)}}});
  EXPECT_EQ(UidsOf(f.m_FriendSearchData), (std::vector<int>{30, 31, 32}));
}

TEST_F(ServicesFriendCommands, ASearchByUidFindsOnlyAPlayerWithAUid) {
  FriendManager& f = FriendManager::Instance();
  NetworkRequests::FriendResearchPlayerByUid("0");
  // Uid 0 is the server's way of saying that nobody was found, so no record is made although the
  // answer is a proper map.
  Answer(*TakeOne(), {{"uid", "0"}, {"name", ""}});
  EXPECT_EQ(f.m_FriendSearchByUid, nullptr);
  NetworkRequests::FriendResearchPlayerByUid("11");
  Answer(*TakeOne(), {{"uid", "11"}, {"name", "Eve"}, {"avatar", "3"}, {"trophy", "120"}, {"room_id", "4"}, {"status", "1"}});
  ASSERT_NE(f.m_FriendSearchByUid, nullptr);
  EXPECT_EQ(f.m_FriendSearchByUid->name, "Eve");
  EXPECT_EQ(f.m_FriendSearchByUid->avatar, "3");
  EXPECT_EQ(f.m_FriendSearchByUid->trophy, 120);
  // The answer carries room_id "4", but a search result does not take it over.
  EXPECT_EQ(f.m_FriendSearchByUid->room_id, 0);
  // The page is told after both searches, also after the one that found nobody, so it can show
  // that outcome.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"OnSearchBack", "OnSearchBack"}));
}

TEST_F(ServicesFriendCommands, RemovingRefusingAndAgreeingActOnStatusOne) {
  FriendManager& f = FriendManager::Instance();
  f.m_FriendData = {Friend(9)};
  f.m_FriendRequestData = {Friend(10), Friend(11)};

  NetworkRequests::RequestDeleteFriendByUid(9);
  // A refused removal keeps the friend and tells the page nothing, so TakeCalls at the end of this
  // part holds a single entry for 9.
  Answer(*TakeOne(), {{"status", "0"}});
  EXPECT_EQ(UidsOf(f.m_FriendData), std::vector<int>{9});
  NetworkRequests::RequestDeleteFriendByUid(9);
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_TRUE(f.m_FriendData.empty());

  // A refused application stays until the next list of applications.
  NetworkRequests::RequestDeleteFriendApplyByUid(10);
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(UidsOf(f.m_FriendRequestData), (std::vector<int>{10, 11}));

  NetworkRequests::RequestAgreeFriendApplyByUid(11);
  Answer(*TakeOne(), {{"status", "1"}});
  // Agreeing moves the applicant from one list to the other; 10 is still among the applications
  // because refusing him did not take him out.
  EXPECT_EQ(UidsOf(f.m_FriendData), std::vector<int>{11});
  EXPECT_EQ(UidsOf(f.m_FriendRequestData), std::vector<int>{10});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"OnRemoveItem(9)", "OnRemoveItem(10)", "OnRemoveItem(11,add)"}));

  // With the home view closed the page is left alone.
  m_HomeOpen = false;
  // Possible because application 10 is still held. The lists change as before, and only the calls
  // to the page are left out.
  NetworkRequests::RequestAgreeFriendApplyByUid(10);
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(UidsOf(f.m_FriendData), (std::vector<int>{11, 10}));
  EXPECT_TRUE(TakeCalls().empty());
}
