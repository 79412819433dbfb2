// The social part of the game server's store: who is online, profile changes, friend
// applications, rooms (friend rooms with eight seats and their invitations, random PvP rooms)
// and the chat lines of each room. It works on the GameStore's database; callers wrap writes in
// a transaction.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameserver/GameStore.h"

enum class RoomKind : std::int64_t { Friend = 1, Pvp = 2 };

struct RoomRecord {
  std::int64_t m_Id = 0;
  RoomKind m_Kind = RoomKind::Friend;
  std::int64_t m_HostUid = 0;
  bool m_Fighting = false;
  bool m_Closed = false;
  std::string m_Summary;  // the last round summary of its match
};

// One round summary of a room's match, as a player's session sent it.
struct RoundSummaryRecord {
  std::int64_t m_Uid = 0;
  std::string m_Summary;
  std::int64_t m_Time = 0;
};

// The end of a room's match.
struct MatchEndRecord {
  std::int64_t m_Uid = 0;
  std::int64_t m_Time = 0;
};

// A seat of a friend room: a player in the room, or one invited and not yet there.
struct SeatRecord {
  std::int64_t m_Seat = 0;  // 1 to kSeats; the host sits in the lowest
  std::int64_t m_Uid = 0;
  bool m_Joined = false;
  std::int64_t m_InvitedBy = 0;  // 0 for the host
  std::int64_t m_Time = 0;       // when invited, then when joined
};

// An invitation that waits for its answer.
struct InvitationRecord {
  std::int64_t m_RoomId = 0;
  std::int64_t m_FromUid = 0;
  std::int64_t m_Time = 0;
};

enum class ChatKind : std::int64_t { Normal = 1, System = 2 };
enum class ChatSystem : std::int64_t { None = 0, EnterRoom = 1, LeaveRoom = 2, BattleStart = 3 };

struct ChatLineRecord {
  std::int64_t m_Id = 0;  // rising within its room, from 1
  ChatKind m_Kind = ChatKind::Normal;
  ChatSystem m_System = ChatSystem::None;
  std::int64_t m_Uid = 0;  // the author, or the player a system line is about
  std::string m_Name;
  std::int64_t m_Avatar = 0;
  std::string m_Message;
  std::int64_t m_Time = 0;  // Unix seconds
};

class SocialStore {
 public:
  explicit SocialStore(GameStore& store) : m_Store(store), m_Db(store.Db()) {}

  static constexpr int kSeats = 8;
  // A player is online when the server heard from them this recently.
  static constexpr std::int64_t kOnlineSeconds = 60;
  // The store's copy of when a player was last heard from (what outlives a restart) moves on at
  // most this often; the exact time is kept in memory.
  static constexpr std::int64_t kPresenceWriteSeconds = 30;
  // An invitation not answered within this time is gone, and its seat free again.
  static constexpr std::int64_t kInvitationSeconds = 120;
  // The newest lines a room keeps.
  static constexpr int kChatLinesKept = 500;

  // Presence. Touch writes the store's copy (inside the caller's transaction) only when it is
  // kPresenceWriteSeconds old.
  void Touch(std::int64_t uid, std::int64_t now);
  bool IsOnline(std::int64_t uid, std::int64_t now);

  // Profile changes.
  void SetAvatar(std::int64_t uid, std::int64_t avatar);
  void SetName(std::int64_t uid, std::string_view name);
  void SetLanguage(std::int64_t uid, std::int64_t language);
  void SetScrapeTimes(std::int64_t uid, std::int64_t times);

  // Friends and friend applications.
  bool AreFriends(std::int64_t a, std::int64_t b);
  int FriendCount(std::int64_t uid);
  // False when they were not friends.
  bool RemoveFriends(std::int64_t a, std::int64_t b);
  bool HasApplication(std::int64_t fromUid, std::int64_t toUid);
  void AddApplication(std::int64_t fromUid, std::int64_t toUid, std::int64_t now);
  // False when there was none.
  bool RemoveApplication(std::int64_t fromUid, std::int64_t toUid);
  int ApplicationCount(std::int64_t toUid);
  // The players who applied to be toUid's friend, oldest application first.
  std::vector<Account> Applicants(std::int64_t toUid);
  // Named players who are neither uid nor uid's friends, nearest in trophies first.
  std::vector<Account> Recommendations(std::int64_t uid, std::int64_t trophy, int limit);

  // Rooms.
  std::optional<RoomRecord> Room(std::int64_t roomId);
  // A new room under a random id that no room has, so that ids cannot be guessed from others.
  std::int64_t CreateRoom(RoomKind kind, std::int64_t hostUid, std::int64_t now);
  void SetFighting(std::int64_t roomId);
  void SetSummary(std::int64_t roomId, std::string_view summary);
  // Keeps a round summary of the room's match under the sender (and as the room's last one);
  // false, keeping nothing, once the room holds kMaxRoundSummaries.
  bool AddRoundSummary(std::int64_t roomId, std::int64_t uid, std::string_view summary, std::int64_t now);
  std::vector<RoundSummaryRecord> RoundSummaries(std::int64_t roomId);
  // Keeps the end of the room's match under the player who ended it (the first end only).
  void RecordMatchEnd(std::int64_t roomId, std::int64_t uid, std::int64_t now);
  std::optional<MatchEndRecord> MatchEnd(std::int64_t roomId);
  // More rounds than a match has, with room for a master that changed mid-match.
  static constexpr std::int64_t kMaxRoundSummaries = 90;
  // The room ends: its seats and chat lines go, and everyone the server has in it is in no
  // room any more.
  void CloseRoom(std::int64_t roomId, std::int64_t now);
  // The uids of the accounts the server has in the room.
  std::vector<std::int64_t> Members(std::int64_t roomId);

  // Seats of friend rooms, in seat order.
  std::vector<SeatRecord> Seats(std::int64_t roomId);
  std::optional<SeatRecord> SeatOf(std::int64_t roomId, std::int64_t uid);
  // Takes the lowest free seat; false when all are taken.
  bool AddSeat(std::int64_t roomId, std::int64_t uid, bool joined, std::int64_t invitedBy, std::int64_t now);
  void JoinSeat(std::int64_t roomId, std::int64_t uid, std::int64_t now);
  void RemoveSeat(std::int64_t roomId, std::int64_t uid);
  // Drops the room's invitations (the seats of players not yet there).
  void DropInvitations(std::int64_t roomId);
  // Drops every invitation the player has.
  void DropInvitationsOf(std::int64_t uid);
  // Drops the invitations older than kInvitationSeconds.
  void ExpireInvitations(std::int64_t now);
  // The newest invitation of the player into an open friend room whose battle has not begun.
  std::optional<InvitationRecord> NewestInvitation(std::int64_t uid);

  // Joins of PvP rooms by id: a player who named kJoinMisses ids of no open room within
  // kJoinMissSeconds may not join by id until that time is over.
  static constexpr int kJoinMisses = 20;
  static constexpr std::int64_t kJoinMissSeconds = 3600;
  bool MayJoinByGuess(std::int64_t uid, std::int64_t now);
  void CountJoinMiss(std::int64_t uid, std::int64_t now);

  // Chat lines. Adding one keeps only the newest kChatLinesKept of the room.
  std::int64_t AddChatLine(std::int64_t roomId, const ChatLineRecord& line);
  // The lines from id fromId on, oldest first, at most limit.
  std::vector<ChatLineRecord> ChatLines(std::int64_t roomId, std::int64_t fromId, int limit);

 private:
  GameStore& m_Store;
  SqliteDb& m_Db;
};
