// The game server's SQLite store: schema migration, accounts, sessions, reports, persistence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gameserver/GameStore.h"

namespace {
// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
  std::filesystem::path m_Path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qelstore-XXXXXX").string();
    m_Path = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(m_Path); }
};
}  // namespace

TEST(GameServerStore, MigratesAFreshDatabaseAndKeepsItAcrossOpens) {
  TempFolder folder;
  const std::string file = (folder.m_Path / "game.db").string();
  std::int64_t uid = 0;
  {
    GameStore store(file);
    EXPECT_EQ(store.Db().Version(), static_cast<int>(GameStore::SchemaSteps().size()));
    SqliteTransaction tx(store.Db());
    uid = store.CreateAccount("device-1", "", 100).m_Uid;
    store.AddBugReport(uid, 100, "crash");
    tx.Commit();
  }
  GameStore again(file);  // nothing left to migrate
  EXPECT_EQ(again.AccountByDevice("device-1")->m_Uid, uid);
  EXPECT_EQ(again.BugReportsOf(uid), std::vector<std::string>{"crash"});
}

TEST(GameServerStore, RunsOnlyTheStepsPastTheStoredVersionAndRefusesANewerSchema) {
  SqliteDb db(":memory:");
  db.Migrate({"CREATE TABLE a (x INTEGER)"});
  db.Exec("INSERT INTO a VALUES (1)");
  db.Migrate({"CREATE TABLE a (x INTEGER)", "ALTER TABLE a ADD COLUMN y INTEGER NOT NULL DEFAULT 7"});
  EXPECT_EQ(db.Version(), 2);
  SqliteStatement st(db, "SELECT x, y FROM a");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Int(1), 7);
  EXPECT_THROW(db.Migrate({"CREATE TABLE a (x INTEGER)"}), SqliteError);
  // A failing step leaves the version where it was.
  EXPECT_THROW(db.Migrate({"CREATE TABLE a (x INTEGER)", "ALTER TABLE a ADD COLUMN y INTEGER", "NOT SQL"}), SqliteError);
  EXPECT_EQ(db.Version(), 2);
}

TEST(GameServerStore, FindsAccountsByEitherIdAndRollsBackUncommittedWrites) {
  GameStore store(":memory:");
  {
    SqliteTransaction tx(store.Db());
    store.CreateAccount("dev", "", 1);
    store.CreateAccount("", "FB_42", 1);
    tx.Commit();
  }
  EXPECT_TRUE(store.AccountByDevice("dev"));
  EXPECT_TRUE(store.AccountBySocial("FB_42"));
  EXPECT_FALSE(store.AccountByDevice("FB_42"));
  {
    SqliteTransaction tx(store.Db());
    store.CreateAccount("lost", "", 1);
  }
  EXPECT_FALSE(store.AccountByDevice("lost"));
  // Device ids are unique.
  SqliteTransaction tx(store.Db());
  EXPECT_THROW(store.CreateAccount("dev", "", 2), SqliteError);
}

TEST(GameServerStore, ALoginReplacesTheEarlierSessionsAndKeepsAFew) {
  GameStore store(":memory:");
  SqliteTransaction tx(store.Db());
  const auto uid = store.CreateAccount("dev", "", 1).m_Uid;
  for (int i = 0; i < 6; ++i) store.AddSession("sid" + std::to_string(i), uid, i);
  const auto sessions = store.SessionsOf(uid);
  ASSERT_EQ(sessions.size(), static_cast<std::size_t>(GameStore::kSessionsKept));
  EXPECT_EQ(sessions[0].m_Sid, "sid5");
  EXPECT_FALSE(sessions[0].m_Replaced);
  for (std::size_t i = 1; i < sessions.size(); ++i) EXPECT_TRUE(sessions[i].m_Replaced);
}
