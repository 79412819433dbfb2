// The game server's mail, leaderboard and gauntlet entries: candy that moves from a mail once
// (also when the same collection is sent again, or another player asks for it), the keeping
// time, collect-all and delete-read, the unread count, the trophy ranking with rank and rise
// across a season, and the gauntlet's cost and drawn winner.
#include <gtest/gtest.h>

#include "TestPosts.h"
#include "gameserver/MailStore.h"

using nlohmann::json;

namespace {
// Reads the balance from the stored account rather than from an answer, so a check with it shows
// what was really written. The uid must belong to an existing account, since the lookup's result
// is dereferenced at once.
std::int64_t CandyOf(TestServer& t, const Player& p) { return t.m_Server.Store().AccountByUid(p.m_Uid)->m_Candy; }

// Posts the mail through the server's control entry. A refusal fails the test and yields 0, so
// that an error text is never parsed as JSON.
std::int64_t SendMail(TestServer& t, const Player& to, int type, int candy, const std::string& title = "Hello") {
  const auto [status, text] = t.m_Server.Control(
      "mail", json{{"uid", to.m_Uid}, {"type", type}, {"title", title}, {"content", "Body"}, {"candy", candy}}.dump());
  EXPECT_EQ(status, 200) << text;
  return status == 200 ? json::parse(text).at("id").get<std::int64_t>() : 0;
}

// One command sent twice with the same serial, as a client does when the first answer was lost.
json Twice(Player& p, const char* cmd, const nlohmann::ordered_json& params, json& second) {
  // The serial is taken once and the counter moves on by one, so both calls below are the same
  // request, while the player's next command gets a number of its own.
  const std::int32_t serial = p.m_Serial++;
  const json first = p.m_T->Call(Gateway::Logic, p.m_Uid, p.m_Sid, {{serial, cmd, params}});
  second = p.m_T->Call(Gateway::Logic, p.m_Uid, p.m_Sid, {{serial, cmd, params}});
  return first;
}
}  // namespace

TEST(GameServerMail, AMailsCandyMovesOnceWhateverIsResentOrAskedByOthers) {
  TestServer t;
  Player ann = Join(t, "dev-ann", "Ann"), bob = Join(t, "dev-bob", "Bob");
  const std::int64_t id = SendMail(t, ann, 2, 30);
  EXPECT_EQ(ann.Status("17007"), "1");

  const json list = ann.Call("17001").at("list");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("id"), S(id));
  EXPECT_EQ(list[0].at("type"), "2");
  EXPECT_EQ(list[0].at("read"), "0");
  EXPECT_EQ(list[0].at("received"), "0");
  EXPECT_EQ(list[0].at("reward"), (json{{"candy", "30"}}));
  EXPECT_EQ(list[0].at("time"), S(t.m_Now));
  EXPECT_TRUE(bob.Call("17001").at("list").empty());

  // Another player can neither read, collect nor delete it.
  EXPECT_EQ(bob.Status("17002", {{"id", id}}), "0");
  EXPECT_EQ(bob.Status("17003", {{"id", id}}), "0");
  // Had this delete worked, Ann's reading of the mail below would fail.
  EXPECT_EQ(bob.Status("17004", {{"id", id}}), "0");
  EXPECT_EQ(CandyOf(t, bob), 100);

  EXPECT_EQ(ann.Status("17002", {{"id", id}}), "1");
  EXPECT_EQ(ann.Status("17007"), "0");

  json again;
  // Comparing the whole answers tells a kept reply from a second run: a collection run again
  // answers status "0", as the one under a new serial below shows. The candy is 100 + 30 = 130;
  // paid twice it would be 160.
  const json first = Twice(ann, "17003", {{"id", id}}, again);
  EXPECT_EQ(first, again) << "a resent collection is answered as the first one";
  EXPECT_EQ(first[0].at("d"), (json{{"status", "1"}, {"candy", "130"}}));
  EXPECT_EQ(CandyOf(t, ann), 130);
  // Collected again under a new serial: nothing moves.
  EXPECT_EQ(ann.Call("17003", {{"id", id}}), (json{{"status", "0"}, {"candy", "130"}}));
  EXPECT_EQ(CandyOf(t, ann), 130);
  EXPECT_EQ(ann.Call("17001").at("list")[0].at("received"), "1");

  // The id travels as a JSON number; a text is refused.
  EXPECT_EQ(ann.Answer("17003", {{"id", S(id)}}).value("r", -1), ResultCode::kBadParams);
}

TEST(GameServerMail, MailsKeepSevenDaysAndOnlyRewardTypesGiveCandy) {
  TestServer t;
  Player ann = Join(t, "dev-ann", "Ann");
  // Both carry 40 candy, so the refusals below come from the type and not from an empty reward.
  const std::int64_t plain = SendMail(t, ann, 1, 40), system = SendMail(t, ann, 3, 40);
  EXPECT_EQ(ann.Status("17003", {{"id", plain}}), "0");
  EXPECT_EQ(ann.Status("17003", {{"id", system}}), "0");
  EXPECT_EQ(CandyOf(t, ann), 100);

  // The test's clock stands still between the three sends, so all of them reach the limit
  // together. At an age of kKeepSeconds - 1 they are still listed; one second later, at exactly
  // kKeepSeconds, they are gone.
  const std::int64_t old = SendMail(t, ann, 4, 25);
  t.m_Now += MailStore::kKeepSeconds - 1;
  ann.Return();
  EXPECT_EQ(ann.Call("17001").at("list").size(), 3u);
  t.m_Now += 1;
  EXPECT_EQ(ann.Status("17003", {{"id", old}}), "0") << "an expired mail gives nothing";
  EXPECT_EQ(ann.Status("17006"), "0");
  EXPECT_TRUE(ann.Call("17001").at("list").empty());
  EXPECT_EQ(CandyOf(t, ann), 100);
}

TEST(GameServerMail, CollectAllAndDeleteReadActOnTheMailsThatQualify) {
  TestServer t;
  Player ann = Join(t, "dev-ann", "Ann");
  SendMail(t, ann, 2, 5);
  SendMail(t, ann, 4, 7);
  const std::int64_t collected = SendMail(t, ann, 2, 9);
  const std::int64_t plain = SendMail(t, ann, 1, 3);
  ASSERT_EQ(ann.Status("17003", {{"id", collected}}), "1");
  // 17003 alone is enough for 17005 to delete a mail, and the type 1 mail goes although it was not
  // read. The two mails with uncollected candy stay.
  EXPECT_EQ(ann.Status("17005"), "1") << "the collected mail and the mail without reward go";
  EXPECT_EQ(ann.Call("17001").at("list").size(), 2u);

  // The balance is 100 + 9 from the single collection + 5 + 7 now = 121. The 3 candy of the type 1
  // mail are not paid.
  EXPECT_EQ(ann.Call("17006"), (json{{"status", "1"}, {"candy", "121"}}));
  EXPECT_EQ(ann.Call("17006"), (json{{"status", "0"}, {"candy", "121"}}));
  EXPECT_EQ(CandyOf(t, ann), 121);
  // Collected but unread mails stay until they are read.
  EXPECT_EQ(ann.Status("17005"), "0");
  const json kept = ann.Call("17001").at("list");
  for (const json& m : kept) ann.Status("17002", {{"id", std::stoll(m.at("id").get<std::string>())}});
  EXPECT_EQ(ann.Status("17005"), "1");
  EXPECT_TRUE(ann.Call("17001").at("list").empty());
  EXPECT_EQ(ann.Status("17004", {{"id", plain}}), "0");
}

TEST(GameServerMail, TheLeaderboardRanksByTrophiesAndShowsTheRiseSinceTheSeasonBegan) {
  TestServer t;
  Player a = Join(t, "dev-a", "A", 300), b = Join(t, "dev-b", "B", 500), c = Join(t, "dev-c", "C", 300);
  t.Login("dev-unnamed");  // no name: not ranked
  const json board = a.Call("13001");
  // Season length in seconds. The season number is now / length + 1: at 3000000 that is 2 + 1 = 3,
  // with 580800 seconds gone and 628800 left.
  const std::int64_t length = 1209600;
  EXPECT_EQ(board.at("season"), S(t.m_Now / length + 1));
  EXPECT_EQ(board.at("left_time"), S(length - t.m_Now % length));
  ASSERT_EQ(board.at("list").size(), 3u);
  std::vector<std::string> order;
  for (const json& row : board.at("list")) order.push_back(row.at("name").get<std::string>() + row.at("rank").get<std::string>());
  // A and C tie at 300 trophies, yet they get ranks 2 and 3 and not a shared one.
  EXPECT_EQ(order, (std::vector<std::string>{"B1", "A2", "C3"}));
  EXPECT_EQ(board.at("info").at("rank"), "2");
  EXPECT_EQ(board.at("info").at("rise"), "0");

  // C overtakes both within the season: C rose by 2, A and B fell by 1.
  SqliteStatement(t.m_Server.Store().Db(), "UPDATE accounts SET trophy = 900 WHERE uid = ?").Bind(1, c.m_Uid).Run();
  const json later = c.Call("13001");
  EXPECT_EQ(later.at("info").at("rank"), "1");
  EXPECT_EQ(later.at("info").at("rise"), "2");
  // The rise is the starting rank minus the present one. Row 1 is now B (1 - 2) and row 2 is A (2
  // - 3).
  EXPECT_EQ(later.at("list")[1].at("rise"), "-1");
  EXPECT_EQ(later.at("list")[2].at("rise"), "-1");

  // A new season measures from its own start.
  t.m_Now += length;
  c.Return();
  const json next = c.Call("13001");
  EXPECT_EQ(next.at("season"), S(t.m_Now / length + 1));
  EXPECT_EQ(next.at("info").at("rise"), "0");
  (void)b;
}

TEST(GameServerMail, AGauntletEntryTakesItsCostOnceAndDrawsAChampion) {
  TestServer t;
  Player ann = Join(t, "dev-ann", "Ann");
  GameStore& store = t.m_Server.Store();
  store.SetSetting("season_cost", "60");
  // 59 is one short of the cost of 60, so the entry is refused with unit "0" and nothing is taken.
  SqliteStatement(store.Db(), "UPDATE accounts SET candy = 59 WHERE uid = ?").Bind(1, ann.m_Uid).Run();
  EXPECT_EQ(ann.Call("18002"), (json{{"status", "-1"}, {"unit_id", "0"}}));
  EXPECT_EQ(CandyOf(t, ann), 59);

  SqliteStatement(store.Db(), "UPDATE accounts SET candy = 130 WHERE uid = ?").Bind(1, ann.m_Uid).Run();
  json again;
  // A resend acted on again would take 60 twice and leave 10 instead of 70, and could draw another
  // unit. The equal answers and the balance rule out both.
  const json first = Twice(ann, "18002", nlohmann::ordered_json::object(), again);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first[0].at("d").at("status"), "1");
  const std::string winner = first[0].at("d").at("unit_id");
  EXPECT_TRUE(winner == "1001" || winner == "1004" || winner == "1007") << winner;
  EXPECT_EQ(CandyOf(t, ann), 70);

  EXPECT_EQ(ann.Status("18003", {{"unit_id", 1004}}), "1");
  // 1005 is not among the three units accepted as a winner above. The candy stays at 70, so 18003
  // charges nothing.
  EXPECT_EQ(ann.Status("18003", {{"unit_id", 1005}}), "-2");
  EXPECT_EQ(CandyOf(t, ann), 70);
}

TEST(GameServerMail, TheMailControlRefusesWhatIsNoMail) {
  TestServer t;
  Player ann = Join(t, "dev-ann", "Ann");
  for (const json& body : {json{{"uid", ann.m_Uid}, {"type", 9}}, json{{"uid", ann.m_Uid}, {"candy", -1}},
                           json{{"uid", ann.m_Uid}, {"title", 5}}, json{{"type", 2}}, json::array()})
    EXPECT_EQ(t.m_Server.Control("mail", body.dump()).first, 400) << body.dump();
  // A uid alone is well formed, so this body gets as far as the account lookup and yields 404
  // instead of 400.
  EXPECT_EQ(t.m_Server.Control("mail", json{{"uid", 999}}.dump()).first, 404);
}
