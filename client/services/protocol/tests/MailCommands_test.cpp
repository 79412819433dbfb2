// The mail manager and the mail, leaderboard and gauntlet commands: system mails' own texts,
// the claimable-candy sum, the delete question, the marks, ids sent as JSON numbers, the
// answers' follow-ups (only a collection the server made opens the reward view, and the candy
// balance is the server's), the badge, the leaderboard panel, and the gauntlet driver's calls.
#include <gtest/gtest.h>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/MailManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/GauntletProtocol.h"
#include "client/services/protocol/MailProtocol.h"
#include "client/services/protocol/tests/SocialTestKit.h"
#include "client/ui/framework/TextIdx.h"

using nlohmann::json;
using VastelProtocol::MailData;

namespace {
// Builds a mail row as the server sends it, with numbers as decimal texts, the candy too. Without
// a candy value the "reward" key is left out altogether, which is not the same as a reward of 0.
json MailRow(int id, int type, int read, int received, std::optional<int> candy) {
  std::string title = "T";
  title += std::to_string(id);
  json row{{"id", std::to_string(id)}, {"uid", "305"}, {"from", "0"}, {"title", title},
           {"content", "C"}, {"read", std::to_string(read)}, {"type", std::to_string(type)},
           {"received", std::to_string(received)}, {"time", "1700000000"}};
  if (candy) row["reward"] = json{{"candy", std::to_string(*candy)}};
  return row;
}

// Goes through the parser used for server rows, so a mail held by a test has passed the same rules
// as one that came in an answer.
std::shared_ptr<MailData> Mail(int id, int type, int read, int received, std::optional<int> candy) {
  return std::make_shared<MailData>(MailData::FromJson(MailRow(id, type, read, received, candy)));
}

class ServicesMailCommands : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    // The managers are single instances shared by the tests, so mails left by one would show up in
    // the next; they are emptied on both sides of each test.
    MailManager::Instance().mMailData.clear();
    // The balance the tests start from, against which the candy values in the answers are read.
    CommonManager::Instance().SetCandy(100);
  }
  void TearDown() override {
    MailManager::Instance().mMailData.clear();
    SocialTest::TearDown();
  }
  static MailManager& Mails() { return MailManager::Instance(); }
  // The candy-sum example: two claimable mails of 5 and 7, a collected one and one without reward.
  static void HoldExample() {
    // The sum is 5 + 7 = 12. The 9 is already collected, and the fourth mail's 3 does not count
    // because type 1 is not a reward type, even though its row has a reward map.
    Mails().mMailData = {Mail(1, 2, 0, 0, 5), Mail(2, 4, 0, 0, 7), Mail(3, 2, 1, 1, 9), Mail(4, 1, 0, 0, 3)};
  }
};
}  // namespace

TEST_F(ServicesMailCommands, TheMailListTakesSystemTextsAndTheRewardMap) {
  NetworkRequests::GetMails();
  auto request = TakeOne();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->CmdId, 17001);
  // Four elements, of which the plain text is skipped, so three mails are held in the order of the
  // answer.
  Answer(*request, {{"list", {MailRow(1, 3, 0, 0, std::nullopt), MailRow(2, 2, 1, 0, 30), "not a row", MailRow(3, 1, 0, 0, 3)}}});
  const auto& held = Mails().mMailData;
  ASSERT_EQ(held.size(), 3u);
  // The row said "T1" and "C", but a mail of type 3 shows the client's own texts. Mail 2, of type
  // 2, keeps the title it was sent with.
  EXPECT_EQ(held[0]->title, Text(TextIdx::First_System_Mail_Title));
  EXPECT_EQ(held[0]->content, Text(TextIdx::First_System_Mail_Content));
  EXPECT_EQ(held[1]->title, "T2");
  EXPECT_EQ(held[1]->Candy(), 30);
  EXPECT_EQ(held[1]->time, "1700000000");
  EXPECT_FALSE(held[0]->reward.has_value());
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"InitEmailView", "SetEventHint(0)"}));

  // A list that is not an array empties the mails; with the home view closed nothing is told.
  m_HomeOpen = false;
  NetworkRequests::GetMails();
  // The inner braces make a JSON object with the key "id", not an array holding one row, which is
  // what this case needs.
  Answer(*TakeOne(), {{"list", {{"id", "1"}}}});
  EXPECT_TRUE(Mails().mMailData.empty());
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ServicesMailCommands, TheQuestionsOfTheMailPage) {
  HoldExample();
  EXPECT_EQ(Mails().OnGetAllReardInMail(), 12);
  // True because at least one held mail, here the first or the second, is of a reward type, has a
  // reward and is not yet collected.
  EXPECT_TRUE(Mails().IsRewardCanGetInAllMail());

  struct Case {
    std::vector<std::shared_ptr<MailData>> m_Mails;
    bool m_CanGet, m_CanDelete;
  };
  const Case cases[] = {
      {{Mail(1, 1, 0, 0, std::nullopt)}, false, true},  // an unread mail without reward
      {{Mail(1, 2, 1, 0, 9)}, true, false},             // read, reward not collected
      {{Mail(1, 2, 1, 1, 9)}, false, true},             // read and collected
      {{Mail(1, 4, 0, 1, 9)}, false, false},            // collected, unread
      {{Mail(1, 0, 1, 0, 9)}, false, false},            // type 0 is neither
      {{Mail(1, 2, 0, 0, std::nullopt)}, false, false}, // a reward type without a map
      {{}, false, false},
  };
  for (const Case& c : cases) {
    // Each case replaces the held mails completely, so none depends on the one before.
    Mails().mMailData = c.m_Mails;
    EXPECT_EQ(Mails().IsRewardCanGetInAllMail(), c.m_CanGet);
    EXPECT_EQ(Mails().IsRewardCanDeleteInAllMail(), c.m_CanDelete);
    // The sum and the yes-or-no question must agree: whenever a mail can be claimed the sum is
    // above 0, and otherwise it is 0.
    EXPECT_EQ(Mails().OnGetAllReardInMail() > 0, c.m_CanGet);
  }

  // Marks reach the page also for an id that is not held; id 0 deletes the collected mails.
  Mails().mMailData = {Mail(1, 2, 0, 1, 5), Mail(2, 2, 0, 0, 5), Mail(3, 4, 0, 1, 5)};
  Mails().OnSetReadForMailListById(77);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetMailItemView(77,1)"});
  // Mails 1 and 3 go because they are collected, although they were never marked read; mail 2
  // stays with its reward still to claim.
  Mails().OnDeleteMailById(0);
  ASSERT_EQ(Mails().mMailData.size(), 1u);
  EXPECT_EQ(Mails().mMailData[0]->id, 2);
}

// Unlike the friend commands, which send "9" as a text, these send the id as a bare number.
// Commands without an id carry an empty object. The expected list follows the order of the calls
// above.
TEST_F(ServicesMailCommands, MailAndUnitIdsTravelAsJsonNumbers) {
  NetworkRequests::ReadMail(42);
  NetworkRequests::GetMailReward(43);
  NetworkRequests::DeleteMail(44);
  NetworkRequests::FixFight(1004);
  NetworkRequests::DelReadMails();
  NetworkRequests::GetAllRewardMails();
  NetworkRequests::GetMailNotice();
  NetworkRequests::EnterGauntlet();
  NetworkRequests::GetLeaderBoard();
  const std::pair<int, json> expected[] = {{17002, {{"id", 42}}}, {17003, {{"id", 43}}}, {17004, {{"id", 44}}},
                                           {18003, {{"unit_id", 1004}}}, {17005, json::object()}, {17006, json::object()},
                                           {17007, json::object()}, {18002, json::object()}, {13001, json::object()}};
  const auto queued = Take();
  // Stops the test on a mismatch, since the loop indexes expected by queue position.
  ASSERT_EQ(queued.size(), std::size(expected));
  for (std::size_t i = 0; i < queued.size(); ++i) {
    EXPECT_EQ(queued[i]->CmdId, expected[i].first);
    EXPECT_EQ(Params(*queued[i]), expected[i].second) << expected[i].first;
  }
}

TEST_F(ServicesMailCommands, ReadAndCollectMarkOnlyOnStatusOneAndTheBalanceIsTheServers) {
  Mails().mMailData = {Mail(42, 2, 0, 0, 30)};
  NetworkRequests::ReadMail(42);
  Answer(*TakeOne(), {{"status", "0"}});
  EXPECT_EQ(Mails().mMailData[0]->read, 0);
  NetworkRequests::ReadMail(42);
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(Mails().mMailData[0]->read, 1);
  // One call for two answers: the refused reading told the page nothing. The second argument is
  // the mark, 1 for read and 2, further down, for collected.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetMailItemView(42,1)"});

  // A refused collection leaves the mark, but the balance still follows the server.
  NetworkRequests::GetMailReward(42);
  // Nothing is marked as collected here, so the same mail can be asked for again below.
  Answer(*TakeOne(), {{"status", "0"}, {"candy", "100"}});
  EXPECT_EQ(Mails().mMailData[0]->received, 0);
  NetworkRequests::GetMailReward(42);
  Answer(*TakeOne(), {{"status", "1"}, {"candy", "130"}});
  EXPECT_EQ(Mails().mMailData[0]->received, 1);
  EXPECT_EQ(CommonManager::Instance().Candy(), 130);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetMailItemView(42,2)"});
}

TEST_F(ServicesMailCommands, CollectAllOpensTheRewardViewOnlyForACollectionTheServerMade) {
  struct Case {
    bool m_Claimable;
    const char* m_Status;
    std::vector<std::string> m_Calls;
    std::vector<int> m_Cmds;
    // Serves twice: as the balance sent in the answer and as the one expected afterwards.
    int m_Candy;
  };
  const Case cases[] = {
      {false, "1", {}, {}, 100},                      // nothing claimable held
      {true, "0", {}, {}, 100},                       // the server collected nothing
      {true, "1", {"GainReward(12)"}, {17001}, 112},  // the sum of the mails held before
  };
  for (const Case& c : cases) {
    if (c.m_Claimable) HoldExample();
    else Mails().mMailData = {Mail(3, 2, 1, 1, 9)};
    // Brings the balance back to the same start for each case, so that only the last one ends
    // above it: 100 + 12 = 112.
    CommonManager::Instance().SetCandy(100);
    NetworkRequests::GetAllRewardMails();
    // The request goes out even when no held mail can be claimed. Whether the reward view opens is
    // settled when the answer comes, by the status together with the sum of the mails held at that
    // moment.
    Answer(*TakeOne(), {{"status", c.m_Status}, {"candy", std::to_string(c.m_Candy)}});
    EXPECT_EQ(TakeCalls(), c.m_Calls) << c.m_Status;
    // A made collection asks for the mail list again, so the collected marks come from the server.
    EXPECT_EQ(TakeCmds(), c.m_Cmds);
    EXPECT_EQ(CommonManager::Instance().Candy(), c.m_Candy);
  }
}

TEST_F(ServicesMailCommands, DeletionsRefetchOnlyOnSuccessAndTheBadgeFollowsTheNotice) {
  NetworkRequests::DelReadMails();
  Answer(*TakeOne(), {{"status", "0"}});
  // A refused deletion neither fetches the list nor shows a box.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(TakeBox(), "");
  NetworkRequests::DelReadMails();
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(TakeCmds(), std::vector<int>{17001});
  EXPECT_EQ(TakeBox(), Text(TextIdx::MailUI_Delete_Success));
  NetworkRequests::DeleteMail(5);
  Answer(*TakeOne(), {{"status", "1"}});
  // Deleting a single mail fetches the list in the same way as deleting all the read ones.
  EXPECT_EQ(TakeCmds(), std::vector<int>{17001});

  // Only a status above 0 lights the badge: 3 gives 1, while 0 and -1 give 0. The first entry
  // names the pair type, from which the plain braces after it take theirs.
  for (const auto& [status, hint] : {std::pair{"3", "SetEventHint(1)"}, {"0", "SetEventHint(0)"}, {"-1", "SetEventHint(0)"}}) {
    NetworkRequests::GetMailNotice();
    Answer(*TakeOne(), {{"status", status}});
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{hint});
  }
}

TEST_F(ServicesMailCommands, TheLeaderboardAnswerFillsThePanelWhileHomeIsOpen) {
  const VastelProtocol::R_GetLeaderBoard* seen = nullptr;
  // Keeps only the address of what the panel receives. The test's own request pointer keeps that
  // object alive for the checks that follow.
  ClientScreens::LeaderBoardSetData = [&](const VastelProtocol::R_GetLeaderBoard& r) { seen = &r; };
  NetworkRequests::GetLeaderBoard();
  auto request = TakeOne();
  json me{{"uid", "305"}, {"name", "Me"}, {"rank", "501"}, {"rise", "-3"}, {"trophy", "40"}};
  json row{{"uid", "9"}, {"name", "Nine"}, {"rank", "1"}, {"rise", "2"}, {"trophy", "900"}};
  Answer(*request, {{"list", {row, 5}}, {"info", me}, {"left_time", "90000"}, {"season", "4"}});
  // The panel is handed the request object itself, not a copy. The test stops here on a mismatch
  // because seen is dereferenced next.
  ASSERT_EQ(seen, request.get());
  ASSERT_TRUE(seen->sinfo);
  EXPECT_EQ(seen->sinfo->rank, 501);
  EXPECT_EQ(seen->sinfo->rise, -3);
  // The 5 in the list is no map and is skipped, which leaves the row of player 9.
  ASSERT_EQ(seen->slist.size(), 1u);
  EXPECT_EQ(seen->slist[0]->rise, 2);
  EXPECT_EQ(seen->sleft_time, 90000);
  EXPECT_EQ(seen->sseason, 4);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"HideNoFriendTips"});

  // "info" that is no map still gives an own row; a closed home view is not touched.
  m_HomeOpen = false;
  // Cleared so that the address from the first answer cannot be taken for a new call.
  seen = nullptr;
  NetworkRequests::GetLeaderBoard();
  request = TakeOne();
  Answer(*request, {{"info", "x"}});
  EXPECT_EQ(seen, nullptr);
  // Parsing does not depend on the home view: the own row is made although no panel was told.
  EXPECT_TRUE(static_cast<VastelProtocol::R_GetLeaderBoard&>(*request).sinfo);
}

TEST_F(ServicesMailCommands, GauntletAnswersReachTheDriverOnlyWhileItExists) {
  std::vector<std::string> driver;
  bool exists = false;
  // Reads the local flag by reference, so the loop below can bring the driver in without setting
  // the hook again.
  ClientScreens::IsGachaFlow = [&] { return exists; };
  ClientScreens::GachaFlowRefresh = [&] { driver.push_back("Refresh"); };
  ClientScreens::GachaFlowNetworkResponse = [&](std::int32_t status, std::int32_t winner, bool pay) {
    driver.push_back(std::to_string(status) + "," + std::to_string(winner) + (pay ? ",pay" : ""));
  };
  const json mastery{{"list", {"1001", "3"}}, {"units", {"1001", "1004"}}, {"cost", "50"}, {"left_time", "100"}};
  // The first round runs without a driver and must record nothing; all three entries checked at
  // the end come from the second.
  for (const bool on : {false, true}) {
    exists = on;
    NetworkRequests::GetMasteryInfo();
    auto m = TakeOne();
    Answer(*m, mastery);
    const auto& answer = static_cast<VastelProtocol::R_GetMasteryInfo&>(*m);
    // Here "list" is an array of two texts. It is passed over without harm to the other fields, so
    // the units are still read.
    EXPECT_FALSE(answer.slist.has_value()) << "a list that is no map leaves the mastery absent";
    EXPECT_EQ(answer.sunits, (std::vector<std::int32_t>{1001, 1004}));
    NetworkRequests::EnterGauntlet();
    Answer(*TakeOne(), {{"status", "1"}, {"unit_id", "1004"}});
    NetworkRequests::FixFight(1007);
    // The answer holds only a status, so the 1007 the driver gets is the unit id kept in the
    // request. For entering, the 1004 comes from the answer.
    Answer(*TakeOne(), {{"status", "-1"}});
  }
  // Entering passes true for pay and fixing a fight passes false. The status -1 is handed on as
  // well, so the driver hears of failures too.
  EXPECT_EQ(driver, (std::vector<std::string>{"Refresh", "1,1004,pay", "-1,1007"}));
}
