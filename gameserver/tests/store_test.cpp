// The game server's SQLite store: schema migration, accounts, sessions, reports, persistence, and
// the keeping rules that bound what it holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gameserver/GameStore.h"
#include "gameserver/SocialStore.h"

namespace {
// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
  std::filesystem::path m_Path;
  TempFolder() {
    // mkdtemp overwrites the six X characters in place and creates the folder, so the pattern has
    // to be a writable string owned here.
    std::string pattern = (std::filesystem::temp_directory_path() / "qelstore-XXXXXX").string();
    m_Path = mkdtemp(pattern.data());
  }
  // Locals are destroyed in reverse order, so a store declared after the folder closes its
  // database file before the folder is deleted.
  ~TempFolder() { std::filesystem::remove_all(m_Path); }
};
}  // namespace

TEST(GameServerStore, MigratesAFreshDatabaseAndKeepsItAcrossOpens) {
  TempFolder folder;
  const std::string file = (folder.m_Path / "game.db").string();
  // Declared outside the inner block because the id has to outlive the first store and be compared
  // with what the second one reads.
  std::int64_t uid = 0;
  {
    GameStore store(file);
    // The stored version is a count of applied steps, so a fresh file has to end at the length of
    // the step list.
    EXPECT_EQ(store.Db().Version(), static_cast<int>(GameStore::SchemaSteps().size()));
    SqliteTransaction tx(store.Db());
    uid = store.CreateAccount("device-1", "", 100).m_Uid;
    store.AddBugReport(uid, 100, "crash");
    // Without this the account and report would be rolled back at the end of the block, and the
    // reopened file would hold neither.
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
  // The list is passed whole, with the old step first. Running that step again would fail because
  // table a exists, so success shows that only the second step ran.
  db.Migrate({"CREATE TABLE a (x INTEGER)", "ALTER TABLE a ADD COLUMN y INTEGER NOT NULL DEFAULT 7"});
  EXPECT_EQ(db.Version(), 2);
  SqliteStatement st(db, "SELECT x, y FROM a");
  ASSERT_TRUE(st.Step());
  // Columns count from 0, so this is y. The row was inserted before y existed and takes its
  // default of 7.
  EXPECT_EQ(st.Int(1), 7);
  // One known step against a stored version of 2 means the database is ahead of the code, which
  // has to be refused.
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
    // An empty string stands for the id an account lacks: the first account has only a device id,
    // this one only a social id.
    store.CreateAccount("", "FB_42", 1);
    tx.Commit();
  }
  EXPECT_TRUE(store.AccountByDevice("dev"));
  EXPECT_TRUE(store.AccountBySocial("FB_42"));
  // The two kinds of id are looked up apart, so a social id must not match as a device id.
  EXPECT_FALSE(store.AccountByDevice("FB_42"));
  {
    SqliteTransaction tx(store.Db());
    // The block ends without Commit, so the transaction's destructor has to undo this insert.
    store.CreateAccount("lost", "", 1);
  }
  EXPECT_FALSE(store.AccountByDevice("lost"));
  // Device ids are unique.
  SqliteTransaction tx(store.Db());
  // "dev" was committed in the first block, so this second insert meets an existing row.
  EXPECT_THROW(store.CreateAccount("dev", "", 2), SqliteError);
}

TEST(GameServerStore, ALoginReplacesTheEarlierSessionsAndKeepsAFew) {
  GameStore store(":memory:");
  SqliteTransaction tx(store.Db());
  const auto uid = store.CreateAccount("dev", "", 1).m_Uid;
  // Adds sid0 to sid5 at times 0 to 5, which is more than the store keeps for one account.
  for (int i = 0; i < 6; ++i) store.AddSession("sid" + std::to_string(i), uid, i);
  const auto sessions = store.SessionsOf(uid);
  ASSERT_EQ(sessions.size(), static_cast<std::size_t>(GameStore::kSessionsKept));
  // The list runs from newest to oldest, so the last login comes first and is the one session not
  // marked as replaced.
  EXPECT_EQ(sessions[0].m_Sid, "sid5");
  EXPECT_FALSE(sessions[0].m_Replaced);
  for (std::size_t i = 1; i < sessions.size(); ++i) EXPECT_TRUE(sessions[i].m_Replaced);
}

TEST(GameServerStore, BugReportsClosedRoomsAndUnnamedAccountsDoNotGrowWithoutBound) {
  GameStore store(":memory:");
  SqliteTransaction tx(store.Db());
  const std::int64_t now = 1700000000;
  const std::int64_t noisy = store.CreateAccount("noisy", "", now).m_Uid;
  const std::int64_t quiet = store.CreateAccount("quiet", "", now).m_Uid;
  store.AddBugReport(quiet, now, "the only one");
  // Five more than the cap are filed, numbered from 0 to cap + 4. They share one timestamp, so
  // time alone cannot tell which are the newest.
  for (int i = 0; i < GameStore::kBugReportsPerAccount + 5; ++i) store.AddBugReport(noisy, now, std::to_string(i));
  const auto kept = store.BugReportsOf(noisy);
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(GameStore::kBugReportsPerAccount));
  EXPECT_EQ(kept.back(), std::to_string(GameStore::kBugReportsPerAccount + 4));  // the newest stay
  // In all only the newest are kept, whoever sent them.
  std::vector<std::int64_t> senders;
  // The division rounds down and the extra sender makes up for it. With a total of 100 and 30 per
  // account, 100 / 30 + 1 = 4 senders would file 120 reports, enough to pass the total.
  for (int i = 0; i < GameStore::kBugReportsKept / GameStore::kBugReportsPerAccount + 1; ++i)
    senders.push_back(store.CreateAccount("many-" + std::to_string(i), "", now).m_Uid);
  for (const std::int64_t uid : senders)
    for (int i = 0; i < GameStore::kBugReportsPerAccount; ++i) store.AddBugReport(uid, now, "x");
  SqliteStatement count(store.Db(), "SELECT COUNT(*) FROM bug_reports");
  ASSERT_TRUE(count.Step());
  EXPECT_LE(count.Int(0), GameStore::kBugReportsKept);
  // The quiet account's single report is older than all the others, so the overall cap drops it
  // although that account stayed far below its own cap.
  EXPECT_TRUE(store.BugReportsOf(quiet).empty());

  // A room closed a day ago goes; one closed since stays. An account that never chose a name
  // and was not seen for a week goes with its sessions; named ones and recent ones stay.
  SocialStore social(store);
  const std::int64_t oldRoom = social.CreateRoom(RoomKind::Pvp, noisy, now), newRoom = social.CreateRoom(RoomKind::Pvp, noisy, now);
  // One second past the limit for accounts created at now, so those are just old enough to go.
  const std::int64_t later = now + GameStore::kUnnamedAccountSeconds + 1;
  // The two rooms sit on either side of the limit at the time of the clean-up: this one is a
  // second too old, the next has a minute left.
  social.CloseRoom(oldRoom, later - GameStore::kClosedRoomSeconds - 1);
  social.CloseRoom(newRoom, later - GameStore::kClosedRoomSeconds + 60);
  store.AddSession("old-session", quiet, now);
  // As old as the quiet account, so the name given on the next line is the only thing that can
  // save it.
  const std::int64_t named = store.CreateAccount("named", "", now).m_Uid;
  store.CreateUser(named, "Ann", 100, 10, 1);
  // Has no name either, but was created at the moment of the clean-up, so its age keeps it.
  const std::int64_t recent = store.CreateAccount("recent", "", later).m_Uid;
  EXPECT_GT(store.Housekeep(later), 0);
  EXPECT_FALSE(social.Room(oldRoom));
  EXPECT_TRUE(social.Room(newRoom));
  EXPECT_FALSE(store.AccountByUid(quiet));
  EXPECT_TRUE(store.SessionsOf(quiet).empty());
  EXPECT_TRUE(store.AccountByUid(named));
  EXPECT_TRUE(store.AccountByUid(recent));
  tx.Commit();
}
