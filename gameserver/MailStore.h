// The mail and leaderboard part of the game server's store: the players' mails with their
// candy, read and collected marks and keeping time, candy moved from mails to the player, and
// the trophy ranking with the ranks kept at the start of the leaderboard season. It works on the
// GameStore's database; callers wrap writes in a transaction.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gameserver/GameStore.h"

struct MailRecord {
  std::int64_t m_Id = 0;
  std::int64_t m_Uid = 0;
  std::int64_t m_From = 0;
  std::int64_t m_Type = 1;  // 1 and 3 without reward, 2 and 4 with candy; 3 and 4 from the system
  std::string m_Title;
  std::string m_Content;
  std::int64_t m_Candy = 0;
  bool m_Read = false;
  bool m_Received = false;
  std::int64_t m_Time = 0;  // Unix seconds when sent
};

struct RankedAccount {
  Account m_Account;
  std::int64_t m_Rank = 0;       // 1 for the most trophies
  std::int64_t m_StartRank = 0;  // at the start of the season, 0 when not ranked then
};

class MailStore {
 public:
  explicit MailStore(GameStore& store) : m_Store(store), m_Db(store.Db()) {}

  static constexpr std::int64_t kKeepSeconds = 7 * 86400;
  static constexpr std::int64_t kLeaderboardRows = 100;

  // A new mail; its id.
  std::int64_t Send(const MailRecord& mail);
  // The player's mails, oldest first.
  std::vector<MailRecord> MailsOf(std::int64_t uid);
  void RemoveExpired(std::int64_t uid, std::int64_t now);
  bool MarkRead(std::int64_t uid, std::int64_t id, std::int64_t now);
  // The candy moved from that kept, uncollected reward mail to the player (0 when none moved).
  std::int64_t Claim(std::int64_t uid, std::int64_t id, std::int64_t now);
  // The same for every such mail of the player; the sum moved.
  std::int64_t ClaimAll(std::int64_t uid, std::int64_t now);
  bool Delete(std::int64_t uid, std::int64_t id);
  // Deletes the read and collected mails and those without a reward; how many went.
  int DeleteDone(std::int64_t uid);
  std::int64_t UnreadCount(std::int64_t uid, std::int64_t now);
  void AddCandy(std::int64_t uid, std::int64_t delta);

  // The named players by trophies (ties by the lower uid), at most `rows` of them.
  std::vector<RankedAccount> Ranking(std::int64_t rows);
  RankedAccount RankOf(const Account& account);
  // Keeps every named player's rank now as the season's start rank.
  void KeepSeasonStartRanks();

 private:
  std::int64_t StartRank(std::int64_t uid);
  GameStore& m_Store;
  SqliteDb& m_Db;
};
