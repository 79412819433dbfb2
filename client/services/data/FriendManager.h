// The friend manager: the friend list, the friend applications received, the results of a
// friend search, the own friend room (room id, the invitation that brought the player in, the
// invitable friends, the seats), a pending invitation into another player's room, and the chat
// lines of the friend room and of the PvP lobby, with the parser of the server's chat lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/services/boot/DataManager.h"
#include "client/services/protocol/FriendProtocol.h"
#include "client/services/protocol/FriendRoomProtocol.h"

enum class ChatType : std::int32_t { Normal = 1, System = 2 };
enum class ChatSystemType : std::int32_t { EnterRoom = 1, LeaveRoom = 2, BattleStart = 3 };

// One parsed chat line. Name and Message are the players' own texts: screens show them with
// rich text off.
struct ChatMessageData {
  ChatType mType = static_cast<ChatType>(0);
  ChatSystemType sType = static_cast<ChatSystemType>(0);
  std::int32_t Id = 0;
  std::int32_t Uid = 0;
  std::string Message;
  std::string Name;
  std::string Avatar;  // avatar index in decimal
  std::string Time;    // as the server sent it
};

class FriendManager : public DataManagerSingletonBase<FriendManager> {
 public:
  using FriendData = VastelProtocol::FriendData;
  FriendManager() = default;

  // Friends, in the order of the last friend-list answer plus applications agreed since.
  std::vector<std::shared_ptr<FriendData>> m_FriendData;
  // Friend applications received.
  std::vector<std::shared_ptr<FriendData>> m_FriendRequestData;
  // Recommended players without the player himself and his friends.
  std::vector<std::shared_ptr<FriendData>> m_FriendSearchData;
  // The player a search by uid found; none when nothing was found.
  std::shared_ptr<FriendData> m_FriendSearchByUid;
  // The game server's id of the own friend room; 0 when the player is in none.
  std::int32_t RoomId = 0;
  // Who invited the player into the room, from the last invitation list.
  std::shared_ptr<VastelProtocol::FriendAttackInvitattionData> InvitationData;
  // Friends the room's invite list offers, with their invite status.
  std::vector<std::shared_ptr<FriendData>> m_FriendRoomData;
  // The room's occupied seats in seat order, "uid|avatar|state" each; the first is the host's.
  std::vector<std::string> m_FriendRoomSeat;
  // Chat lines shown (or a room's history), and lines received and not yet shown.
  std::vector<std::string> m_FriendMessageData;
  std::vector<std::string> m_FriendNewMessageData;
  // Engine real time of the last friend-list request or friend-application answer.
  float FriendRefreshTime = -5;
  std::int32_t OnLineNum = 0;  // online friends in the last friend-list answer
  // The pending invitation found by the invitation poll.
  std::int32_t InviteUid = 0;
  std::int32_t InviteRoomId = 0;
  // The highest chat line id parsed so far.
  std::int32_t MaxChatId = 0;

  // Back to a player in no room: room id, seats, both chat lists, the invite list, the
  // invitation and MaxChatId. Friends, applications, search results, the pending invitation,
  // FriendRefreshTime and OnLineNum stay.
  void Reset() override;

  // True for the own uid and for a friend's.
  bool IsMyFriendBy(std::int32_t uid) const;
  // The trophies of the first friend with that uid; 0 for a player who is no friend.
  std::int32_t GetFriendScoreByUid(std::int32_t id) const;
  // Moves the first application of that uid to the end of the friend list.
  void AddFriendByRequestUid(std::int32_t uid);
  void RemoveFriendByFriendUid(std::int32_t uid);
  void RmoveSearchDataByUid(std::int32_t uid);

  // Parses one chat line ("|"-separated: id, kind, then the kind's fields); a missing field
  // reads as empty or 0. Raises MaxChatId to the line's id.
  ChatMessageData StringToChatData(std::string_view s);
};

// The fields of a "|"-separated line (chat lines, seat strings), none escaped.
std::vector<std::string_view> SplitFields(std::string_view line);
// Field i as a whole decimal number; 0 when it is missing or no number.
std::int32_t IntField(const std::vector<std::string_view>& fields, std::size_t i);
// The uid of a seat string (its field 0).
std::int32_t SeatUid(std::string_view seat);
