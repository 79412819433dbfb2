// The mail and leaderboard queries of the game server's store.
#include "gameserver/MailStore.h"

namespace {
// Runs the SQL for mails, candy balances and trophy ranks on the database shared with the account
// store. The mail methods that take a time compare against the cutoff now - kKeepSeconds, while
// the others ignore age. Collecting reads the candy, marks the mails and then credits the account,
// so these steps belong in one transaction. Ranks are computed in three places that must agree on
// one order, and the ranks kept at a season's start are read back for each ranked account.
constexpr std::string_view kMailColumns =
    "SELECT id, uid, from_uid, type, title, content, candy, read, received, time FROM mails ";
// A mail whose candy can still be collected: a reward type, candy, not collected, kept.
constexpr std::string_view kClaimable = "type IN (2, 4) AND candy > 0 AND received = 0 AND time > ?";
// Ends the WHERE clause of the account query in Ranking. RankOf and KeepSeasonStartRanks spell out
// the same filter and order, so a change here must be made there too.
constexpr std::string_view kRankOrder = "name != '' ORDER BY trophy DESC, uid ASC";

// Reads by position, counted from 0 in the order of kMailColumns; the two must change together.
MailRecord ReadMail(const SqliteStatement& st) {
  MailRecord m;
  m.m_Id = st.Int(0);
  m.m_Uid = st.Int(1);
  m.m_From = st.Int(2);
  m.m_Type = st.Int(3);
  m.m_Title = st.Text(4);
  m.m_Content = st.Text(5);
  m.m_Candy = st.Int(6);
  m.m_Read = st.Int(7) != 0;
  m.m_Received = st.Int(8) != 0;
  m.m_Time = st.Int(9);
  return m;
}
}  // namespace

std::int64_t MailStore::Send(const MailRecord& m) {
  // Leaves out id, read and received, so whatever the record holds in those fields is ignored.
  SqliteStatement(m_Db, "INSERT INTO mails (uid, from_uid, type, title, content, candy, time) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, m.m_Uid)
      .Bind(2, m.m_From)
      .Bind(3, m.m_Type)
      .Bind(4, m.m_Title)
      .Bind(5, m.m_Content)
      .Bind(6, m.m_Candy)
      .Bind(7, m.m_Time)
      .Run();
  return m_Db.LastInsertId();
}

std::vector<MailRecord> MailStore::MailsOf(std::int64_t uid) {
  // Does not filter by age; GetMails calls RemoveExpired first for that reason.
  SqliteStatement st(m_Db, std::string(kMailColumns) + "WHERE uid = ? ORDER BY id");
  st.Bind(1, uid);
  std::vector<MailRecord> out;
  while (st.Step()) out.push_back(ReadMail(st));
  return out;
}

void MailStore::RemoveExpired(std::int64_t uid, std::int64_t now) {
  // The exact opposite of the "time > ?" used elsewhere. At now = 1000000 the cutoff is 395200: a
  // mail sent then is removed, one sent at 395201 is kept.
  SqliteStatement(m_Db, "DELETE FROM mails WHERE uid = ? AND time <= ?").Bind(1, uid).Bind(2, now - kKeepSeconds).Run();
}

bool MailStore::MarkRead(std::int64_t uid, std::int64_t id, std::int64_t now) {
  SqliteStatement(m_Db, "UPDATE mails SET read = 1 WHERE id = ? AND uid = ? AND time > ?").Bind(1, id).Bind(2, uid).Bind(3, now - kKeepSeconds).Run();
  // SQLite counts matched rows even when the value stays the same, so a mail already read still
  // returns true.
  return m_Db.Changes() == 1;
}

std::int64_t MailStore::Claim(std::int64_t uid, std::int64_t id, std::int64_t now) {
  SqliteStatement st(m_Db, std::string("SELECT candy FROM mails WHERE id = ? AND uid = ? AND ") + std::string(kClaimable));
  st.Bind(1, id).Bind(2, uid).Bind(3, now - kKeepSeconds);
  // Covers a mail that is absent, another player's, expired, without candy or already collected.
  if (!st.Step()) return 0;
  const std::int64_t candy = st.Int(0);
  // The id alone is enough, as the query above checked the owner. Setting received makes a
  // repeated claim stop at that query.
  SqliteStatement(m_Db, "UPDATE mails SET received = 1, read = 1 WHERE id = ?").Bind(1, id).Run();
  AddCandy(uid, candy);
  return candy;
}

std::int64_t MailStore::ClaimAll(std::int64_t uid, std::int64_t now) {
  SqliteStatement st(m_Db, std::string("SELECT IFNULL(SUM(candy), 0) FROM mails WHERE uid = ? AND ") + std::string(kClaimable));
  st.Bind(1, uid).Bind(2, now - kKeepSeconds);
  const std::int64_t sum = st.Step() ? st.Int(0) : 0;
  if (sum <= 0) return 0;
  // Repeats the condition and cutoff of the sum, so exactly the mails added up are marked. Unlike
  // Claim it leaves read alone, so UnreadCount still counts those that were unread.
  SqliteStatement(m_Db, std::string("UPDATE mails SET received = 1 WHERE uid = ? AND ") + std::string(kClaimable))
      .Bind(1, uid)
      .Bind(2, now - kKeepSeconds)
      .Run();
  AddCandy(uid, sum);
  return sum;
}

bool MailStore::Delete(std::int64_t uid, std::int64_t id) {
  SqliteStatement(m_Db, "DELETE FROM mails WHERE id = ? AND uid = ?").Bind(1, id).Bind(2, uid).Run();
  return m_Db.Changes() == 1;
}

int MailStore::DeleteDone(std::int64_t uid) {
  // An uncollected mail of type 2 or 4 matches neither branch and stays, even when read; types 1
  // and 3 go even when unread.
  SqliteStatement(m_Db,
                  "DELETE FROM mails WHERE uid = ? AND ((read = 1 AND received = 1) OR (received = 0 AND type IN (1, 3)))")
      .Bind(1, uid)
      .Run();
  return m_Db.Changes();
}

std::int64_t MailStore::UnreadCount(std::int64_t uid, std::int64_t now) {
  SqliteStatement st(m_Db, "SELECT COUNT(*) FROM mails WHERE uid = ? AND read = 0 AND time > ?");
  st.Bind(1, uid).Bind(2, now - kKeepSeconds);
  return st.Step() ? st.Int(0) : 0;
}

void MailStore::AddCandy(std::int64_t uid, std::int64_t delta) {
  // Adds inside SQL, to the stored balance and not to a copy read earlier. Nothing stops it going
  // below zero, so a caller passing a negative delta checks the balance first, as EnterGauntlet
  // does.
  SqliteStatement(m_Db, "UPDATE accounts SET candy = candy + ? WHERE uid = ?").Bind(1, delta).Bind(2, uid).Run();
}

std::int64_t MailStore::StartRank(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT rank FROM season_start_ranks WHERE uid = ?");
  st.Bind(1, uid);
  return st.Step() ? st.Int(0) : 0;
}

std::vector<RankedAccount> MailStore::Ranking(std::int64_t rows) {
  std::vector<RankedAccount> out;
  std::int64_t rank = 0;
  for (Account& a : m_Store.Accounts(std::string(kRankOrder) + " LIMIT ?", [rows](SqliteStatement& st) { st.Bind(1, rows); })) {
    RankedAccount r{std::move(a), ++rank, 0};
    // The uid must come from r, because a has been moved from.
    r.m_StartRank = StartRank(r.m_Account.m_Uid);
    out.push_back(std::move(r));
  }
  return out;
}

// Counts the named accounts ahead and adds one. With uid 3 at 500 trophies and uids 5 and 9 at
// 400, uid 9 has two ahead and gets rank 3, uid 5 rank 2.
RankedAccount MailStore::RankOf(const Account& account) {
  SqliteStatement st(m_Db, "SELECT COUNT(*) FROM accounts WHERE name != '' AND (trophy > ? OR (trophy = ? AND uid < ?))");
  st.Bind(1, account.m_Trophy).Bind(2, account.m_Trophy).Bind(3, account.m_Uid);
  const std::int64_t ahead = st.Step() ? st.Int(0) : 0;
  return RankedAccount{account, ahead + 1, StartRank(account.m_Uid)};
}

void MailStore::KeepSeasonStartRanks() {
  // Clears the previous season first, so a player not ranked now reads as 0 from StartRank.
  m_Db.Exec("DELETE FROM season_start_ranks");
  m_Db.Exec(
      "INSERT INTO season_start_ranks (uid, rank) SELECT uid, ROW_NUMBER() OVER (ORDER BY trophy DESC, uid ASC) "
      "FROM accounts WHERE name != ''");
}
