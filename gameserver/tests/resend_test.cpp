// Resends: a command that changed the store is answered from the reply written with it, even
// once the cache lost it or the server restarted; a serial sent again with another request is
// refused; a resend older than the session keeps replies for is refused rather than acted on;
// reads are run again; the cache stays within its bytes under a flood; a session that is over
// keeps nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestPosts.h"
#include "gameserver/SocialStore.h"

using nlohmann::json;

namespace {
struct TempDb {
  std::string m_Dir;
  TempDb() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qelresend-XXXXXX").string();
    m_Dir = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDb() { std::filesystem::remove_all(m_Dir); }
  std::string Path() const { return m_Dir + "/game.db"; }
};

ServerConfig SmallCache() {
  ServerConfig config = TestServer::Config();
  config.m_ReplayBytes = 4096;
  config.m_ReplaySessionBytes = 2048;
  return config;
}
}  // namespace

TEST(GameServerResend, AWriteIsAnsweredFromItsReplyAfterTheCacheLostItAndAfterARestart) {
  TempDb dir;
  ASSERT_FALSE(dir.m_Dir.empty());
  std::int64_t uid = 0;
  std::string sid;
  const std::vector<TestCommand> batch = {{5, "10003", {{"bug", "boom"}}}, {6, "12008", {{"lan", 4}}}};
  json first;
  {
    TestServer t(dir.Path(), SmallCache());
    std::tie(uid, sid) = t.Login("device-A");
    first = t.Call(Gateway::Logic, uid, sid, batch);
    ASSERT_EQ(first.size(), 2u);
    // Other sessions push this one's answers out of the small cache.
    for (int i = 0; i < 20; ++i) {
      const auto [u, s] = t.Login("flood-" + std::to_string(i));
      t.Call(Gateway::Logic, u, s, {{2, "10003", {{"bug", std::string(300, 'x')}}}});
    }
    EXPECT_LE(t.m_Server.Replay().Bytes(), 4096u);
    EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, batch), first);
    EXPECT_EQ(t.m_Server.ActedCount(10003), 21);
    EXPECT_EQ(t.m_Server.Store().BugReportsOf(uid), std::vector<std::string>{"boom"});
  }
  TestServer t(dir.Path(), SmallCache());
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, batch), first);
  EXPECT_EQ(t.m_Server.ActedCount(10003), 0);
  EXPECT_EQ(t.m_Server.Store().BugReportsOf(uid), std::vector<std::string>{"boom"});
}

TEST(GameServerResend, ASerialSentAgainWithAnotherRequestIsRefused) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  SqliteStatement(t.m_Server.Store().Db(), "UPDATE accounts SET name = 'Ann' WHERE uid = ?").Bind(1, uid).Run();
  ASSERT_EQ(t.Call(Gateway::Logic, uid, sid, {{2, "12008", {{"lan", 3}}}})[0]["r"], 0);
  struct Case {
    const char* what;
    TestCommand command;
    std::int64_t result;
  };
  const Case cases[] = {
      {"another command", {2, "12002"}, ResultCode::kSerialReused},
      {"other parameters", {2, "12008", {{"lan", 5}}}, ResultCode::kSerialReused},
      {"the same request", {2, "12008", {{"lan", 3}}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {c.command})[0]["r"], c.result) << c.what;
  EXPECT_EQ(t.m_Server.ActedCount(12008), 1);
  EXPECT_EQ(t.m_Server.Store().AccountByUid(uid)->m_Language, 3);

  // A read keeps no reply: sent again it runs again, and the serial may then carry a write,
  // which acts (nothing was acted on under it).
  const auto read = t.Call(Gateway::Logic, uid, sid, {{3, "12002"}});
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{3, "12002"}}), read);
  EXPECT_EQ(t.m_Server.ActedCount(12002), 2);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{3, "12008", {{"lan", 7}}}})[0]["r"], 0);
  EXPECT_EQ(t.m_Server.Store().AccountByUid(uid)->m_Language, 7);
}

TEST(GameServerResend, AResendOlderThanTheKeptRepliesIsRefusedNotActedAgain) {
  TestServer t(":memory:", SmallCache());
  const auto [uid, sid] = t.Login("device-A");
  const int n = GameStore::kRepliesKept + 10;
  for (int serial = 2; serial < 2 + n; ++serial)
    ASSERT_EQ(t.Call(Gateway::Logic, uid, sid, {{serial, "10003", {{"bug", std::to_string(serial)}}}})[0]["r"], 0);
  SqliteStatement kept(t.m_Server.Store().Db(), "SELECT COUNT(*) FROM replies WHERE sid = ?");
  kept.Bind(1, sid);
  ASSERT_TRUE(kept.Step());
  EXPECT_EQ(kept.Int(0), GameStore::kRepliesKept);
  const int acted = t.m_Server.ActedCount(10003);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{2, "10003", {{"bug", "2"}}}})[0]["r"], ResultCode::kResendForgotten);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{n + 1, "10003", {{"bug", std::to_string(n + 1)}}}})[0]["r"], 0);
  EXPECT_EQ(t.m_Server.ActedCount(10003), acted);
}

TEST(GameServerResend, TheCacheStaysWithinItsBytesUnderAFloodOfLargeAnswers) {
  ReplayCache cache(ReplayCache::Limits{64u << 10, 8u << 10, 300});
  const std::string answer(1000, 'a');
  for (int session = 0; session < 200; ++session)
    for (int serial = 1; serial <= 50; ++serial) {
      const std::string key = ReplayCache::SessionKey(std::to_string(session));
      cache.Store(key, serial, "fp", answer, 0);
      ASSERT_LE(cache.BytesOf(key), 8u << 10);
      ASSERT_LE(cache.Bytes(), 64u << 10);
    }
  // The newest entries stayed; one too large for a session is not kept at all.
  EXPECT_TRUE(cache.Find(ReplayCache::SessionKey("199"), 50, 0));
  EXPECT_FALSE(cache.Find(ReplayCache::SessionKey("0"), 50, 0));
  cache.Store(ReplayCache::SessionKey("big"), 1, "fp", std::string(9000, 'b'), 0);
  EXPECT_FALSE(cache.Find(ReplayCache::SessionKey("big"), 1, 0));
  cache.Forget(ReplayCache::SessionKey("199"));
  EXPECT_EQ(cache.BytesOf(ReplayCache::SessionKey("199")), 0u);

  // On the server, reads keep nothing, so a post of 256 leaderboards adds nothing either.
  TestServer t;
  Player ann = Join(t, "device-A", "Ann");
  std::vector<TestCommand> leaderboards;
  for (int serial = 100; serial < 356; ++serial) leaderboards.push_back({serial, "13001"});
  const std::size_t before = t.m_Server.Replay().Bytes();
  EXPECT_EQ(t.Call(Gateway::Logic, ann.m_Uid, ann.m_Sid, leaderboards).size(), 256u);
  EXPECT_LT(t.m_Server.Replay().Bytes(), before + 4096);
}

TEST(GameServerResend, AnExpiredSessionIsToldSoAndKeepsNoReplies) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  ASSERT_EQ(t.Call(Gateway::Logic, uid, sid, {{2, "10003", {{"bug", "x"}}}})[0]["r"], 0);
  // Used now and then, a session lives on.
  t.m_Now += GameStore::kSessionIdleSeconds - 10;
  ASSERT_EQ(t.Call(Gateway::Logic, uid, sid, {{3, "10001", {{"sid", sid}}}})[0]["r"], 0);
  t.m_Now += GameStore::kSessionIdleSeconds - 10;
  ASSERT_EQ(t.Call(Gateway::Logic, uid, sid, {{4, "10001", {{"sid", sid}}}})[0]["r"], 0);
  t.m_Now += GameStore::kSessionIdleSeconds + 1;
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{5, "10001", {{"sid", sid}}}})[0]["r"], ResultCode::kSessionTimedOut);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{2, "10003", {{"bug", "x"}}}})[0]["r"], ResultCode::kSessionTimedOut);
  EXPECT_FALSE(t.m_Server.Store().Reply(sid, 2));
  // A new login goes on.
  const auto [again, fresh] = t.Login("device-A", 6);
  EXPECT_EQ(again, uid);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, fresh, {{7, "10001", {{"sid", fresh}}}})[0]["r"], 0);
}

TEST(GameServerResend, ReadsWriteNothingAndThePresenceIsStoredWithACommandNowAndThen) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann");
  SqliteDb& db = t.m_Server.Store().Db();
  const auto stored = [&] {
    SqliteStatement st(db, "SELECT last_seen FROM accounts WHERE uid = ?");
    st.Bind(1, ann.m_Uid);
    return st.Step() ? st.Int(0) : -1;
  };
  const std::int64_t joined = t.m_Now;
  const std::int64_t before = db.TotalChanges();
  for (int i = 0; i < 5; ++i) {
    t.m_Now += 5;
    ann.Call("12002");
    ann.Heartbeat();
  }
  EXPECT_EQ(db.TotalChanges(), before) << "reads within the presence's write interval write nothing";
  EXPECT_EQ(stored(), joined);
  t.m_Now += SocialStore::kPresenceWriteSeconds;
  ann.Heartbeat();
  EXPECT_EQ(stored(), t.m_Now);
  // Online is exact all the same: heard from 59 s ago is online, 61 s ago is not.
  Player bob = Join(t, "device-B", "Bob");
  t.m_Now += SocialStore::kOnlineSeconds - 1;
  EXPECT_TRUE(SocialStore(t.m_Server.Store()).IsOnline(ann.m_Uid, t.m_Now));
  t.m_Now += 2;
  EXPECT_FALSE(SocialStore(t.m_Server.Store()).IsOnline(ann.m_Uid, t.m_Now));
  (void)bob;
}
