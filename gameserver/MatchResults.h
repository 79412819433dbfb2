// The results of random PvP matches: what each player of a finished match gets, worked out by the
// server from the room's own reports and its own tables, never from a number a client sends.
//
// Rules:
// - The players of a match are the room's members that the match's start (15008) marks as
//   fighting; each is recorded with his trophies at that moment, which choose his league for the
//   match. Friend rooms and offline matches record nobody: their result rows show no rewards.
// - The standings are the room's newest round summary (15011, from the match's players, kept by
//   the social store). The master reports a round in the frame after its simulation ended it, so
//   the last round's summary comes right after the end (15013, kept as the match's end): it is
//   still taken, once, from the player who ended the match, within kFinalSummarySeconds of the
//   end.
// - A match's result is known once its end is recorded and either its final summary came or
//   kFinalSummarySeconds have passed since the end. A room that closes without a recorded end
//   (everyone left, nobody reported the end) gives nothing.
// - Each player is settled once per match. The final summary settles every player of the match
//   at once: those out earlier are home by then and may send nothing but heartbeats. Without it,
//   the first of the match's players to send his own match end (15004, sent when he is out, when
//   he leaves and when the result table opens), his user data (12002, which the client asks for
//   after every match and at every login) or a heartbeat (10001, every 10 s while the client is
//   idle) once kFinalSummarySeconds have passed settles them all. A player who left a running
//   match gets his final place: leaving while ahead wins nothing the simulation did not give
//   him.
// - His place is his position in the standings; a player the standings do not name, or
//   standings that do not read (fields, numbers, places 1..n once each, every uid once, at most
//   eight players), give him nothing.
// - With the place, from the league of his trophies at the start: trophies change by the rank's
//   trophy reward (never below 0) and the best trophies follow; candy is the rank's candy but no
//   more than the league's daily cap minus the candy he got today (nothing once the cap is
//   reached); account experience grows by the rank's experience, and every account level with an
//   avatar draw that it reaches adds a draw; the record counts the match, a first place and a
//   top-three place, and keeps the unit ids of his final board (unless it was empty).
// - Days and weeks are those of the server's clock in UTC; a week starts on Monday. The candy
//   of today and of the week start again from 0 when the day or the week changed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameserver/GameStore.h"

class LeagueRules;

// One player of a round summary "uid,place,id:n.id:n|...".
struct Standing {
  std::int64_t m_Uid = 0;  // a bot's is negative
  int m_Place = 0;
  std::vector<std::int64_t> m_Units;  // distinct unit ids, in the summary's order
};

// The standings of a summary; none when it does not read.
std::optional<std::vector<Standing>> ParseStandings(std::string_view summary);

// The result a player was settled with.
struct MatchResultRecord {
  std::int64_t m_RoomId = 0;
  std::int64_t m_Uid = 0;
  std::int64_t m_StartTrophy = 0;
  bool m_Settled = false;
  int m_Rank = 0;  // 0: the standings did not place him
  std::int64_t m_Trophy = 0, m_Candy = 0, m_Exp = 0;
};

class MatchResults {
 public:
  explicit MatchResults(GameStore& store) : m_Store(store), m_Db(store.Db()) {}

  static constexpr std::int64_t kFinalSummarySeconds = 30;

  // The match of the room begins with this player (his trophies now); a second start adds
  // nobody twice.
  void AddPlayer(std::int64_t roomId, std::int64_t uid, std::int64_t trophy);
  // The final summary of a match the player ended: kept as the room's standings when it comes
  // in time and no final one came yet. The room's id, or none when no such match waits for it.
  std::optional<std::int64_t> TakeFinalSummary(std::int64_t uid, std::string_view summary, std::int64_t now);
  // Settles every player not settled yet of each finished match of the player (nothing without
  // league rules).
  void SettleFinished(const LeagueRules* rules, std::int64_t uid, std::int64_t now);
  // Settles every player not settled yet of the room's match, once its result is known.
  void SettleMatch(const LeagueRules* rules, std::int64_t roomId, std::int64_t now);

  std::optional<MatchResultRecord> Result(std::int64_t roomId, std::int64_t uid);

  static std::int64_t DayOf(std::int64_t unixSeconds);
  static std::int64_t WeekOf(std::int64_t unixSeconds);

 private:
  void Settle(const LeagueRules& rules, std::int64_t roomId, std::int64_t uid, std::int64_t startTrophy, const std::string& summary,
              std::int64_t now);

  GameStore& m_Store;
  SqliteDb& m_Db;
};
