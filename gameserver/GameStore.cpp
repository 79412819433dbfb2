// The store's schema steps and queries.
#include "gameserver/GameStore.h"

// Keeps the server's accounts, sessions, replies, rooms, settings and the rest in one SQLite
// database. The constructor brings the schema up to date, and each method then runs one or a few
// statements with bound values. No method opens a transaction, so a caller of AddSession, AddReply
// or Housekeep, whose statements belong together, has to hold one. Sessions, replies and bug
// reports are trimmed as new ones are added, while old closed rooms and abandoned accounts wait
// for Housekeep. Replies name their session without a foreign key, so they have to be deleted
// before the session rows that lead to them.
const std::vector<std::string_view>& GameStore::SchemaSteps() {
  // Each step builds on those before it: step 5, for one, alters sessions from step 1 and rooms
  // from step 3. CREATE TABLE and ADD COLUMN fail when run twice on the same database, so a schema
  // change belongs in a new step at the end, not in one that databases have already been through.
  // The views point at string literals, which live as long as the program.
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
      // 2: the player's profile and record, rooms, avatars, version notes, mastery, friends
      // and the server's settings with their first values.
      R"sql(
        ALTER TABLE accounts ADD COLUMN marked INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN week_candy INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN today_candy INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN room_id INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN room_friendly INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN room_fighting INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN best_trophy INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN favorite INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN scrape_times INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN top_one INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN top_three INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN pvp_times INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN last_use_units TEXT NOT NULL DEFAULT '';
        CREATE UNIQUE INDEX accounts_by_name ON accounts(name) WHERE name != '';
        CREATE TABLE bought_avatars (
          uid INTEGER NOT NULL REFERENCES accounts(uid),
          avatar INTEGER NOT NULL,
          PRIMARY KEY (uid, avatar));
        CREATE TABLE version_notes (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          language INTEGER NOT NULL,
          version TEXT NOT NULL,
          content TEXT NOT NULL);
        CREATE TABLE mastery (
          uid INTEGER NOT NULL REFERENCES accounts(uid),
          unit_id INTEGER NOT NULL,
          level INTEGER NOT NULL,
          PRIMARY KEY (uid, unit_id));
        CREATE TABLE friends (
          uid INTEGER NOT NULL REFERENCES accounts(uid),
          friend_uid INTEGER NOT NULL REFERENCES accounts(uid),
          PRIMARY KEY (uid, friend_uid));
        CREATE TABLE settings (
          key TEXT PRIMARY KEY,
          value TEXT NOT NULL);
        INSERT INTO settings (key, value) VALUES
          ('maintenance_starts_at', '0'), ('maintenance_active', '0'),
          ('season_units', '1001,1004,1007'), ('season_cost', '50'), ('season_seconds', '604800');
        INSERT INTO version_notes (language, version, content) VALUES
          (0, '0.0.15', 'Friend rooms: invite your friends and chat before the battle.'),
          (0, '0.0.16', 'The gauntlet: an exhibition fight of the season''s champions.'),
          (0, '0.0.17', 'Leagues and the season leaderboard.');
      )sql",
      // 3: presence, friend applications, rooms with their seats and invitations, chat lines
      // per room, and the avatars a draw can give.
      R"sql(
        ALTER TABLE accounts ADD COLUMN last_seen INTEGER NOT NULL DEFAULT 0;
        CREATE INDEX accounts_by_trophy ON accounts(trophy);
        CREATE TABLE friend_applications (
          from_uid INTEGER NOT NULL REFERENCES accounts(uid),
          to_uid INTEGER NOT NULL REFERENCES accounts(uid),
          time INTEGER NOT NULL,
          PRIMARY KEY (from_uid, to_uid));
        CREATE INDEX friend_applications_to ON friend_applications(to_uid);
        CREATE TABLE rooms (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          kind INTEGER NOT NULL,
          host_uid INTEGER NOT NULL,
          fighting INTEGER NOT NULL DEFAULT 0,
          closed INTEGER NOT NULL DEFAULT 0,
          created INTEGER NOT NULL,
          summary TEXT NOT NULL DEFAULT '');
        CREATE TABLE room_seats (
          room_id INTEGER NOT NULL REFERENCES rooms(id),
          seat INTEGER NOT NULL,
          uid INTEGER NOT NULL REFERENCES accounts(uid),
          joined INTEGER NOT NULL,
          invited_by INTEGER NOT NULL DEFAULT 0,
          time INTEGER NOT NULL,
          PRIMARY KEY (room_id, seat),
          UNIQUE (room_id, uid));
        CREATE INDEX room_seats_by_uid ON room_seats(uid);
        CREATE TABLE chat_lines (
          room_id INTEGER NOT NULL REFERENCES rooms(id),
          line_id INTEGER NOT NULL,
          kind INTEGER NOT NULL,
          system_type INTEGER NOT NULL DEFAULT 0,
          uid INTEGER NOT NULL,
          name TEXT NOT NULL,
          avatar INTEGER NOT NULL,
          message TEXT NOT NULL,
          time INTEGER NOT NULL,
          PRIMARY KEY (room_id, line_id));
        INSERT INTO settings (key, value) VALUES ('avatar_draw_pool', '2,3,4,5,6,7,8');
      )sql",
      // 4: mails with their candy and marks, and the leaderboard ranks at the start of the
      // running leaderboard season (what a row's rise is measured against).
      R"sql(
        CREATE TABLE mails (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          uid INTEGER NOT NULL REFERENCES accounts(uid),
          from_uid INTEGER NOT NULL DEFAULT 0,
          type INTEGER NOT NULL,
          title TEXT NOT NULL,
          content TEXT NOT NULL,
          candy INTEGER NOT NULL DEFAULT 0,
          read INTEGER NOT NULL DEFAULT 0,
          received INTEGER NOT NULL DEFAULT 0,
          time INTEGER NOT NULL);
        CREATE INDEX mails_by_uid ON mails(uid);
        CREATE TABLE season_start_ranks (
          uid INTEGER PRIMARY KEY REFERENCES accounts(uid),
          rank INTEGER NOT NULL);
        INSERT INTO settings (key, value) VALUES ('leaderboard_seconds', '1209600'), ('leaderboard_season', '0');
      )sql",
      // 5: the replies a session may be answered again from, sessions' last use, when rooms
      // closed, the PvP joins by unknown ids, and the indexes the keeping rules need.
      R"sql(
        ALTER TABLE sessions ADD COLUMN last_used INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE sessions ADD COLUMN replies_floor INTEGER NOT NULL DEFAULT 0;
        UPDATE sessions SET last_used = created;
        CREATE TABLE replies (
          sid TEXT NOT NULL,
          serial INTEGER NOT NULL,
          request TEXT NOT NULL,
          answer TEXT NOT NULL,
          PRIMARY KEY (sid, serial)) WITHOUT ROWID;
        ALTER TABLE rooms ADD COLUMN closed_at INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN join_misses INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN join_misses_since INTEGER NOT NULL DEFAULT 0;
        CREATE INDEX rooms_by_closed_at ON rooms(closed_at) WHERE closed = 1;
        CREATE INDEX bug_reports_by_uid ON bug_reports(uid);
        CREATE INDEX accounts_unnamed ON accounts(last_seen) WHERE name = '';
      )sql",
      // 6: every round summary of a room's match, in the order they came, each under the player
      // whose session sent it, and the end of a room's match, under the player who ended it; both
      // kept as long as their room.
      R"sql(
        CREATE TABLE round_summaries (
          room_id INTEGER NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
          seq INTEGER NOT NULL,
          uid INTEGER NOT NULL,
          summary TEXT NOT NULL,
          time INTEGER NOT NULL,
          PRIMARY KEY (room_id, seq));
        CREATE TABLE match_ends (
          room_id INTEGER PRIMARY KEY REFERENCES rooms(id) ON DELETE CASCADE,
          uid INTEGER NOT NULL,
          time INTEGER NOT NULL);
      )sql",
      // 7: the players of each PvP match with what they were settled with, whether the final
      // summary of an ended match came, and the day and week the account's candy of today and
      // of the week count for.
      R"sql(
        CREATE TABLE match_players (
          room_id INTEGER NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
          uid INTEGER NOT NULL,
          start_trophy INTEGER NOT NULL,
          settled INTEGER NOT NULL DEFAULT 0,
          rank INTEGER NOT NULL DEFAULT 0,
          trophy INTEGER NOT NULL DEFAULT 0,
          candy INTEGER NOT NULL DEFAULT 0,
          exp INTEGER NOT NULL DEFAULT 0,
          time INTEGER NOT NULL DEFAULT 0,
          PRIMARY KEY (room_id, uid));
        CREATE INDEX match_players_waiting ON match_players(uid) WHERE settled = 0;
        ALTER TABLE match_ends ADD COLUMN final_summary INTEGER NOT NULL DEFAULT 0;
        CREATE INDEX match_ends_by_uid ON match_ends(uid);
        ALTER TABLE accounts ADD COLUMN candy_day INTEGER NOT NULL DEFAULT 0;
        ALTER TABLE accounts ADD COLUMN candy_week INTEGER NOT NULL DEFAULT 0;
      )sql",
  };
  return steps;
}

// Migration comes before any query, since the statements below name columns that only the later
// steps add.
GameStore::GameStore(const std::string& path) : m_Db(path) { m_Db.Migrate(SchemaSteps()); }

namespace {
// ReadAccount takes these columns by position, so a new one goes at the end of both. IFNULL turns
// a missing device or social id into an empty string. The text stops at WHERE, so whoever uses it
// has to add a condition.
constexpr std::string_view kAccountColumns =
    "SELECT uid, IFNULL(device_id, ''), IFNULL(social_id, ''), name, avatar, gem, candy, trophy, exp, language, "
    "marked, week_candy, today_candy, room_id, room_friendly, room_fighting, best_trophy, favorite, scrape_times, "
    "top_one, top_three, pvp_times, last_use_units, candy_day, candy_week FROM accounts WHERE ";

// Reads numbers separated by commas and skips the pieces that are none: "5,,x,7" gives 5 and 7.
// stoll stops at the first character that does not fit, so "12ab" counts as 12. An empty text
// gives an empty list.
std::vector<std::int64_t> NumberList(const std::string& text) {
  std::vector<std::int64_t> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    // Without this, a last piece with no comma after it would leave end at npos, start would wrap
    // round to 0, and the loop would begin again without end.
    if (end == std::string::npos) end = text.size();
    try {
      out.push_back(std::stoll(text.substr(start, end - start)));
    } catch (const std::exception&) {
    }
    start = end + 1;
  }
  return out;
}

// The statement must have just stepped onto a row of the kAccountColumns query.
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
  a.m_Marked = st.Int(10) != 0;
  a.m_WeekCandy = st.Int(11);
  a.m_TodayCandy = st.Int(12);
  a.m_RoomId = st.Int(13);
  a.m_RoomFriendly = st.Int(14) != 0;
  a.m_RoomFighting = st.Int(15) != 0;
  a.m_BestTrophy = st.Int(16);
  a.m_Favorite = st.Int(17);
  a.m_ScrapeTimes = st.Int(18);
  a.m_TopOne = st.Int(19);
  a.m_TopThree = st.Int(20);
  a.m_PvpTimes = st.Int(21);
  // The column holds comma-separated text, so a damaged entry is left out and does not spoil the
  // whole account.
  a.m_LastUseUnits = NumberList(st.Text(22));
  a.m_CandyDay = st.Int(23);
  a.m_CandyWeek = st.Int(24);
  return a;
}
}  // namespace

// The condition becomes part of the SQL text, so it should be fixed text with placeholders, and
// values go in through bind. Only the first row is read, which is enough for the unique columns it
// is used with here.
std::optional<Account> GameStore::OneAccount(std::string_view where, const std::function<void(SqliteStatement&)>& bind) {
  SqliteStatement st(m_Db, std::string(kAccountColumns) + std::string(where));
  bind(st);
  if (!st.Step()) return std::nullopt;
  return ReadAccount(st);
}

std::optional<Account> GameStore::AccountByUid(std::int64_t uid) {
  return OneAccount("uid = ?", [&](SqliteStatement& st) { st.Bind(1, uid); });
}
// CreateAccount stores NULL for a missing id, and = does not match NULL, so looking for an empty
// id does not find the accounts made without one. The same holds for the social id below.
std::optional<Account> GameStore::AccountByDevice(std::string_view id) {
  return OneAccount("device_id = ?", [&](SqliteStatement& st) { st.Bind(1, id); });
}
std::optional<Account> GameStore::AccountBySocial(std::string_view id) {
  return OneAccount("social_id = ?", [&](SqliteStatement& st) { st.Bind(1, id); });
}

Account GameStore::CreateAccount(std::string_view deviceId, std::string_view socialId, std::int64_t now) {
  SqliteStatement st(m_Db, "INSERT INTO accounts (device_id, social_id, created) VALUES (?, ?, ?)");
  // NULL and not an empty string, because a UNIQUE column takes any number of NULLs but only one
  // ''. With '' the second account without a device id could not be inserted.
  if (deviceId.empty()) st.BindNull(1);
  else st.Bind(1, deviceId);
  if (socialId.empty()) st.BindNull(2);
  else st.Bind(2, socialId);
  st.Bind(3, now);
  st.Run();
  // Reading the row back fills in the defaults of the columns the insert did not name. It must
  // follow the insert directly, as another insert would change the last id.
  return *AccountByUid(m_Db.LastInsertId());
}

// Makes this the account's one current session. The earlier ones are marked and not deleted at
// once, so that a post under one of them can still be recognised and told that it was replaced.
void GameStore::AddSession(std::string_view sid, std::int64_t uid, std::int64_t now) {
  // Goes first, while the session rows that lead to these replies are still there.
  SqliteStatement(m_Db, "DELETE FROM replies WHERE sid IN (SELECT sid FROM sessions WHERE uid = ?)").Bind(1, uid).Run();
  // Must come before the insert, or the new session would be marked as replaced too.
  SqliteStatement(m_Db, "UPDATE sessions SET replaced = 1 WHERE uid = ?").Bind(1, uid).Run();
  SqliteStatement(m_Db, "INSERT INTO sessions (sid, uid, created, last_used) VALUES (?, ?, ?, ?)")
      .Bind(1, sid)
      .Bind(2, uid)
      .Bind(3, now)
      .Bind(4, now)
      .Run();
  // Keeps the newest kSessionsKept rows, the new one among them, taking rowid as the order of
  // creation. If three were kept, rows 4, 7, 9 and 12 would lose row 4.
  SqliteStatement(m_Db,
                  "DELETE FROM sessions WHERE uid = ? AND rowid NOT IN "
                  "(SELECT rowid FROM sessions WHERE uid = ? ORDER BY rowid DESC LIMIT ?)")
      .Bind(1, uid)
      .Bind(2, uid)
      .Bind(3, kSessionsKept)
      .Run();
}

// Newest first, with replaced and expired sessions included; telling them apart is left to the
// caller. An account without sessions gives an empty list.
std::vector<SessionRecord> GameStore::SessionsOf(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT sid, uid, replaced, last_used, replies_floor FROM sessions WHERE uid = ? ORDER BY rowid DESC");
  st.Bind(1, uid);
  std::vector<SessionRecord> out;
  while (st.Step())
    out.push_back(SessionRecord{st.Text(0), st.Int(1), st.Int(2) != 0, st.Int(3), static_cast<std::int32_t>(st.Int(4))});
  return out;
}

// Writes only when the stored time is at least kSessionTouchSeconds old, which spares a busy
// session a write per command. If that were 60, a session last used at 1000 would be left alone at
// 1059 and updated at 1060. A clock that went back does not lower the time.
void GameStore::TouchSession(std::string_view sid, std::int64_t now) {
  SqliteStatement(m_Db, "UPDATE sessions SET last_used = ?1 WHERE sid = ?2 AND last_used <= ?1 - ?3")
      .Bind(1, now)
      .Bind(2, sid)
      .Bind(3, kSessionTouchSeconds)
      .Run();
}

// For sessions that are over. It does not raise replies_floor, so on a session still in use a
// dropped serial above the floor could be run a second time when it is sent again.
void GameStore::DropReplies(std::string_view sid) {
  SqliteStatement(m_Db, "DELETE FROM replies WHERE sid = ?").Bind(1, sid).Run();
}

// No result means only that no reply is kept. Whether the serial may be run is decided by the
// caller from the session's replies_floor.
std::optional<ReplyRecord> GameStore::Reply(std::string_view sid, std::int32_t serial) {
  SqliteStatement st(m_Db, "SELECT request, answer FROM replies WHERE sid = ? AND serial = ?");
  st.Bind(1, sid).Bind(2, serial);
  if (!st.Step()) return std::nullopt;
  return ReplyRecord{st.Text(0), st.Text(1)};
}

// Stores the reply, then trims the session to its kRepliesKept highest serials and raises the
// floor to the highest one removed. It belongs in the transaction of the command it answers, so
// that neither is kept without the other.
void GameStore::AddReply(std::string_view sid, std::int32_t serial, std::string_view request, std::string_view answer) {
  SqliteStatement(m_Db, "INSERT OR REPLACE INTO replies (sid, serial, request, answer) VALUES (?, ?, ?, ?)")
      .Bind(1, sid)
      .Bind(2, serial)
      .Bind(3, request)
      .Bind(4, answer)
      .Run();
  // Counting down from the highest serial, the offset lands on the first one too many. If three
  // were kept, serials 5, 6, 7 and 8 would give 5: it is deleted and becomes the floor. With three
  // or fewer there is no such row and nothing is trimmed.
  SqliteStatement oldest(m_Db, "SELECT serial FROM replies WHERE sid = ? ORDER BY serial DESC LIMIT 1 OFFSET ?");
  oldest.Bind(1, sid).Bind(2, kRepliesKept);
  if (!oldest.Step()) return;
  const std::int64_t floor = oldest.Int(0);
  // The delete and the new floor go together. If the reply went without the floor rising, a resend
  // of that serial would look new and act again.
  SqliteStatement(m_Db, "DELETE FROM replies WHERE sid = ? AND serial <= ?").Bind(1, sid).Bind(2, floor).Run();
  // MAX with two arguments picks the larger value, so the floor does not go down and a serial once
  // forgotten stays refused.
  SqliteStatement(m_Db, "UPDATE sessions SET replies_floor = MAX(replies_floor, ?) WHERE sid = ?").Bind(1, floor).Bind(2, sid).Run();
}

// Adds the report and then applies two limits, one for this account and one for the whole table,
// so the table cannot grow without end.
void GameStore::AddBugReport(std::int64_t uid, std::int64_t now, std::string_view text) {
  SqliteStatement(m_Db, "INSERT INTO bug_reports (uid, time, text) VALUES (?, ?, ?)").Bind(1, uid).Bind(2, now).Bind(3, text).Run();
  const std::int64_t id = m_Db.LastInsertId();
  // The inner query finds the newest report beyond the account's limit. With a limit of 2 and ids
  // 3, 5 and 9 that is 3, so row 3 goes. With fewer reports it gives NULL, the comparison is not
  // true, and nothing is deleted.
  SqliteStatement(m_Db,
                  "DELETE FROM bug_reports WHERE uid = ?1 AND id <= "
                  "(SELECT id FROM bug_reports WHERE uid = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)")
      .Bind(1, uid)
      .Bind(2, kBugReportsPerAccount)
      .Run();
  // Goes by distance in ids and not by counting rows: if 100 were kept, id 250 would remove
  // everything up to 150. Gaps in the ids mean that fewer may remain, but not more. AUTOINCREMENT
  // does not reuse ids, which keeps this order valid after deletes.
  SqliteStatement(m_Db, "DELETE FROM bug_reports WHERE id <= ?").Bind(1, id - kBugReportsKept).Run();
}

// Removes by age what nobody uses any more and gives the number of rooms and accounts deleted;
// sessions, replies and bug reports that go with an account are not counted.
int GameStore::Housekeep(std::int64_t now) {
  int gone = 0;
  // Rooms closed before step 5 added closed_at have 0 there, so they count as old and go at the
  // first run. The round summaries, match ends and match players are declared to go with their
  // room.
  SqliteStatement(m_Db, "DELETE FROM rooms WHERE closed = 1 AND closed_at < ?").Bind(1, now - kClosedRoomSeconds).Run();
  // Has to be read before the next statement changes it. SQLite does not count rows removed by a
  // cascade here.
  gone += m_Db.Changes();
  // Only accounts that hold nothing but sessions and bug reports: no name, so no friends, mail,
  // avatars or records either.
  static constexpr std::string_view kUnnamed =
      "SELECT uid FROM accounts WHERE name = '' AND last_seen < ?1 AND created < ?1 AND "
      "NOT EXISTS (SELECT 1 FROM friends WHERE uid = accounts.uid OR friend_uid = accounts.uid) AND "
      "NOT EXISTS (SELECT 1 FROM friend_applications WHERE from_uid = accounts.uid OR to_uid = accounts.uid) AND "
      "NOT EXISTS (SELECT 1 FROM room_seats WHERE uid = accounts.uid) AND "
      "NOT EXISTS (SELECT 1 FROM mails WHERE uid = accounts.uid) AND "
      "NOT EXISTS (SELECT 1 FROM mastery WHERE uid = accounts.uid) AND "
      "NOT EXISTS (SELECT 1 FROM bought_avatars WHERE uid = accounts.uid) AND "
      "NOT EXISTS (SELECT 1 FROM season_start_ranks WHERE uid = accounts.uid) LIMIT 1000";
  // The ids are gathered first and the query is closed before anything is deleted, because
  // changing a table while a SELECT still walks through it can give unpredictable rows. The query
  // stops at 1000, which bounds the work of one run; any others wait for the next.
  std::vector<std::int64_t> uids;
  {
    SqliteStatement st(m_Db, kUnnamed);
    // The same limit applies to last_seen and created. last_seen is 0 until the account is first
    // touched, so on its own it would also pick an account made a moment ago.
    st.Bind(1, now - kUnnamedAccountSeconds);
    while (st.Step()) uids.push_back(st.Int(0));
  }
  // Deletes from the leaves inward: replies are found through sessions, and sessions refer to the
  // account, so the account row goes last.
  for (const std::int64_t uid : uids) {
    SqliteStatement(m_Db, "DELETE FROM replies WHERE sid IN (SELECT sid FROM sessions WHERE uid = ?)").Bind(1, uid).Run();
    SqliteStatement(m_Db, "DELETE FROM sessions WHERE uid = ?").Bind(1, uid).Run();
    SqliteStatement(m_Db, "DELETE FROM bug_reports WHERE uid = ?").Bind(1, uid).Run();
    SqliteStatement(m_Db, "DELETE FROM accounts WHERE uid = ?").Bind(1, uid).Run();
    ++gone;
  }
  return gone;
}

// Oldest first, as ids grow with each report; AddBugReport has already trimmed the list to the
// account's limit.
std::vector<std::string> GameStore::BugReportsOf(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT text FROM bug_reports WHERE uid = ? ORDER BY id");
  st.Bind(1, uid);
  std::vector<std::string> out;
  while (st.Step()) out.push_back(st.Text(0));
  return out;
}

// Compares exactly, upper and lower case included. Accounts without a name hold '', so an empty
// name counts as taken while there is such an account. The unique index on names leaves '' out and
// refuses a second use of any other name, even without this check.
bool GameStore::NameTaken(std::string_view name) {
  SqliteStatement st(m_Db, "SELECT 1 FROM accounts WHERE name = ?");
  st.Bind(1, name);
  return st.Step();
}

// Fills in an account that CreateAccount made before; it does not insert one. The name has to be
// free, or the unique index makes the update fail. Once it is not empty, Housekeep no longer picks
// the account.
void GameStore::CreateUser(std::int64_t uid, std::string_view name, std::int64_t candy, std::int64_t gem, std::int64_t avatar) {
  SqliteStatement(m_Db, "UPDATE accounts SET name = ?, candy = ?, gem = ?, avatar = ? WHERE uid = ?")
      .Bind(1, name)
      .Bind(2, candy)
      .Bind(3, gem)
      .Bind(4, avatar)
      .Bind(5, uid)
      .Run();
  // The avatar chosen at the start is recorded as owned, so BoughtAvatars lists it with those that
  // come later.
  AddBoughtAvatar(uid, avatar);
}

void GameStore::SetMarked(std::int64_t uid) { SqliteStatement(m_Db, "UPDATE accounts SET marked = 1 WHERE uid = ?").Bind(1, uid).Run(); }

// social_id is UNIQUE, so the update fails when another account already holds this id.
void GameStore::SetSocialId(std::int64_t uid, std::string_view socialId) {
  SqliteStatement(m_Db, "UPDATE accounts SET social_id = ? WHERE uid = ?").Bind(1, socialId).Bind(2, uid).Run();
}

// Writes the room and its two flags in one statement, so they cannot disagree. The values replace
// what was there, so a caller that changes one has to pass the other two as they should stay.
void GameStore::SetRoom(std::int64_t uid, std::int64_t roomId, bool friendly, bool fighting) {
  SqliteStatement(m_Db, "UPDATE accounts SET room_id = ?, room_friendly = ?, room_fighting = ? WHERE uid = ?")
      .Bind(1, roomId)
      .Bind(2, friendly ? 1 : 0)
      .Bind(3, fighting ? 1 : 0)
      .Bind(4, uid)
      .Run();
}

// The pair is the primary key, and OR IGNORE makes adding an avatar the player already has do
// nothing instead of failing.
void GameStore::AddBoughtAvatar(std::int64_t uid, std::int64_t avatar) {
  SqliteStatement(m_Db, "INSERT OR IGNORE INTO bought_avatars (uid, avatar) VALUES (?, ?)").Bind(1, uid).Bind(2, avatar).Run();
}

std::vector<std::int64_t> GameStore::BoughtAvatars(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT avatar FROM bought_avatars WHERE uid = ? ORDER BY avatar");
  st.Bind(1, uid);
  std::vector<std::int64_t> out;
  while (st.Step()) out.push_back(st.Int(0));
  return out;
}

// Gives the notes of one language in the order they were added.
std::vector<VersionNote> GameStore::VersionNotes(std::int64_t language) {
  auto read = [this](std::int64_t lang) {
    SqliteStatement st(m_Db, "SELECT version, content FROM version_notes WHERE language = ? ORDER BY id");
    st.Bind(1, lang);
    std::vector<VersionNote> out;
    while (st.Step()) out.push_back(VersionNote{st.Text(0), st.Text(1)});
    return out;
  };
  std::vector<VersionNote> notes = read(language);
  // The fallback is all or nothing: a language with a single note gets just that one, while a
  // language with none gets those of language 0, which step 2 fills. The second test spares
  // reading language 0 twice.
  if (notes.empty() && language != 0) notes = read(0);
  return notes;
}

// Gives pairs of unit id and level in the order of the ids; units without a row are left out, not
// listed with a level of 0.
std::vector<std::pair<std::int64_t, std::int64_t>> GameStore::Mastery(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT unit_id, level FROM mastery WHERE uid = ? ORDER BY unit_id");
  st.Bind(1, uid);
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  while (st.Step()) out.emplace_back(st.Int(0), st.Int(1));
  return out;
}

// Replaces the stored level whatever it was, so a lower one overwrites a higher one; a caller that
// wants the best level kept has to compare first.
void GameStore::SetMastery(std::int64_t uid, std::int64_t unitId, std::int64_t level) {
  SqliteStatement(m_Db, "INSERT OR REPLACE INTO mastery (uid, unit_id, level) VALUES (?, ?, ?)")
      .Bind(1, uid)
      .Bind(2, unitId)
      .Bind(3, level)
      .Run();
}

// A friendship is two rows, one in each direction, written in one statement so that neither stands
// alone. For 7 and 9 these are (7, 9) and (9, 7). A row that exists already is passed over.
void GameStore::AddFriends(std::int64_t uid, std::int64_t friendUid) {
  SqliteStatement(m_Db, "INSERT OR IGNORE INTO friends (uid, friend_uid) VALUES (?, ?), (?, ?)")
      .Bind(1, uid)
      .Bind(2, friendUid)
      .Bind(3, friendUid)
      .Bind(4, uid)
      .Run();
}

// Looking in one direction is enough, because AddFriends stores both.
std::vector<Account> GameStore::Friends(std::int64_t uid) {
  return Accounts("uid IN (SELECT friend_uid FROM friends WHERE uid = ?) ORDER BY uid", [&](SqliteStatement& st) { st.Bind(1, uid); });
}

// Works like OneAccount but reads every row that matches. The condition may also carry an ORDER
// BY, as Friends does; without one the order is not fixed.
std::vector<Account> GameStore::Accounts(std::string_view where, const std::function<void(SqliteStatement&)>& bind) {
  SqliteStatement st(m_Db, std::string(kAccountColumns) + std::string(where));
  bind(st);
  std::vector<Account> out;
  while (st.Step()) out.push_back(ReadAccount(st));
  return out;
}

// No result means that the key is missing, which differs from a key stored with an empty value;
// the caller picks the default.
std::optional<std::string> GameStore::Setting(std::string_view key) {
  SqliteStatement st(m_Db, "SELECT value FROM settings WHERE key = ?");
  st.Bind(1, key);
  if (!st.Step()) return std::nullopt;
  return st.Text(0);
}

// Adds the key or replaces its value. Values are kept as text, so numbers are written out by the
// caller and parsed again when they are read.
void GameStore::SetSetting(std::string_view key, std::string_view value) {
  SqliteStatement(m_Db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)").Bind(1, key).Bind(2, value).Run();
}
