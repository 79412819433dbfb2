// The game server's store on SQLite: accounts by device or social id, sessions and bug reports.
// The schema is a list of numbered steps; a later feature appends its own step and an older
// database is brought up to date when the server starts. Callers wrap writes in a transaction.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameserver/Sqlite.h"

struct Account {
  std::int64_t m_Uid = 0;
  std::string m_DeviceId;
  std::string m_SocialId;
  std::string m_Name;  // empty until the player chose one
  std::int64_t m_Avatar = 0;
  std::int64_t m_Gem = 0;
  std::int64_t m_Candy = 0;
  std::int64_t m_Trophy = 0;
  std::int64_t m_Exp = 0;
  std::int64_t m_Language = 0;
};

struct SessionRecord {
  std::string m_Sid;
  std::int64_t m_Uid = 0;
  bool m_Replaced = false;  // a later login of the same account took over
};

class GameStore {
 public:
  // Opens the database file (":memory:" for a private in-memory one) and migrates it.
  explicit GameStore(const std::string& path);

  SqliteDb& Db() { return m_Db; }
  // The schema steps, oldest first.
  static const std::vector<std::string_view>& SchemaSteps();

  std::optional<Account> AccountByUid(std::int64_t uid);
  std::optional<Account> AccountByDevice(std::string_view deviceId);
  std::optional<Account> AccountBySocial(std::string_view socialId);
  // A new account for a device id or a social id (the other one empty).
  Account CreateAccount(std::string_view deviceId, std::string_view socialId, std::int64_t now);

  // Adds a live session; the account's earlier sessions are marked replaced, and only the
  // newest few are kept.
  void AddSession(std::string_view sid, std::int64_t uid, std::int64_t now);
  // The account's sessions, newest first.
  std::vector<SessionRecord> SessionsOf(std::int64_t uid);

  void AddBugReport(std::int64_t uid, std::int64_t now, std::string_view text);
  std::vector<std::string> BugReportsOf(std::int64_t uid);

  static constexpr int kSessionsKept = 4;

 private:
  std::optional<Account> OneAccount(std::string_view where, const std::function<void(SqliteStatement&)>& bind);
  SqliteDb m_Db;
};
