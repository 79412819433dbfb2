// Queries of the social tables.
#include "gameserver/SocialStore.h"

#include <openssl/rand.h>

#include <algorithm>

// Marks the player as seen now. The presence map takes each call, while the accounts row is
// written at most about once per kPresenceWriteSeconds, so last_seen may lag behind the map;
// IsOnline therefore asks the map first.
void SocialStore::Touch(std::int64_t uid, std::int64_t now) {
  auto& presence = m_Store.Presence();
  // The pruning runs before the entry is looked up, so the iterator used below can't be one that
  // was erased. An entry exactly kOnlineSeconds old stays, matching the bound in IsOnline.
  if (presence.size() > 100000)
    for (auto it = presence.begin(); it != presence.end();)
      it = now - it->second.m_Last > kOnlineSeconds ? presence.erase(it) : std::next(it);  // offline: the store's copy says so too
  auto [it, fresh] = presence.try_emplace(uid);
  // The maximum keeps a clock that stepped back from making a player look seen earlier than he
  // was.
  it->second.m_Last = std::max(it->second.m_Last, now);
  // The write is skipped only for a known entry whose last write is recent. A now before m_Stored,
  // after the clock stepped back, doesn't count as recent; otherwise writes would stop until the
  // clock caught up.
  if (!fresh && now - it->second.m_Stored < kPresenceWriteSeconds && now >= it->second.m_Stored) return;
  // The WHERE keeps last_seen from moving back. A fresh entry writes when the row is not newer
  // than now; a known one needs an older row: were kPresenceWriteSeconds 60, at now = 1000 the row
  // must hold 941 or less.
  SqliteStatement(m_Db, "UPDATE accounts SET last_seen = ?1 WHERE uid = ?2 AND last_seen <= ?1 - ?3")
      .Bind(1, now)
      .Bind(2, uid)
      .Bind(3, fresh ? 0 : kPresenceWriteSeconds - 1)
      .Run();
  // Set even when the UPDATE matched no row, so the next attempt also waits out the interval.
  it->second.m_Stored = now;
}

// An entry in the map decides alone, as the row may be behind it; the row is read only for a
// player without one, such as one Touch pruned. Seen exactly kOnlineSeconds ago still counts as
// online, and a time of 0 means never seen, whatever now is.
bool SocialStore::IsOnline(std::int64_t uid, std::int64_t now) {
  if (const auto it = m_Store.Presence().find(uid); it != m_Store.Presence().end())
    return it->second.m_Last > 0 && it->second.m_Last >= now - kOnlineSeconds;
  SqliteStatement st(m_Db, "SELECT 1 FROM accounts WHERE uid = ? AND last_seen > 0 AND last_seen >= ?");
  st.Bind(1, uid).Bind(2, now - kOnlineSeconds);
  return st.Step();
}

// Like the setters after it, this changes nothing and reports nothing when no account has the uid.
void SocialStore::SetAvatar(std::int64_t uid, std::int64_t avatar) {
  SqliteStatement(m_Db, "UPDATE accounts SET avatar = ? WHERE uid = ?").Bind(1, avatar).Bind(2, uid).Run();
}

void SocialStore::SetName(std::int64_t uid, std::string_view name) {
  SqliteStatement(m_Db, "UPDATE accounts SET name = ? WHERE uid = ?").Bind(1, name).Bind(2, uid).Run();
}

void SocialStore::SetLanguage(std::int64_t uid, std::int64_t language) {
  SqliteStatement(m_Db, "UPDATE accounts SET language = ? WHERE uid = ?").Bind(1, language).Bind(2, uid).Run();
}

void SocialStore::SetScrapeTimes(std::int64_t uid, std::int64_t times) {
  SqliteStatement(m_Db, "UPDATE accounts SET scrape_times = ? WHERE uid = ?").Bind(1, times).Bind(2, uid).Run();
}

// Reads one direction only, the row held under a, so the order of the arguments matters.
bool SocialStore::AreFriends(std::int64_t a, std::int64_t b) {
  SqliteStatement st(m_Db, "SELECT 1 FROM friends WHERE uid = ? AND friend_uid = ?");
  st.Bind(1, a).Bind(2, b);
  return st.Step();
}

int SocialStore::FriendCount(std::int64_t uid) {
  SqliteStatement st(m_Db, "SELECT COUNT(*) FROM friends WHERE uid = ?");
  st.Bind(1, uid);
  return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

// Deletes the rows of both directions, so neither player keeps the other in his list. True when at
// least one row was there.
bool SocialStore::RemoveFriends(std::int64_t a, std::int64_t b) {
  SqliteStatement(m_Db, "DELETE FROM friends WHERE (uid = ? AND friend_uid = ?) OR (uid = ? AND friend_uid = ?)")
      .Bind(1, a)
      .Bind(2, b)
      .Bind(3, b)
      .Bind(4, a)
      .Run();
  // The count belongs to the last statement on this connection, so no other write may come between
  // the DELETE and this line.
  return m_Db.Changes() > 0;
}

bool SocialStore::HasApplication(std::int64_t fromUid, std::int64_t toUid) {
  SqliteStatement st(m_Db, "SELECT 1 FROM friend_applications WHERE from_uid = ? AND to_uid = ?");
  st.Bind(1, fromUid).Bind(2, toUid);
  return st.Step();
}

// A row that collides on a unique key is replaced, time included, which moves a repeated
// application to the end of the order in Applicants.
void SocialStore::AddApplication(std::int64_t fromUid, std::int64_t toUid, std::int64_t now) {
  SqliteStatement(m_Db, "INSERT OR REPLACE INTO friend_applications (from_uid, to_uid, time) VALUES (?, ?, ?)")
      .Bind(1, fromUid)
      .Bind(2, toUid)
      .Bind(3, now)
      .Run();
}

bool SocialStore::RemoveApplication(std::int64_t fromUid, std::int64_t toUid) {
  SqliteStatement(m_Db, "DELETE FROM friend_applications WHERE from_uid = ? AND to_uid = ?").Bind(1, fromUid).Bind(2, toUid).Run();
  return m_Db.Changes() > 0;
}

int SocialStore::ApplicationCount(std::int64_t toUid) {
  SqliteStatement st(m_Db, "SELECT COUNT(*) FROM friend_applications WHERE to_uid = ?");
  st.Bind(1, toUid);
  return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

// Oldest application first, equal times by uid. The numbered ?1 stands in both subqueries, so one
// Bind fills both.
std::vector<Account> SocialStore::Applicants(std::int64_t toUid) {
  return m_Store.Accounts(
      "uid IN (SELECT from_uid FROM friend_applications WHERE to_uid = ?1) ORDER BY "
      "(SELECT time FROM friend_applications WHERE from_uid = accounts.uid AND to_uid = ?1), uid",
      [&](SqliteStatement& st) { st.Bind(1, toUid); });
}

// Nearest trophy count first: for 1000, a player with 990 comes before one with 1020, and 990 and
// 1010 tie, so the lower uid wins. Accounts without a name are left out, as are the player and his
// friends; pending applications don't matter.
std::vector<Account> SocialStore::Recommendations(std::int64_t uid, std::int64_t trophy, int limit) {
  return m_Store.Accounts(
      "uid != ?1 AND name != '' AND uid NOT IN (SELECT friend_uid FROM friends WHERE uid = ?1) "
      "ORDER BY ABS(trophy - ?2), uid LIMIT ?3",
      [&](SqliteStatement& st) { st.Bind(1, uid).Bind(2, trophy).Bind(3, limit); });
}

// Returns closed rooms too, since CloseRoom keeps the row; a caller that needs an open one must
// test m_Closed.
std::optional<RoomRecord> SocialStore::Room(std::int64_t roomId) {
  SqliteStatement st(m_Db, "SELECT id, kind, host_uid, fighting, closed, summary FROM rooms WHERE id = ?");
  st.Bind(1, roomId);
  if (!st.Step()) return std::nullopt;
  RoomRecord r;
  r.m_Id = st.Int(0);
  r.m_Kind = static_cast<RoomKind>(st.Int(1));
  r.m_HostUid = st.Int(2);
  r.m_Fighting = st.Int(3) != 0;
  r.m_Closed = st.Int(4) != 0;
  r.m_Summary = st.Text(5);
  return r;
}

// Only inserts the room row. The caller still has to put the host in it, through SetRoom and, for
// a friend room, AddSeat.
std::int64_t SocialStore::CreateRoom(RoomKind kind, std::int64_t hostUid, std::int64_t now) {
  // A random id of the 31 bits a client reads as a room id, one no room has.
  for (;;) {
    std::uint32_t raw = 0;
    // RAND_bytes returns 1 only on success; anything else throws rather than using a predictable
    // id.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&raw), sizeof raw) != 1) throw SqliteError("no random bytes for a room id");
    // Clearing the top bit keeps the id positive in 32 signed bits: 0xFFFFFFFF becomes 2147483647.
    const std::int64_t id = raw & 0x7FFFFFFF;
    // 0 is drawn again because accounts use it for "in no room". Room also finds closed rooms, so
    // a finished room's id, under which its summaries stay, is not given out twice.
    if (id == 0 || Room(id)) continue;
    SqliteStatement(m_Db, "INSERT INTO rooms (id, kind, host_uid, created) VALUES (?, ?, ?, ?)")
        .Bind(1, id)
        .Bind(2, static_cast<std::int64_t>(kind))
        .Bind(3, hostUid)
        .Bind(4, now)
        .Run();
    return id;
  }
}

// No query here clears the flag again. It also hides the room from NewestInvitation.
void SocialStore::SetFighting(std::int64_t roomId) {
  SqliteStatement(m_Db, "UPDATE rooms SET fighting = 1 WHERE id = ?").Bind(1, roomId).Run();
}

void SocialStore::SetSummary(std::int64_t roomId, std::string_view summary) {
  SqliteStatement(m_Db, "UPDATE rooms SET summary = ? WHERE id = ?").Bind(1, summary).Bind(2, roomId).Run();
}

// Appends the summary under the next number and copies it into the room row, which thus holds the
// latest one. At kMaxRoundSummaries it returns false and changes neither.
bool SocialStore::AddRoundSummary(std::int64_t roomId, std::int64_t uid, std::string_view summary, std::int64_t now) {
  SqliteStatement count(m_Db, "SELECT COUNT(*) FROM round_summaries WHERE room_id = ?");
  count.Bind(1, roomId);
  const std::int64_t held = count.Step() ? count.Int(0) : 0;
  if (held >= kMaxRoundSummaries) return false;
  SqliteStatement(m_Db, "INSERT INTO round_summaries (room_id, seq, uid, summary, time) VALUES (?, ?, ?, ?, ?)")
      .Bind(1, roomId)
      .Bind(2, held + 1)
      .Bind(3, uid)
      .Bind(4, summary)
      .Bind(5, now)
      .Run();
  SetSummary(roomId, summary);
  return true;
}

std::vector<RoundSummaryRecord> SocialStore::RoundSummaries(std::int64_t roomId) {
  SqliteStatement st(m_Db, "SELECT uid, summary, time FROM round_summaries WHERE room_id = ? ORDER BY seq");
  st.Bind(1, roomId);
  std::vector<RoundSummaryRecord> out;
  while (st.Step()) out.push_back({st.Int(0), st.Text(1), st.Int(2)});
  return out;
}

// An insert that collides on a unique key is dropped without an error, so the record already there
// stays.
void SocialStore::RecordMatchEnd(std::int64_t roomId, std::int64_t uid, std::int64_t now) {
  SqliteStatement(m_Db, "INSERT OR IGNORE INTO match_ends (room_id, uid, time) VALUES (?, ?, ?)")
      .Bind(1, roomId)
      .Bind(2, uid)
      .Bind(3, now)
      .Run();
}

std::optional<MatchEndRecord> SocialStore::MatchEnd(std::int64_t roomId) {
  SqliteStatement st(m_Db, "SELECT uid, time FROM match_ends WHERE room_id = ?");
  st.Bind(1, roomId);
  if (!st.Step()) return std::nullopt;
  return MatchEndRecord{st.Int(0), st.Int(1)};
}

// Closes the room for everybody in one call: seats and chat go, and each account pointing at it is
// set back to no room, so callers need no SetRoom of their own. The room row, round summaries and
// match end stay readable.
void SocialStore::CloseRoom(std::int64_t roomId, std::int64_t now) {
  SqliteStatement(m_Db, "UPDATE rooms SET closed = 1, closed_at = ? WHERE id = ?").Bind(1, now).Bind(2, roomId).Run();
  SqliteStatement(m_Db, "DELETE FROM room_seats WHERE room_id = ?").Bind(1, roomId).Run();
  SqliteStatement(m_Db, "DELETE FROM chat_lines WHERE room_id = ?").Bind(1, roomId).Run();
  SqliteStatement(m_Db, "UPDATE accounts SET room_id = 0, room_friendly = 0, room_fighting = 0 WHERE room_id = ?").Bind(1, roomId).Run();
}

// Taken from the accounts, not the seats, because PvP rooms have no seat rows; a player who is
// only invited isn't included. A leaving player must be taken out with SetRoom before an empty
// result can mean that the room is deserted.
std::vector<std::int64_t> SocialStore::Members(std::int64_t roomId) {
  SqliteStatement st(m_Db, "SELECT uid FROM accounts WHERE room_id = ? ORDER BY uid");
  st.Bind(1, roomId);
  std::vector<std::int64_t> out;
  while (st.Step()) out.push_back(st.Int(0));
  return out;
}

// Allowed while the misses are below kJoinMisses or once the window that began with the first of
// them is over. The old count may still be high then; CountJoinMiss resets it at the next miss. An
// unknown uid is refused.
bool SocialStore::MayJoinByGuess(std::int64_t uid, std::int64_t now) {
  SqliteStatement st(m_Db, "SELECT join_misses, join_misses_since FROM accounts WHERE uid = ?");
  st.Bind(1, uid);
  if (!st.Step()) return false;
  return st.Int(0) < kJoinMisses || now - st.Int(1) >= kJoinMissSeconds;
}

// The window is fixed: later misses raise the count but don't move its start. After
// kJoinMissSeconds a miss starts a new window with a count of 1. Both CASE tests see the row's old
// join_misses_since, as SQL evaluates the assignments before changing the row.
void SocialStore::CountJoinMiss(std::int64_t uid, std::int64_t now) {
  SqliteStatement(m_Db,
                  "UPDATE accounts SET join_misses = CASE WHEN ?1 - join_misses_since >= ?2 THEN 1 ELSE join_misses + 1 END, "
                  "join_misses_since = CASE WHEN ?1 - join_misses_since >= ?2 THEN ?1 ELSE join_misses_since END WHERE uid = ?3")
      .Bind(1, now)
      .Bind(2, kJoinMissSeconds)
      .Bind(3, uid)
      .Run();
}

namespace {
// The column order must match the indexes in ReadSeat, and the text ends in WHERE so that each
// query adds its own condition.
constexpr std::string_view kSeatColumns = "SELECT seat, uid, joined, invited_by, time FROM room_seats WHERE ";

SeatRecord ReadSeat(const SqliteStatement& st) {
  return SeatRecord{st.Int(0), st.Int(1), st.Int(2) != 0, st.Int(3), st.Int(4)};
}
}  // namespace

// Holds joined players and open invitations alike, so an invitation takes up a place until it is
// accepted, refused, dropped or expired.
std::vector<SeatRecord> SocialStore::Seats(std::int64_t roomId) {
  SqliteStatement st(m_Db, std::string(kSeatColumns) + "room_id = ? ORDER BY seat");
  st.Bind(1, roomId);
  std::vector<SeatRecord> out;
  while (st.Step()) out.push_back(ReadSeat(st));
  return out;
}

std::optional<SeatRecord> SocialStore::SeatOf(std::int64_t roomId, std::int64_t uid) {
  SqliteStatement st(m_Db, std::string(kSeatColumns) + "room_id = ? AND uid = ?");
  st.Bind(1, roomId).Bind(2, uid);
  if (!st.Step()) return std::nullopt;
  return ReadSeat(st);
}

// Takes the lowest free seat. With joined false the row is an invitation. It doesn't look whether
// the uid already has a seat in the room; callers ask SeatOf first or use a new room.
bool SocialStore::AddSeat(std::int64_t roomId, std::int64_t uid, bool joined, std::int64_t invitedBy, std::int64_t now) {
  std::int64_t seat = 1;
  for (const SeatRecord& taken : Seats(roomId)) {
    // Relies on Seats being sorted by number: with 1, 2 and 4 taken, seat reaches 3, meets 4 and
    // stops, so 3 is the gap. Without a gap it ends one past the last taken seat.
    if (taken.m_Seat != seat) break;
    ++seat;
  }
  if (seat > kSeats) return false;
  SqliteStatement(m_Db, "INSERT INTO room_seats (room_id, seat, uid, joined, invited_by, time) VALUES (?, ?, ?, ?, ?, ?)")
      .Bind(1, roomId)
      .Bind(2, seat)
      .Bind(3, uid)
      .Bind(4, joined ? 1 : 0)
      .Bind(5, invitedBy)
      .Bind(6, now)
      .Run();
  return true;
}

// Turns the invitation into a taken seat and replaces its time with the time of joining. Without a
// row it does nothing, and the account's room is left to the caller.
void SocialStore::JoinSeat(std::int64_t roomId, std::int64_t uid, std::int64_t now) {
  SqliteStatement(m_Db, "UPDATE room_seats SET joined = 1, time = ? WHERE room_id = ? AND uid = ?").Bind(1, now).Bind(2, roomId).Bind(3, uid).Run();
}

void SocialStore::RemoveSeat(std::int64_t roomId, std::int64_t uid) {
  SqliteStatement(m_Db, "DELETE FROM room_seats WHERE room_id = ? AND uid = ?").Bind(1, roomId).Bind(2, uid).Run();
}

// Run before a battle start walks the seats, so that only joined players are left to be marked as
// fighting.
void SocialStore::DropInvitations(std::int64_t roomId) {
  SqliteStatement(m_Db, "DELETE FROM room_seats WHERE room_id = ? AND joined = 0").Bind(1, roomId).Run();
}

// Spares joined seats, so an accepting player must go through JoinSeat first; in the other order
// his own seat would be deleted as an open invitation.
void SocialStore::DropInvitationsOf(std::int64_t uid) {
  SqliteStatement(m_Db, "DELETE FROM room_seats WHERE uid = ? AND joined = 0").Bind(1, uid).Run();
}

// An invitation exactly kInvitationSeconds old still stands; joined seats don't expire. The reads
// here don't check the age themselves, so commands call this first.
void SocialStore::ExpireInvitations(std::int64_t now) {
  SqliteStatement(m_Db, "DELETE FROM room_seats WHERE joined = 0 AND time < ?").Bind(1, now - kInvitationSeconds).Run();
}

// Skips rooms that are closed or already fighting. Of two invitations with the same time, the
// higher room id wins.
std::optional<InvitationRecord> SocialStore::NewestInvitation(std::int64_t uid) {
  SqliteStatement st(m_Db,
                     "SELECT s.room_id, s.invited_by, s.time FROM room_seats s JOIN rooms r ON r.id = s.room_id "
                     "WHERE s.uid = ? AND s.joined = 0 AND r.closed = 0 AND r.fighting = 0 ORDER BY s.time DESC, s.room_id DESC LIMIT 1");
  st.Bind(1, uid);
  if (!st.Step()) return std::nullopt;
  return InvitationRecord{st.Int(0), st.Int(1), st.Int(2)};
}

// Gives the line the next id of its room and ignores the m_Id passed in.
std::int64_t SocialStore::AddChatLine(std::int64_t roomId, const ChatLineRecord& line) {
  SqliteStatement last(m_Db, "SELECT IFNULL(MAX(line_id), 0) FROM chat_lines WHERE room_id = ?");
  last.Bind(1, roomId);
  const std::int64_t id = last.Step() ? last.Int(0) + 1 : 1;
  SqliteStatement(m_Db,
                  "INSERT INTO chat_lines (room_id, line_id, kind, system_type, uid, name, avatar, message, time) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, roomId)
      .Bind(2, id)
      .Bind(3, static_cast<std::int64_t>(line.m_Kind))
      .Bind(4, static_cast<std::int64_t>(line.m_System))
      .Bind(5, line.m_Uid)
      .Bind(6, line.m_Name)
      .Bind(7, line.m_Avatar)
      .Bind(8, line.m_Message)
      .Bind(9, line.m_Time)
      .Run();
  SqliteStatement(m_Db, "DELETE FROM chat_lines WHERE room_id = ? AND line_id <= ?").Bind(1, roomId).Bind(2, id - kChatLinesKept).Run();
  return id;
}

// fromId is included, so a reader goes on with his last id plus 1. The limit cuts off the newest
// lines: with 250 lines and a limit of 100, from 1 gives 1 to 100, and from 101 the next hundred.
std::vector<ChatLineRecord> SocialStore::ChatLines(std::int64_t roomId, std::int64_t fromId, int limit) {
  SqliteStatement st(m_Db,
                     "SELECT line_id, kind, system_type, uid, name, avatar, message, time FROM chat_lines "
                     "WHERE room_id = ? AND line_id >= ? ORDER BY line_id LIMIT ?");
  st.Bind(1, roomId).Bind(2, fromId).Bind(3, limit);
  std::vector<ChatLineRecord> out;
  while (st.Step()) {
    ChatLineRecord line;
    line.m_Id = st.Int(0);
    line.m_Kind = static_cast<ChatKind>(st.Int(1));
    line.m_System = static_cast<ChatSystem>(st.Int(2));
    line.m_Uid = st.Int(3);
    line.m_Name = st.Text(4);
    line.m_Avatar = st.Int(5);
    line.m_Message = st.Text(6);
    line.m_Time = st.Int(7);
    out.push_back(std::move(line));
  }
  return out;
}
