// The store's schema steps and queries.
#include "gameserver/GameStore.h"

const std::vector<std::string_view>& GameStore::SchemaSteps() {
  static const std::vector<std::string_view> steps = {
      // 1: accounts, sessions and bug reports.
      R"sql(
        CREATE TABLE accounts (
          uid INTEGER PRIMARY KEY AUTOINCREMENT,
          device_id TEXT UNIQUE,
          social_id TEXT UNIQUE,
          name TEXT NOT NULL DEFAULT '',
          avatar INTEGER NOT NULL DEFAULT 0,
          gem INTEGER NOT NULL DEFAULT 0,
          candy INTEGER NOT NULL DEFAULT 0,
          trophy INTEGER NOT NULL DEFAULT 0,
          exp INTEGER NOT NULL DEFAULT 0,
          language INTEGER NOT NULL DEFAULT 0,
          created INTEGER NOT NULL);
        CREATE TABLE sessions (
          sid TEXT PRIMARY KEY,
          uid INTEGER NOT NULL REFERENCES accounts(uid),
          created INTEGER NOT NULL,
          replaced INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX sessions_by_uid ON sessions(uid);
        CREATE TABLE bug_reports (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          uid INTEGER NOT NULL,
          time INTEGER NOT NULL,
          text TEXT NOT NULL);
      )sql",
  };
  return steps;
}

GameStore::GameStore(const std::string& path) : m_Db(path) { m_Db.Migrate(SchemaSteps()); }

namespace {
constexpr std::string_view kAccountColumns =
    "SELECT uid, IFNULL(device_id, ''), IFNULL(social_id, ''), name, avatar, gem, candy, trophy, exp, language "
    "FROM accounts WHERE ";

Account ReadAccount(const SqliteStatement& st) {
  Account a;
  a.m_Uid = st.Int(0);
  a.m_DeviceId = st.Text(1);
  a.m_SocialId = st.Text(2);
  a.m_Name = st.Text(3);
  a.m_Avatar = st.Int(4);
  a.m_Gem = st.Int(5);
  a.m_Candy = st.Int(6);
  a.m_Trophy = st.Int(7);
  a.m_Exp = st.Int(8);
  a.m_Language = st.Int(9);
  return a;
}
}  // namespace

std::optional<Account> GameStore::OneAccount(std::string_view where, const std::function<void(SqliteStatement&)>& bind) {
  SqliteStatement st(m_Db, std::string(kAccountColumns) + std::string(where));
  bind(st);
  if (!st.Step()) return std::nullopt;
  return ReadAccount(st);
}

std::optional<Account> GameStore::AccountByUid(std::int64_t uid) {
  return OneAccount("uid = ?", [&](SqliteStatement& st) { st.Bind(1, uid); });
}
std::optional<Account> GameStore::AccountByDevice(std::string_view id) {
  return OneAccount("device_id = ?", [&](SqliteStatement& st) { st.Bind(1, id); });
}
std::optional<Account> GameStore::AccountBySocial(std::string_view id) {
  return OneAccount("social_id = ?", [&](SqliteStatement& st) { st.Bind(1, id); });
}

Account GameStore::CreateAccount(std::string_view deviceId, std::string_view socialId, std::int64_t now) {
  SqliteStatement st(m_Db, "INSERT INTO accounts (device_id, social_id, created) VALUES (?, ?, ?)");
  if (deviceId.empty()) st.BindNull(1);
  else st.Bind(1, deviceId);
  if (socialId.empty()) st.BindNull(2);
  else st.Bind(2, socialId);
  st.Bind(3, now);
  st.Run();
  return *AccountByUid(m_Db.LastInsertId());
}

void GameStore::AddSession(std::string_view sid, std::int64_t uid, std::int64_t now) {
  SqliteStatement(m_Db, "UPDATE sessions SET replaced = 1 WHERE uid = ?").Bind(1, uid).Run();
  SqliteStatement(m_Db, "INSERT INTO sessions (sid, uid, created) VALUES (?, ?, ?)").Bind(1, sid).Bind(2, uid).Bind(3, now).Run();
  SqliteStatement(m_Db,
                  "DELETE FROM sessions WHERE uid = ? AND rowid NOT IN "
                  "(SELECT rowid FROM sessions WHERE uid = ? ORDER BY rowid DESC LIMIT ?)")
      .Bind(1, uid)
      .Bind(2, uid)
      .Bind(3, kSessionsKept)
      .Run();
}

std::vector<SessionRecord> GameStore::SessionsOf(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT sid, uid, replaced FROM sessions WHERE uid = ? ORDER BY rowid DESC");
  st.Bind(1, uid);
  std::vector<SessionRecord> out;
  while (st.Step()) out.push_back(SessionRecord{st.Text(0), st.Int(1), st.Int(2) != 0});
  return out;
}

void GameStore::AddBugReport(std::int64_t uid, std::int64_t now, std::string_view text) {
  SqliteStatement(m_Db, "INSERT INTO bug_reports (uid, time, text) VALUES (?, ?, ?)").Bind(1, uid).Bind(2, now).Bind(3, text).Run();
}

std::vector<std::string> GameStore::BugReportsOf(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT text FROM bug_reports WHERE uid = ? ORDER BY id");
  st.Bind(1, uid);
  std::vector<std::string> out;
  while (st.Step()) out.push_back(st.Text(0));
  return out;
}
