// The game server's store on SQLite: accounts by device or social id with their names, avatars,
// currencies and records, sessions, bug reports, version notes per language, champion mastery,
// friends and the server's settings (maintenance, the gauntlet season). The social tables
// (applications, rooms, seats, chat) are reached through SocialStore.
// The schema is a list of numbered steps; a later feature appends its own step and an older
// database is brought up to date when the server starts. Callers wrap writes in a transaction.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  bool m_Marked = false;  // rated the game
  std::int64_t m_WeekCandy = 0;
  std::int64_t m_TodayCandy = 0;
  // The server's day and week (MatchResults::DayOf, WeekOf) the two count for.
  std::int64_t m_CandyDay = 0;
  std::int64_t m_CandyWeek = 0;
  // The friend room or match the player is in: its id (0 for none), whether it is a friend
  // room and whether its battle runs.
  std::int64_t m_RoomId = 0;
  bool m_RoomFriendly = false;
  bool m_RoomFighting = false;
  // The public record.
  std::int64_t m_BestTrophy = 0;
  std::int64_t m_Favorite = 0;  // unit id
  std::int64_t m_ScrapeTimes = 0;
  std::int64_t m_TopOne = 0;
  std::int64_t m_TopThree = 0;
  std::int64_t m_PvpTimes = 0;
  std::vector<std::int64_t> m_LastUseUnits;
};

struct VersionNote {
  std::string m_Version;
  std::string m_Content;
};

struct SessionRecord {
  std::string m_Sid;
  std::int64_t m_Uid = 0;
  bool m_Replaced = false;  // a later login of the same account took over
  std::int64_t m_LastUsed = 0;  // Unix seconds, to within kSessionTouchSeconds
  // Serials at or below this one had their replies dropped (the session's window moved on).
  std::int32_t m_RepliesFloor = 0;
};

// The answer a session was given for one serial, kept so that a resend of the same request is
// answered again instead of acted on twice.
struct ReplyRecord {
  std::string m_Request;  // the request's fingerprint (command and parameters)
  std::string m_Answer;   // the answer element as JSON text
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

  // Adds a live session; the account's earlier sessions are marked replaced (their replies
  // go), and only the newest few are kept.
  void AddSession(std::string_view sid, std::int64_t uid, std::int64_t now);
  // The account's sessions, newest first.
  std::vector<SessionRecord> SessionsOf(std::int64_t uid);
  // The session was used now: its last use moves on when it is kSessionTouchSeconds old.
  void TouchSession(std::string_view sid, std::int64_t now);
  // A session unused for kSessionIdleSeconds is over: its replies go; the record stays, so that
  // its client is told the session timed out.
  static bool SessionExpired(const SessionRecord& s, std::int64_t now) { return now - s.m_LastUsed > kSessionIdleSeconds; }
  void DropReplies(std::string_view sid);

  // Replies by session and serial. Adding one keeps only the session's newest kRepliesKept and
  // raises its floor past those dropped.
  std::optional<ReplyRecord> Reply(std::string_view sid, std::int32_t serial);
  void AddReply(std::string_view sid, std::int32_t serial, std::string_view request, std::string_view answer);

  // Keeps the newest kBugReportsPerAccount of the account and kBugReportsKept in all.
  void AddBugReport(std::int64_t uid, std::int64_t now, std::string_view text);
  std::vector<std::string> BugReportsOf(std::int64_t uid);

  // Names are unique among accounts that have one.
  bool NameTaken(std::string_view name);
  // A first name with the new player's purse and first avatar.
  void CreateUser(std::int64_t uid, std::string_view name, std::int64_t candy, std::int64_t gem, std::int64_t avatar);
  void SetMarked(std::int64_t uid);
  void SetSocialId(std::int64_t uid, std::string_view socialId);
  void SetRoom(std::int64_t uid, std::int64_t roomId, bool friendly, bool fighting);
  void AddBoughtAvatar(std::int64_t uid, std::int64_t avatar);
  std::vector<std::int64_t> BoughtAvatars(std::int64_t uid);
  // The notes of a language, oldest first; language 0's when that language has none.
  std::vector<VersionNote> VersionNotes(std::int64_t language);
  // Unit id to mastery level, by unit id.
  std::vector<std::pair<std::int64_t, std::int64_t>> Mastery(std::int64_t uid);
  void SetMastery(std::int64_t uid, std::int64_t unitId, std::int64_t level);
  void AddFriends(std::int64_t uid, std::int64_t friendUid);
  // The accounts of the player's friends, by uid.
  std::vector<Account> Friends(std::int64_t uid);
  // The accounts a query finds: `where` follows "WHERE" (a fixed text of the caller's, with
  // ? for every value, which bind fills).
  std::vector<Account> Accounts(std::string_view where, const std::function<void(SqliteStatement&)>& bind);

  // Presence: when the server last heard from each player, exact, in memory (see SocialStore).
  struct Heard {
    std::int64_t m_Last = 0;    // Unix seconds
    std::int64_t m_Stored = 0;  // what the store's copy was last set to
  };
  std::unordered_map<std::int64_t, Heard>& Presence() { return m_Presence; }

  // The server's settings by name; none when unset.
  std::optional<std::string> Setting(std::string_view key);
  void SetSetting(std::string_view key, std::string_view value);

  // Drops what is past its keeping time: rooms closed more than kClosedRoomSeconds ago and
  // accounts that never chose a name, unused for kUnnamedAccountSeconds, with their sessions.
  // Gives how many rows went.
  int Housekeep(std::int64_t now);

  static constexpr int kSessionsKept = 4;
  static constexpr std::int64_t kSessionIdleSeconds = 24 * 3600;
  static constexpr std::int64_t kSessionTouchSeconds = 60;
  static constexpr int kRepliesKept = 512;
  static constexpr int kBugReportsPerAccount = 20;
  static constexpr int kBugReportsKept = 10000;
  static constexpr std::int64_t kClosedRoomSeconds = 24 * 3600;
  static constexpr std::int64_t kUnnamedAccountSeconds = 7 * 24 * 3600;

 private:
  std::optional<Account> OneAccount(std::string_view where, const std::function<void(SqliteStatement&)>& bind);
  SqliteDb m_Db;
  std::unordered_map<std::int64_t, Heard> m_Presence;
};
