// Settling PvP matches from the room's standings and the league tables.
#include "gameserver/MatchResults.h"

#include <algorithm>
#include <set>

#include "gameserver/Commands.h"
#include "gameserver/LeagueRules.h"
#include "gameserver/SocialStore.h"

namespace {

// Turns the stored round summary of a finished match into account changes, one time per player.
// AddPlayer records who fights, TakeFinalSummary may still replace the standings shortly after the
// end, and SettleFinished collects a player's due rooms for SettleMatch, which passes each
// unsettled row to Settle. The state between calls lives in the database: settled in match_players
// and final_summary in match_ends. Settle reads the summary through ParseStandings, takes the
// reward from the league rules, then writes the account and after it the match row.
constexpr std::size_t kMaxPlayers = 8;

// Empty pieces are kept, so "a||b" gives three pieces and an empty text gives one empty piece. The
// pieces are views into text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// An empty list gives an empty text, which the account update in Settle takes as "keep the units
// of the last match".
std::string JoinIds(const std::vector<std::int64_t>& ids) {
  std::string out;
  for (std::int64_t id : ids) {
    if (!out.empty()) out += ',';
    out += std::to_string(id);
  }
  return out;
}

}  // namespace

// One bad entry discards the whole summary, so a caller never sees partial standings. Places must
// lie in 1..n and differ, so n entries fill each place exactly once: three entries can only hold
// 1, 2 and 3.
std::optional<std::vector<Standing>> ParseStandings(std::string_view summary) {
  if (summary.empty()) return std::nullopt;
  const std::vector<std::string_view> entries = Split(summary, '|');
  if (entries.size() > kMaxPlayers) return std::nullopt;
  std::vector<Standing> out;
  std::set<std::int64_t> uids;
  std::set<int> places;
  for (std::string_view entry : entries) {
    const std::vector<std::string_view> fields = Split(entry, ',');
    if (fields.size() != 3) return std::nullopt;
    const auto uid = ParseDecimalText(fields[0], -0x80000000LL, 0x7FFFFFFFLL);
    const auto place = ParseDecimalText(fields[1], 1, static_cast<std::int64_t>(entries.size()));
    // The two empty checks come first because the inserts dereference the values; an insert that
    // reports false has met a duplicate.
    if (!uid || !place || !uids.insert(*uid).second || !places.insert(static_cast<int>(*place)).second) return std::nullopt;
    Standing s{*uid, static_cast<int>(*place), {}};
    // An empty board is valid. Without this check Split would give one empty item, which has no id
    // and count and would reject the summary.
    if (!fields[2].empty())
      for (std::string_view item : Split(fields[2], '.')) {
        const std::vector<std::string_view> parts = Split(item, ':');
        const auto id = parts.size() == 2 ? ParseDecimalText(parts[0], 1, 0x7FFF) : std::nullopt;
        const auto count = parts.size() == 2 ? ParseDecimalText(parts[1], 1, 64) : std::nullopt;
        if (!id || !count) return std::nullopt;
        // Counts are checked but not kept, and a repeated id is listed once: "5:1.7:2.5:3" gives 5
        // and 7.
        if (std::find(s.m_Units.begin(), s.m_Units.end(), *id) == s.m_Units.end()) s.m_Units.push_back(*id);
      }
    out.push_back(std::move(s));
  }
  return out;
}

// Rounds down also before 1970, where plain division would round towards zero: second -1 gives (-1
// - 86399) / 86400 = -1, not day 0.
std::int64_t MatchResults::DayOf(std::int64_t unixSeconds) { return unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400; }

// 1 January 1970 was a Thursday: three days on, weeks begin on Mondays.
std::int64_t MatchResults::WeekOf(std::int64_t unixSeconds) {
  // Sunday 4 January 1970 is day 3, so d is 6 and the week 0; Monday is day 4, so d is 7 and week
  // 1 begins.
  const std::int64_t d = DayOf(unixSeconds) + 3;
  return d >= 0 ? d / 7 : (d - 6) / 7;
}

void MatchResults::AddPlayer(std::int64_t roomId, std::int64_t uid, std::int64_t trophy) {
  // OR IGNORE skips a row that would break a uniqueness rule of the table, so a repeated start
  // does not overwrite the trophies recorded first.
  SqliteStatement(m_Db, "INSERT OR IGNORE INTO match_players (room_id, uid, start_trophy) VALUES (?, ?, ?)")
      .Bind(1, roomId)
      .Bind(2, uid)
      .Bind(3, trophy)
      .Run();
}

std::optional<std::int64_t> MatchResults::TakeFinalSummary(std::int64_t uid, std::string_view summary, std::int64_t now) {
  std::int64_t roomId = 0;
  {
    // Picks the newest match this player ended within the window that still lacks a final summary,
    // and only if he was recorded as one of its players. The inner block ends the query before the
    // writes below.
    SqliteStatement st(m_Db,
                       "SELECT room_id FROM match_ends e WHERE uid = ? AND time >= ? AND final_summary = 0 "
                       "AND EXISTS (SELECT 1 FROM match_players WHERE room_id = e.room_id AND uid = e.uid) "
                       "ORDER BY time DESC LIMIT 1");
    st.Bind(1, uid).Bind(2, now - kFinalSummarySeconds);
    if (!st.Step()) return std::nullopt;
    roomId = st.Int(0);
  }
  if (!SocialStore(m_Store).AddRoundSummary(roomId, uid, summary, now)) return std::nullopt;
  // Set only after the social store took the summary; a refused one leaves the match open for
  // another try. The flag also makes the match due for settling at once.
  SqliteStatement(m_Db, "UPDATE match_ends SET final_summary = 1 WHERE room_id = ?").Bind(1, roomId).Run();
  return roomId;
}

void MatchResults::SettleFinished(const LeagueRules* rules, std::int64_t uid, std::int64_t now) {
  if (!rules) return;
  std::vector<std::int64_t> rooms;
  {
    // The room ids are gathered before any settling, because SettleMatch updates the match_players
    // rows this query walks over. Older matches come first, so they use up the daily candy cap
    // first.
    SqliteStatement st(m_Db,
                       "SELECT p.room_id FROM match_players p JOIN match_ends e ON e.room_id = p.room_id "
                       "WHERE p.uid = ? AND p.settled = 0 AND (e.final_summary = 1 OR e.time <= ?) ORDER BY e.time");
    st.Bind(1, uid).Bind(2, now - kFinalSummarySeconds);
    while (st.Step()) rooms.push_back(st.Int(0));
  }
  for (std::int64_t room : rooms) SettleMatch(rules, room, now);
}

void MatchResults::SettleMatch(const LeagueRules* rules, std::int64_t roomId, std::int64_t now) {
  if (!rules) return;
  struct Waiting {
    std::int64_t m_Uid, m_StartTrophy;
    std::string m_Summary;
  };
  std::vector<Waiting> waiting;
  {
    // The readiness test is repeated here because SettleMatch can be called directly for a room. A
    // room without a recorded end drops out through the join, and rows already settled are
    // skipped, so a second call pays nothing twice.
    SqliteStatement st(m_Db,
                       "SELECT p.uid, p.start_trophy, r.summary FROM match_players p JOIN rooms r ON r.id = p.room_id "
                       "JOIN match_ends e ON e.room_id = p.room_id "
                       "WHERE p.room_id = ? AND p.settled = 0 AND (e.final_summary = 1 OR e.time <= ?) ORDER BY p.uid");
    st.Bind(1, roomId).Bind(2, now - kFinalSummarySeconds);
    while (st.Step()) waiting.push_back({st.Int(0), st.Int(1), st.Text(2)});
  }
  for (const Waiting& w : waiting) Settle(*rules, roomId, w.m_Uid, w.m_StartTrophy, w.m_Summary, now);
}

void MatchResults::Settle(const LeagueRules& rules, std::int64_t roomId, std::int64_t uid, std::int64_t startTrophy,
                          const std::string& summary, std::int64_t now) {
  const std::optional<Account> account = m_Store.AccountByUid(uid);
  const auto standings = ParseStandings(summary);
  const Standing* mine = nullptr;
  if (standings)
    for (const Standing& s : *standings)
      if (s.m_Uid == uid) mine = &s;
  // The row is marked settled even though nothing is paid; otherwise each later call would pick it
  // up again.
  if (!account || !mine) {
    SqliteStatement(m_Db, "UPDATE match_players SET settled = 1, time = ? WHERE room_id = ? AND uid = ?")
        .Bind(1, now)
        .Bind(2, roomId)
        .Bind(3, uid)
        .Run();
    return;
  }
  const int rank = mine->m_Place;
  // The league follows from the trophies at the match's start, not from the account's present
  // ones, which another match may have changed since.
  const LeagueRules::Reward reward = rules.RewardOf(startTrophy, rank);
  const std::int64_t day = DayOf(now), week = WeekOf(now);
  // The stored counters hold only for the day and week saved beside them; with any other day or
  // week they count as 0.
  const std::int64_t today = account->m_CandyDay == day ? account->m_TodayCandy : 0;
  const std::int64_t thisWeek = account->m_CandyWeek == week ? account->m_WeekCandy : 0;
  const std::int64_t room = rules.MaxSweets(startTrophy) - today;
  // With a cap of 100, 90 earned today and a reward of 25, room is 10 and candy 10. If today's
  // candy already exceeds the cap, room is negative and the player gets 0.
  const std::int64_t candy = room < 0 ? 0 : std::max<std::int64_t>(0, std::min<std::int64_t>(room, reward.m_Sweets));
  // With 10 trophies and a score of -25 the result is 0, not -15.
  const std::int64_t trophy = std::max<std::int64_t>(0, account->m_Trophy + reward.m_Score);
  const std::int64_t exp = account->m_Exp + std::max<std::int32_t>(0, reward.m_Exp);
  // Needs the experience before and after the match, since the draws come from the levels passed
  // between the two.
  const int draws = rules.DrawsReached(account->m_Exp, exp);
  // Numbered parameters let ?1 and ?11 be used twice. Candy and the counters are added to the
  // row's values, while trophies, experience and the day and week candy are written as the totals
  // worked out above.
  SqliteStatement(m_Db,
                  "UPDATE accounts SET trophy = ?1, best_trophy = MAX(best_trophy, ?1), candy = candy + ?2, today_candy = ?3, "
                  "candy_day = ?4, week_candy = ?5, candy_week = ?6, exp = ?7, scrape_times = scrape_times + ?8, "
                  "pvp_times = pvp_times + 1, top_one = top_one + ?9, top_three = top_three + ?10, "
                  "last_use_units = CASE WHEN ?11 = '' THEN last_use_units ELSE ?11 END WHERE uid = ?12")
      .Bind(1, trophy)
      .Bind(2, candy)
      .Bind(3, today + candy)
      .Bind(4, day)
      .Bind(5, thisWeek + candy)
      .Bind(6, week)
      .Bind(7, exp)
      .Bind(8, draws)
      .Bind(9, rank == 1 ? 1 : 0)
      .Bind(10, rank <= 3 ? 1 : 0)
      .Bind(11, JoinIds(mine->m_Units))
      .Bind(12, uid)
      .Run();
  // Stores the changes really applied, not the table's reward: a fall from 10 trophies to 0 is
  // kept as -10, and candy is the amount after the cap.
  SqliteStatement(m_Db,
                  "UPDATE match_players SET settled = 1, rank = ?, trophy = ?, candy = ?, exp = ?, time = ? WHERE room_id = ? AND uid = ?")
      .Bind(1, rank)
      .Bind(2, trophy - account->m_Trophy)
      .Bind(3, candy)
      .Bind(4, exp - account->m_Exp)
      .Bind(5, now)
      .Bind(6, roomId)
      .Bind(7, uid)
      .Run();
}

// None means the player was never recorded for the room; a match still waiting gives a record with
// m_Settled false.
std::optional<MatchResultRecord> MatchResults::Result(std::int64_t roomId, std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT start_trophy, settled, rank, trophy, candy, exp FROM match_players WHERE room_id = ? AND uid = ?");
  st.Bind(1, roomId).Bind(2, uid);
  if (!st.Step()) return std::nullopt;
  return MatchResultRecord{roomId, uid, st.Int(0), st.Int(1) != 0, static_cast<int>(st.Int(2)), st.Int(3), st.Int(4), st.Int(5)};
}
