// PvP match results kept by the game server: the players a match starts with, the standings from
// the room's round summaries (the final one taken right after the end), each player settled once
// (a match's players all together, once its result is known) with trophies, capped candy,
// experience, avatar draws and his record, the league tables read as the client reads them, and
// what forged or missing reports give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TestPosts.h"
#include "client/services/data/LeagueManager.h"
#include "config/ConfigLibInterface.h"
#include "gameserver/LeagueRules.h"
#include "gameserver/MatchResults.h"
#include "gameserver/SocialStore.h"

using nlohmann::json;

namespace {

// Two leagues (from 0 and 100 trophies, caps 50 and 60) and the rewards of ranks 1 to 3; a
// draw at 100 and 300 account experience.
std::shared_ptr<const LeagueRules> Rules() {
  std::map<std::pair<int, int>, LeagueRules::Reward> rewards = {
      {{1, 1}, {30, 24, 50}}, {{1, 2}, {20, 21, 45}}, {{1, 3}, {-10, 18, 40}},
      {{2, 1}, {40, 32, 60}}, {{2, 2}, {25, 28, 55}}, {{2, 3}, {-50, 24, 50}}};
  return std::make_shared<const LeagueRules>(std::vector<LeagueRules::League>{{1, 0, 50}, {2, 100, 60}}, std::move(rewards),
                                             std::vector<LeagueRules::AccountLevel>{{1, 0, false}, {2, 100, true}, {3, 200, false}, {4, 300, true}});
}

ServerConfig WithRules(std::shared_ptr<const LeagueRules> rules = Rules()) {
  ServerConfig config = TestServer::Config();
  config.m_Leagues = std::move(rules);
  return config;
}

struct Purse {
  std::int64_t trophy, candy, exp, today, draws;
};
Purse PurseOf(TestServer& t, const Player& p) {
  const Account a = *t.m_Server.Store().AccountByUid(p.m_Uid);
  const std::int64_t today = a.m_CandyDay == MatchResults::DayOf(t.m_Now) ? a.m_TodayCandy : 0;
  return {a.m_Trophy, a.m_Candy, a.m_Exp, today, a.m_ScrapeTimes};
}
bool operator==(const Purse& a, const Purse& b) {
  return a.trophy == b.trophy && a.candy == b.candy && a.exp == b.exp && a.today == b.today && a.draws == b.draws;
}
std::ostream& operator<<(std::ostream& o, const Purse& p) {
  return o << "{trophy " << p.trophy << ", candy " << p.candy << ", exp " << p.exp << ", today " << p.today << ", draws " << p.draws << "}";
}

void SetAccount(TestServer& t, const Player& p, const char* assignments) {
  SqliteStatement(t.m_Server.Store().Db(), std::string("UPDATE accounts SET ") + assignments + " WHERE uid = ?").Bind(1, p.m_Uid).Run();
}

// A random room of the players (the first makes it), its match started with all of them.
std::int64_t StartMatch(std::vector<Player*> players) {
  const std::int64_t room = std::stoll(players[0]->Call("15006")["roomId"].get<std::string>());
  std::string list;
  for (Player* p : players) {
    if (p != players[0]) {
      EXPECT_EQ(p->Status("15007", {{"roomId", S(room)}}), "1");
    }
    if (!list.empty()) list += ',';
    list += p->Uid();
  }
  EXPECT_EQ(players[0]->Status("15008", {{"players", list + ",-77"}}), "1");
  return room;
}

}  // namespace

TEST(GameServerResults, EachPlayerIsSettledOnceWithHisFinalPlace) {
  TestServer t(":memory:", WithRules());
  Player ann = Join(t, "device-A", "Ann", 120), bob = Join(t, "device-B", "Bob", 40), cid = Join(t, "device-C", "Cid", 5);
  SetAccount(t, bob, "exp = 90, scrape_times = 0");
  const std::int64_t room = StartMatch({&ann, &bob, &cid});
  EXPECT_TRUE(MatchResults(t.m_Server.Store()).Result(room, ann.m_Uid));
  EXPECT_FALSE(MatchResults(t.m_Server.Store()).Result(room, -77)) << "a bot is no account";

  // Round summaries from the master; Cid, out early, leaves the running match: nothing yet.
  EXPECT_EQ(ann.Status("15011", {{"data", cid.Uid() + ",1,1001:1|" + ann.Uid() + ",2,|-77,3,|" + bob.Uid() + ",4,"}}), "1");
  const Purse cidBefore = PurseOf(t, cid);
  EXPECT_EQ(cid.Status("15004"), "1");
  cid.Call("12002");
  EXPECT_EQ(PurseOf(t, cid), cidBefore) << "no result while the match runs";

  // The end, then the last round's summary from the player who ended it.
  t.m_Now += 600;
  EXPECT_EQ(ann.Status("15013", {{"roomId", S(room)}}), "1");
  const std::string final = bob.Uid() + ",1,2001:2.1003:1|" + ann.Uid() + ",2,1001:3|-77,3,|" + cid.Uid() + ",4,";
  EXPECT_EQ(cid.Status("15011", {{"data", "forged"}}), "0") << "only the ender sends the final summary";
  EXPECT_EQ(ann.Status("15011", {{"data", final}}), "1");
  EXPECT_EQ(ann.Status("15011", {{"data", ann.Uid() + ",1,|" + bob.Uid() + ",2,"}}), "0") << "one final summary";
  EXPECT_EQ(SocialStore(t.m_Server.Store()).Room(room)->m_Summary, final);

  // The final summary settled all three, each with his own league: Bob's place 1 in league 1
  // (40 trophies): +30 trophies, 24 candy, 50 experience, one draw at 100; Ann's place 2 in
  // league 2 (120 trophies): +25, 28 candy, 55 experience. Their own requests after add nothing.
  EXPECT_EQ(PurseOf(t, bob), (Purse{70, 124, 140, 24, 1}));
  EXPECT_EQ(PurseOf(t, ann), (Purse{145, 128, 55, 28, 0}));
  EXPECT_EQ(bob.Status("15004"), "1");
  EXPECT_EQ(PurseOf(t, bob), (Purse{70, 124, 140, 24, 1}));
  ann.Call("12002");
  EXPECT_EQ(PurseOf(t, ann), (Purse{145, 128, 55, 28, 0}));
  // Cid, who left before the end and sends nothing more, was settled by the final summary with
  // his final place (4: no reward row).
  EXPECT_EQ(PurseOf(t, cid).trophy, cidBefore.trophy);
  const auto cidResult = MatchResults(t.m_Server.Store()).Result(room, cid.m_Uid);
  ASSERT_TRUE(cidResult);
  EXPECT_TRUE(cidResult->m_Settled);
  EXPECT_EQ(cidResult->m_Rank, 4);
  cid.Call("12002");
  EXPECT_EQ(MatchResults(t.m_Server.Store()).Result(room, cid.m_Uid)->m_Rank, 4);

  // Once: sent again, nothing more.
  EXPECT_EQ(bob.Status("15004"), "1");
  bob.Call("12002");
  EXPECT_EQ(PurseOf(t, bob), (Purse{70, 124, 140, 24, 1}));

  // The records and the user data show it.
  const json record = bob.Call("12006", {{"toUid", bob.m_Uid}});
  EXPECT_EQ(record["pvpTimes"], "1");
  EXPECT_EQ(record["topOne"], "1");
  EXPECT_EQ(record["topThree"], "1");
  EXPECT_EQ(record["best_trophy"], "70");
  EXPECT_EQ(record["last_use_units"], (json{"2001", "1003"}));
  const json info = bob.Call("12002");
  EXPECT_EQ(info["trophy"], "70");
  EXPECT_EQ(info["candy"], "124");
  EXPECT_EQ(info["todayCandy"], "24");
  EXPECT_EQ(info["exp"], "140");
  EXPECT_EQ(ann.Call("12006", {{"toUid", ann.m_Uid}})["topOne"], "0");
}

TEST(GameServerResults, CandyStopsAtTheDailyCapAndTrophiesAtZero) {
  struct Case {
    const char* what;
    std::int64_t today;  // candy already got today
    bool yesterday;      // that candy was got the day before
    int place;
    std::int64_t trophy;
    Purse after;  // from 100 candy and trophy as given
  } cases[] = {
      {"well below the cap", 10, false, 1, 0, {30, 124, 50, 34, 0}},
      {"the cap cuts the reward", 40, false, 1, 0, {30, 110, 50, 50, 0}},
      {"the cap is reached", 50, false, 1, 0, {30, 100, 50, 50, 0}},
      {"past the cap", 70, false, 2, 0, {20, 100, 45, 70, 0}},
      {"yesterday's candy counts no more", 50, true, 1, 0, {30, 124, 50, 24, 0}},
      {"a loss takes trophies, never below 0", 0, false, 3, 4, {0, 118, 40, 18, 0}},
  };
  for (const Case& c : cases) {
    TestServer t(":memory:", WithRules());
    Player ann = Join(t, "device-A", "Ann", c.trophy), bob = Join(t, "device-B", "Bob");
    const std::int64_t day = MatchResults::DayOf(t.m_Now) - (c.yesterday ? 1 : 0);
    SetAccount(t, ann, ("today_candy = " + S(c.today) + ", candy_day = " + S(day)).c_str());
    const std::int64_t room = StartMatch({&ann, &bob});
    ASSERT_EQ(ann.Status("15013", {{"roomId", S(room)}}), "1");
    const std::string other = bob.Uid() + "," + S(c.place == 1 ? 2 : 1) + ",";
    const std::string mine = ann.Uid() + "," + S(c.place) + ",";
    ASSERT_EQ(ann.Status("15011", {{"data", c.place == 1 ? mine + "|" + other : other + "|" + mine + (c.place == 3 ? "|-9,2," : "")}}), "1");
    EXPECT_EQ(ann.Status("15004"), "1");
    EXPECT_EQ(PurseOf(t, ann), c.after) << c.what;
  }
}

TEST(GameServerResults, NoReportedEndOrNoReadableStandingsGiveNothing) {
  struct Case {
    const char* what;
    std::function<void(TestServer&, Player&, Player&, std::int64_t room)> play;
  } cases[] = {
      {"everyone leaves, nobody reports the end",
       [](TestServer&, Player& ann, Player& bob, std::int64_t) {
         ann.Status("15011", {{"data", ann.Uid() + ",1,|" + bob.Uid() + ",2,"}});
         ann.Status("15004");
         bob.Status("15004");
       }},
      {"standings that do not read",
       [](TestServer&, Player& ann, Player& bob, std::int64_t room) {
         ann.Status("15011", {{"data", ann.Uid() + ",1,|" + bob.Uid() + ",1,"}});  // two first places
         ann.Status("15013", {{"roomId", S(room)}});
       }},
      {"standings without the player",
       [](TestServer&, Player& ann, Player& bob, std::int64_t room) {
         ann.Status("15011", {{"data", bob.Uid() + ",1,|-4,2,"}});
         ann.Status("15013", {{"roomId", S(room)}});
       }},
      {"a final summary too late, a minute after the end",
       [](TestServer& t, Player& ann, Player& bob, std::int64_t room) {
         ann.Status("15013", {{"roomId", S(room)}});
         t.m_Now += 60;
         EXPECT_EQ(ann.Status("15011", {{"data", ann.Uid() + ",1,|" + bob.Uid() + ",2,"}}), "0");
       }},
  };
  for (const Case& c : cases) {
    TestServer t(":memory:", WithRules());
    Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob");
    const Purse before = PurseOf(t, ann);
    const std::int64_t room = StartMatch({&ann, &bob});
    c.play(t, ann, bob, room);
    t.m_Now += 3600;
    ann.Status("15004");
    ann.Call("12002");
    EXPECT_EQ(PurseOf(t, ann), before) << c.what;
    EXPECT_EQ(ann.Call("12006", {{"toUid", ann.m_Uid}})["pvpTimes"], "0") << c.what;
  }
}

TEST(GameServerResults, TheLastRoundWaitsForItsSummaryAndFriendMatchesGiveNothing) {
  TestServer t(":memory:", WithRules());
  Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob");
  const std::int64_t room = StartMatch({&ann, &bob});
  ann.Status("15011", {{"data", ann.Uid() + ",1,|" + bob.Uid() + ",2,"}});
  ASSERT_EQ(ann.Status("15013", {{"roomId", S(room)}}), "1");
  // Bob's own end comes before the last round's summary: he waits for it.
  EXPECT_EQ(bob.Status("15004"), "1");
  EXPECT_FALSE(MatchResults(t.m_Server.Store()).Result(room, bob.m_Uid)->m_Settled);
  ASSERT_EQ(ann.Status("15011", {{"data", bob.Uid() + ",1,|" + ann.Uid() + ",2,"}}), "1");
  bob.Call("12002");
  EXPECT_EQ(MatchResults(t.m_Server.Store()).Result(room, bob.m_Uid)->m_Rank, 1);
  // Without it (a match can end at a round's start, with no round left to report), the newest
  // standings count kFinalSummarySeconds after the end: the first player to send a request
  // after that settles the match's players, as an idle client's heartbeat does.
  Player cid = Join(t, "device-C", "Cid"), dan = Join(t, "device-D", "Dan"), eli = Join(t, "device-E", "Eli");
  for (const char* request : {"12002", "10001"}) {
    const std::int64_t second = StartMatch({&cid, &dan});
    cid.Status("15011", {{"data", dan.Uid() + ",1,|" + cid.Uid() + ",2,"}});
    ASSERT_EQ(cid.Status("15013", {{"roomId", S(second)}}), "1");
    cid.Status("15004");
    dan.Call("12002");
    EXPECT_FALSE(MatchResults(t.m_Server.Store()).Result(second, dan.m_Uid)->m_Settled);
    EXPECT_FALSE(MatchResults(t.m_Server.Store()).Result(second, cid.m_Uid)->m_Settled);
    t.m_Now += MatchResults::kFinalSummarySeconds;
    eli.Call("10001", {{"sid", eli.m_Sid}});
    EXPECT_FALSE(MatchResults(t.m_Server.Store()).Result(second, dan.m_Uid)->m_Settled) << "no match of the asker's";
    if (std::string(request) == "10001") dan.Call("10001", {{"sid", dan.m_Sid}});
    else dan.Call("12002");
    EXPECT_EQ(MatchResults(t.m_Server.Store()).Result(second, dan.m_Uid)->m_Rank, 1) << request;
    EXPECT_EQ(MatchResults(t.m_Server.Store()).Result(second, cid.m_Uid)->m_Rank, 2) << request;
  }

  // A friend room's battle records nobody.
  Player eve = Join(t, "device-G", "Eve"), fay = Join(t, "device-F", "Fay");
  ASSERT_EQ(eve.Status("14003", {{"toUid", fay.Uid()}}), "1");
  ASSERT_EQ(fay.Status("14008", {{"fromUid", eve.Uid()}}), "1");
  const std::int64_t friendly = std::stoll(eve.Call("15001", {{"fuid", fay.Uid()}})["roomId"].get<std::string>());
  ASSERT_EQ(fay.Status("15002", {{"roomId", S(friendly)}}), "1");
  ASSERT_EQ(eve.Status("15009"), "1");
  EXPECT_EQ(eve.Status("15011", {{"data", eve.Uid() + ",1,|" + fay.Uid() + ",2,"}}), "1");
  EXPECT_FALSE(MatchResults(t.m_Server.Store()).Result(friendly, eve.m_Uid));
}

TEST(GameServerResults, AServerWithoutTheTablesKeepsTheMatchForOneThatHasThem) {
  const std::filesystem::path db = std::filesystem::temp_directory_path() / ("qel-results-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(db);
  std::int64_t room = 0, now = 0;
  std::int64_t uid = 0;
  {
    TestServer t(db.string());
    Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob");
    uid = ann.m_Uid;
    room = StartMatch({&ann, &bob});
    ann.Status("15011", {{"data", ann.Uid() + ",1,|" + bob.Uid() + ",2,"}});
    ann.Status("15013", {{"roomId", S(room)}});
    ann.Status("15004");
    EXPECT_EQ(PurseOf(t, ann).trophy, 0);
    now = t.m_Now;
  }
  {
    TestServer t(db.string(), WithRules());
    t.m_Now = now + MatchResults::kFinalSummarySeconds;
    Player ann{&t, uid, t.Login("device-A").second, 100, "device-A"};
    ann.Call("12002");
    EXPECT_EQ(PurseOf(t, ann).trophy, 30);
  }
  std::filesystem::remove(db);
}

// The server's reading of the league tables answers what the client's league manager shows in
// the result rows, for every league and rank of the game data.
TEST(GameServerResults, TheServerReadsTheLeagueTablesAsTheClientDoes) {
  const char* dir = std::getenv("QEL_DATA_DIR");
  ASSERT_TRUE(dir && *dir);
  std::string error;
  const auto rules = LeagueRules::Load(dir, error);
  ASSERT_TRUE(rules) << error;

  ConfigLibInterface::Reset();
  std::ifstream keyFile(std::filesystem::path(dir) / "table.key");
  const std::string keyText((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
  TableKey key{};
  ASSERT_TRUE(TEA::ParseKeyText(keyText, key, error)) << error;
  ConfigLibInterface::Instance().SetTableKey(key);
  ConfigLibInterface::Instance().SetBytesHandler([dir](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    std::ifstream in(std::filesystem::path(dir) / "tables" / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  });
  const LeagueManager& leagues = LeagueManager::Instance();
  for (int score : {0, 1, 299, 300, 301, 999, 1500, 3599, 3600, 9000})
    for (int rank = 1; rank <= 8; ++rank) {
      const LeagueRules::Reward r = rules->RewardOf(score, rank);
      EXPECT_EQ(r.m_Score, leagues.LeagueReardScore(score, rank)) << score << " " << rank;
      EXPECT_EQ(r.m_Sweets, leagues.LeagueReardSweets(score, rank)) << score << " " << rank;
      EXPECT_EQ(r.m_Exp, leagues.LeagueReardExp(score, rank)) << score << " " << rank;
      EXPECT_EQ(rules->MaxSweets(score), leagues.LeagueMaxSweets(score)) << score;
    }
  ConfigLibInterface::Reset();

  // A folder without the tables is refused with its reason.
  EXPECT_FALSE(LeagueRules::Load(std::filesystem::temp_directory_path() / "qel-no-such-data", error));
  EXPECT_FALSE(error.empty());
}
