// The room commands: friend rooms with eight seats (the host's invitations, the invitation
// poll, accepting, refusing, leaving, the start), random PvP rooms (ids, joining, the players of
// a match, round summaries, the end), and the chat of both with rising line ids per room. The
// player of the session is the only one a command acts for: he reads and writes only the rooms
// he sits in, answers only his own invitations and leaves only his own room.
#include <algorithm>
#include <cstdio>

#include "gameserver/Commands.h"
#include "gameserver/MatchResults.h"
#include "gameserver/SocialStore.h"

namespace {
using nlohmann::json;

constexpr std::int64_t kIdMax = 0x7FFFFFFF;
constexpr int kChatLinesPerAnswer = 100;
constexpr std::size_t kSummaryBytes = 4096;

json Status(std::int64_t status) { return json{{"status", AnswerInt(status)}}; }

// A room id the client sends as a plain text (taken from a room name); none when it is no id.
std::optional<std::int64_t> RoomIdText(CommandContext& ctx) {
  const auto text = ctx.m_Params.TextIfFits("roomId", 32, TextKind::Token);
  return text ? ParseDecimalText(*text, 1, kIdMax) : std::nullopt;
}

// An open room of the kind.
std::optional<RoomRecord> OpenRoom(SocialStore& social, std::int64_t roomId, RoomKind kind) {
  if (roomId <= 0) return std::nullopt;
  auto room = social.Room(roomId);
  if (!room || room->m_Closed || room->m_Kind != kind) return std::nullopt;
  return room;
}

// The friend room the player sits in, when the server has him in one.
std::optional<RoomRecord> FriendRoomOf(SocialStore& social, const Account& a) {
  if (!a.m_RoomFriendly) return std::nullopt;
  auto room = OpenRoom(social, a.m_RoomId, RoomKind::Friend);
  if (!room) return std::nullopt;
  const auto seat = social.SeatOf(room->m_Id, a.m_Uid);
  if (!seat || !seat->m_Joined) return std::nullopt;
  return room;
}

// The PvP room the server has the player in.
std::optional<RoomRecord> PvpRoomOf(SocialStore& social, const Account& a) {
  if (a.m_RoomFriendly) return std::nullopt;
  return OpenRoom(social, a.m_RoomId, RoomKind::Pvp);
}

// Whether the player reads and writes the chat of that room.
bool InRoom(SocialStore& social, const Account& a, std::int64_t roomId) {
  if (const auto room = FriendRoomOf(social, a)) return room->m_Id == roomId;
  if (const auto room = PvpRoomOf(social, a)) return room->m_Id == roomId;
  return false;
}

void SystemLine(SocialStore& social, std::int64_t roomId, ChatSystem type, const Account& who, std::int64_t now) {
  ChatLineRecord line;
  line.m_Kind = ChatKind::System;
  line.m_System = type;
  line.m_Uid = who.m_Uid;
  line.m_Name = who.m_Name;
  line.m_Avatar = who.m_Avatar;
  line.m_Time = now;
  social.AddChatLine(roomId, line);
}

// The player leaves the room the server has him in. A host who leaves his friend room before
// its battle closes it for everyone; the last player to leave a room closes it.
void LeaveRoom(CommandContext& ctx, SocialStore& social, const Account& me) {
  if (const auto room = FriendRoomOf(social, me)) {
    if (room->m_HostUid == me.m_Uid && !room->m_Fighting) {
      social.CloseRoom(room->m_Id, ctx.m_Now);
      return;
    }
    social.RemoveSeat(room->m_Id, me.m_Uid);
    ctx.m_Store.SetRoom(me.m_Uid, 0, false, false);
    bool anyone = false;
    for (const SeatRecord& seat : social.Seats(room->m_Id)) anyone = anyone || seat.m_Joined;
    if (anyone) SystemLine(social, room->m_Id, ChatSystem::LeaveRoom, me, ctx.m_Now);
    else social.CloseRoom(room->m_Id, ctx.m_Now);
    return;
  }
  const auto pvp = PvpRoomOf(social, me);
  ctx.m_Store.SetRoom(me.m_Uid, 0, false, false);
  if (pvp && social.Members(pvp->m_Id).empty()) social.CloseRoom(pvp->m_Id, ctx.m_Now);
}

// A name or message inside a "|"-separated line: the separator and control characters, which
// no stored name or message should hold, become blanks.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '|' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

std::string ClockText(std::int64_t unixSeconds) {
  const std::int64_t intoDay = ((unixSeconds % 86400) + 86400) % 86400;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(intoDay / 3600), static_cast<int>(intoDay / 60 % 60));
  return text;
}

// "id|1|uid|name|avatar|message|time" or "id|2|type|uid|name|avatar|time".
std::string LineText(const ChatLineRecord& line) {
  const std::string id = AnswerInt(line.m_Id) + "|";
  const std::string who = AnswerInt(line.m_Uid) + "|" + Field(line.m_Name) + "|" + AnswerInt(line.m_Avatar) + "|";
  if (line.m_Kind == ChatKind::System)
    return id + "2|" + AnswerInt(static_cast<std::int64_t>(line.m_System)) + "|" + who + ClockText(line.m_Time);
  return id + "1|" + who + Field(line.m_Message) + "|" + ClockText(line.m_Time);
}

// 10002: the newest invitation of a player the server has in no room.
json FriendAttackInvite(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  SocialStore social(ctx.m_Store);
  social.ExpireInvitations(ctx.m_Now);
  if (me.m_RoomId == 0)
    if (const auto invitation = social.NewestInvitation(me.m_Uid))
      return json{{"room_id", AnswerInt(invitation->m_RoomId)},
                  {"from_uid", AnswerInt(invitation->m_FromUid)},
                  {"time", AnswerInt(invitation->m_Time)}};
  return json{{"room_id", "0"}, {"from_uid", "0"}, {"time", ""}};
}

// 14009: the player's friend room (0 while he has none), who invited him into it, and his
// friends with their state for it: 0 in the room, -1 invited, 1 online and free to invite,
// -2 unable to join (offline, or in another room or match).
json FriendAttackInvitationList(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  SocialStore social(ctx.m_Store);
  social.ExpireInvitations(ctx.m_Now);
  const auto room = FriendRoomOf(social, me);
  json invited = {{"from_uid", "0"}, {"room_id", "0"}};
  if (room) invited = {{"from_uid", AnswerInt(social.SeatOf(room->m_Id, me.m_Uid)->m_InvitedBy)}, {"room_id", AnswerInt(room->m_Id)}};
  json list = json::array();
  for (const Account& f : ctx.m_Store.Friends(me.m_Uid)) {
    const bool online = social.IsOnline(f.m_Uid, ctx.m_Now);
    std::int64_t status = online && f.m_RoomId == 0 ? 1 : -2;
    if (room)
      if (const auto seat = social.SeatOf(room->m_Id, f.m_Uid)) status = seat->m_Joined ? 0 : -1;
    list.push_back(FriendRow(f, status, online));
  }
  return json{{"roomId", AnswerInt(room ? room->m_Id : 0)}, {"invited", std::move(invited)}, {"list", std::move(list)}};
}

// 14010: the seats of a friend room the player sits in or is invited to, "uid|avatar|state"
// (state 1 in the room, 0 invited); every seat is free ("") for anyone else.
json FriendAttackRoomSeatInfo(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t roomId = ctx.m_Params.DecimalText("roomId", 0, kIdMax);
  SocialStore social(ctx.m_Store);
  social.ExpireInvitations(ctx.m_Now);
  json seats = json::object();
  for (int i = 1; i <= SocialStore::kSeats; ++i) seats["seat_" + std::to_string(i)] = "";
  if (!OpenRoom(social, roomId, RoomKind::Friend) || !social.SeatOf(roomId, me.m_Uid)) return seats;
  for (const SeatRecord& seat : social.Seats(roomId)) {
    const auto who = ctx.m_Store.AccountByUid(seat.m_Uid);
    seats["seat_" + std::to_string(seat.m_Seat)] =
        AnswerInt(seat.m_Uid) + "|" + AnswerInt(who ? who->m_Avatar : 0) + "|" + (seat.m_Joined ? "1" : "0");
  }
  return seats;
}

// 15001: the player invites a friend into his friend room, which the first invitation opens
// with him as host. Status 1 with the room id; 0 when the friend is in the room already, -1
// when invited already, -2 for no friend or one who is offline or busy, -3 for a full room, -4
// when the player cannot invite now (a guest, a battle running, in a match).
json FriendAttackInvitationByUid(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t fuid = ctx.m_Params.DecimalText("fuid", 0, kIdMax);
  SocialStore social(ctx.m_Store);
  social.ExpireInvitations(ctx.m_Now);
  const auto room = FriendRoomOf(social, me);
  const auto answer = [&](std::int64_t status) {
    return json{{"status", AnswerInt(status)}, {"roomId", AnswerInt(room ? room->m_Id : 0)}};
  };
  if (me.m_RoomId != 0 && !room) return answer(-4);
  if (room && (room->m_HostUid != me.m_Uid || room->m_Fighting)) return answer(-4);
  const auto target = ctx.m_Store.AccountByUid(fuid);
  if (!target || !social.AreFriends(me.m_Uid, fuid)) return answer(-2);
  if (room)
    if (const auto seat = social.SeatOf(room->m_Id, fuid)) return answer(seat->m_Joined ? 0 : -1);
  if (!social.IsOnline(fuid, ctx.m_Now) || target->m_RoomId != 0) return answer(-2);
  if (room && social.Seats(room->m_Id).size() >= static_cast<std::size_t>(SocialStore::kSeats)) return answer(-3);
  std::int64_t roomId = room ? room->m_Id : 0;
  if (!room) {
    roomId = social.CreateRoom(RoomKind::Friend, me.m_Uid, ctx.m_Now);
    social.AddSeat(roomId, me.m_Uid, true, 0, ctx.m_Now);
    ctx.m_Store.SetRoom(me.m_Uid, roomId, true, false);
  }
  social.AddSeat(roomId, fuid, false, me.m_Uid, ctx.m_Now);
  return json{{"status", "1"}, {"roomId", AnswerInt(roomId)}};
}

// 15002: the player accepts his invitation into a room: status 1 seats him; -1 for no such
// invitation (or one that expired), -2 when the room's battle has begun, -3 while he is in
// another room.
json FriendAttackAgreeInvitation(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t roomId = ctx.m_Params.DecimalText("roomId", 1, kIdMax);
  SocialStore social(ctx.m_Store);
  social.ExpireInvitations(ctx.m_Now);
  const auto seat = social.SeatOf(roomId, me.m_Uid);
  const auto room = OpenRoom(social, roomId, RoomKind::Friend);
  if (!seat || seat->m_Joined || !room) return Status(-1);
  if (room->m_Fighting) return Status(-2);
  if (me.m_RoomId != 0) return Status(-3);
  social.JoinSeat(roomId, me.m_Uid, ctx.m_Now);
  social.DropInvitationsOf(me.m_Uid);
  ctx.m_Store.SetRoom(me.m_Uid, roomId, true, false);
  SystemLine(social, roomId, ChatSystem::EnterRoom, me, ctx.m_Now);
  return Status(1);
}

// 15003: the player refuses his invitation into a room; status 0 when there was none.
json FriendAttackRefuseInvitation(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t roomId = ctx.m_Params.DecimalText("roomId", 1, kIdMax);
  SocialStore social(ctx.m_Store);
  const auto seat = social.SeatOf(roomId, me.m_Uid);
  if (!seat || seat->m_Joined) return Status(0);
  social.RemoveSeat(roomId, me.m_Uid);
  return Status(1);
}

// 15004: the player leaves the room or match the server has him in; his own match end, which
// settles the matches of his whose result is known (MatchResults).
json FriendAttackQuitRoom(CommandContext& ctx) {
  SocialStore social(ctx.m_Store);
  const Account me = SessionAccount(ctx);
  LeaveRoom(ctx, social, me);
  MatchResults(ctx.m_Store).SettleFinished(ctx.m_Config.m_Leagues.get(), me.m_Uid, ctx.m_Now);
  return Status(1);
}

// 15005: status 1 while the player is in that room and its battle has not begun, else 0.
json GetRoomStatus(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const auto roomId = RoomIdText(ctx);
  SocialStore social(ctx.m_Store);
  const auto room = roomId && me.m_RoomId == *roomId ? social.Room(*roomId) : std::nullopt;
  return Status(room && !room->m_Closed && !room->m_Fighting ? 1 : 0);
}

// 15006: a new random PvP room with the player in it (he leaves the room he was in).
json BattlePvpCreateRoom(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  SocialStore social(ctx.m_Store);
  LeaveRoom(ctx, social, me);
  const std::int64_t roomId = social.CreateRoom(RoomKind::Pvp, me.m_Uid, ctx.m_Now);
  ctx.m_Store.SetRoom(me.m_Uid, roomId, false, false);
  return json{{"roomId", AnswerInt(roomId)}};
}

// 15007: the player joined a random PvP room on the room service: status 1 while the room is
// open, its match not begun and a seat free, else 0. The room's id is all a joiner shows, so ids
// are random and a player who names too many rooms that are not open is refused for a while.
json BattlePvpJoinRoom(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t roomId = ctx.m_Params.DecimalText("roomId", 1, kIdMax);
  SocialStore social(ctx.m_Store);
  const auto room = OpenRoom(social, roomId, RoomKind::Pvp);
  if (me.m_RoomId == roomId && room) return Status(1);
  if (!social.MayJoinByGuess(me.m_Uid, ctx.m_Now)) return Status(0);
  if (!room) {
    social.CountJoinMiss(me.m_Uid, ctx.m_Now);
    return Status(0);
  }
  if (room->m_Fighting || social.Members(roomId).size() >= static_cast<std::size_t>(SocialStore::kSeats)) return Status(0);
  LeaveRoom(ctx, social, me);
  ctx.m_Store.SetRoom(me.m_Uid, roomId, false, false);
  return Status(1);
}

// The uids of a "5,17,9" list; none for a text that is no such list.
std::optional<std::vector<std::int64_t>> UidList(std::string_view text) {
  std::vector<std::int64_t> out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const auto uid = ParseDecimalText(text.substr(start, end - start), -kIdMax, kIdMax);
    if (!uid) return std::nullopt;
    out.push_back(*uid);
    start = end + 1;
  }
  return out;
}

// 15008: the match of the player's PvP room begins with these players; only the room's own
// members are marked as fighting. Status 0 outside a PvP room or for a list that is none.
json BattlePvpStart(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const auto text = ctx.m_Params.TextIfFits("players", 256, TextKind::Token);
  const auto players = text ? UidList(*text) : std::nullopt;
  SocialStore social(ctx.m_Store);
  const auto room = PvpRoomOf(social, me);
  if (!room || !players) return Status(0);
  social.SetFighting(room->m_Id);
  const std::vector<std::int64_t> members = social.Members(room->m_Id);
  MatchResults results(ctx.m_Store);
  for (std::int64_t uid : *players)
    if (std::find(members.begin(), members.end(), uid) != members.end()) {
      ctx.m_Store.SetRoom(uid, room->m_Id, false, true);
      if (const auto player = ctx.m_Store.AccountByUid(uid)) results.AddPlayer(room->m_Id, uid, player->m_Trophy);
    }
  return Status(1);
}

// 15009: the host starts his friend room's battle: invitations still open are dropped, every
// player in the room is marked as fighting and the battle-start line goes to the chat, which
// brings the guests into the match. Status -1 for anyone but the host of a room not yet
// fighting.
json FriendAttackStart(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  SocialStore social(ctx.m_Store);
  const auto room = FriendRoomOf(social, me);
  if (!room || room->m_HostUid != me.m_Uid || room->m_Fighting) return Status(-1);
  social.DropInvitations(room->m_Id);
  social.SetFighting(room->m_Id);
  for (const SeatRecord& seat : social.Seats(room->m_Id)) ctx.m_Store.SetRoom(seat.m_Uid, room->m_Id, true, true);
  SystemLine(social, room->m_Id, ChatSystem::BattleStart, me, ctx.m_Now);
  return Status(1);
}

// 15010: whether the player's room is a friend room (status 0 when he is in none).
json GetRoomBattleType(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  SocialStore social(ctx.m_Store);
  if (FriendRoomOf(social, me)) return json{{"status", "1"}, {"isFriendly", "1"}};
  if (PvpRoomOf(social, me)) return json{{"status", "1"}, {"isFriendly", "0"}};
  return json{{"status", "0"}, {"isFriendly", "0"}};
}

// 15011: a round summary of the match in the player's room, kept under the player, or the final
// one of the PvP match he just ended, which settles its players (MatchResults); status 0 when no match of his runs, -1 for a
// summary too long or holding control characters, -2 once the room holds as many summaries as a
// match can have.
json BattleSyncPvp(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const auto data = ctx.m_Params.TextIfFits("data", kSummaryBytes, TextKind::Any);
  if (!data) return Status(-1);
  SocialStore social(ctx.m_Store);
  auto room = FriendRoomOf(social, me);
  if (!room) room = PvpRoomOf(social, me);
  if (!room || !room->m_Fighting) {
    // The final summary makes the result known: every player of the match is settled now, as
    // the ones out earlier may send nothing more.
    MatchResults results(ctx.m_Store);
    const std::optional<std::int64_t> ended = results.TakeFinalSummary(me.m_Uid, *data, ctx.m_Now);
    if (ended) results.SettleMatch(ctx.m_Config.m_Leagues.get(), *ended, ctx.m_Now);
    return Status(ended ? 1 : 0);
  }
  return Status(social.AddRoundSummary(room->m_Id, me.m_Uid, *data, ctx.m_Now) ? 1 : -2);
}

// 15013: the match of the player's PvP room is over (kept under the player), and the room with
// it. Only a player of that room ends it, and only once its match has begun.
json FinishPvpFight(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const auto roomId = RoomIdText(ctx);
  SocialStore social(ctx.m_Store);
  const auto room = PvpRoomOf(social, me);
  if (!room || !roomId || room->m_Id != *roomId || !room->m_Fighting) return Status(0);
  social.RecordMatchEnd(room->m_Id, me.m_Uid, ctx.m_Now);
  social.CloseRoom(room->m_Id, ctx.m_Now);
  return Status(1);
}

// 16001: the chat lines of the player's room from id startId on, oldest first; none for a
// room he is not in.
json FriendAttackGetChatInfo(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t roomId = ctx.m_Params.DecimalText("roomId", 0, kIdMax);
  const std::int64_t startId = ctx.m_Params.DecimalText("startId", 0, kIdMax);
  SocialStore social(ctx.m_Store);
  json list = json::array();
  if (InRoom(social, me, roomId))
    for (const ChatLineRecord& line : social.ChatLines(roomId, startId, kChatLinesPerAnswer)) list.push_back(LineText(line));
  return json{{"list", std::move(list)}};
}

// 16002: a line the player says in his room, in its normal form. Status -1 for a message the
// chat rules refuse (empty or invisible, too long, "|", controls, direction overrides, tags);
// -2 for a room he is not in.
json FriendAttackSentChat(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t roomId = ctx.m_Params.DecimalText("roomId", 0, kIdMax);
  const auto typed = ctx.m_Params.TextIfFits("msg", 4 * kChatBytes, TextKind::Any);
  const auto message = typed ? NormalChat(*typed) : std::nullopt;
  if (!message) return Status(-1);
  SocialStore social(ctx.m_Store);
  if (!InRoom(social, me, roomId)) return Status(-2);
  ChatLineRecord line;
  line.m_Uid = me.m_Uid;
  line.m_Name = me.m_Name;
  line.m_Avatar = me.m_Avatar;
  line.m_Message = *message;
  line.m_Time = ctx.m_Now;
  social.AddChatLine(roomId, line);
  return Status(1);
}
}  // namespace

void AddRoomCommands(CommandTable& table) {
  table.Add(10002, {Gateway::Logic, true, false, FriendAttackInvite});
  table.Add(14009, {Gateway::Logic, true, false, FriendAttackInvitationList});
  table.Add(14010, {Gateway::Logic, true, false, FriendAttackRoomSeatInfo});
  table.Add(15001, {Gateway::Logic, true, false, FriendAttackInvitationByUid});
  table.Add(15002, {Gateway::Logic, true, false, FriendAttackAgreeInvitation});
  table.Add(15003, {Gateway::Logic, true, false, FriendAttackRefuseInvitation});
  table.Add(15004, {Gateway::Logic, true, false, FriendAttackQuitRoom});
  table.Add(15005, {Gateway::Logic, true, false, GetRoomStatus});
  table.Add(15006, {Gateway::Logic, true, false, BattlePvpCreateRoom});
  table.Add(15007, {Gateway::Logic, true, false, BattlePvpJoinRoom});
  table.Add(15008, {Gateway::Logic, true, false, BattlePvpStart});
  table.Add(15009, {Gateway::Logic, true, false, FriendAttackStart});
  table.Add(15010, {Gateway::Logic, true, false, GetRoomBattleType});
  table.Add(15011, {Gateway::Logic, true, false, BattleSyncPvp});
  table.Add(15013, {Gateway::Logic, true, false, FinishPvpFight});
  table.Add(16001, {Gateway::Logic, true, false, FriendAttackGetChatInfo});
  table.Add(16002, {Gateway::Logic, true, false, FriendAttackSentChat});
}
