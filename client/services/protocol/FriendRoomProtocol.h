// The friend-room, chat and PvP-room commands: the invitation poll (10002), the friend room's
// invite list and seats (14009, 14010), inviting, accepting, refusing and leaving (15001 to
// 15004), the room status and type (15005, 15010), the random PvP rooms (15006 to 15008, 15011,
// 15013), the friend room's start (15009) and the chat of both (16001, 16002). Room and user
// ids travel as decimal texts.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/services/network/VastelRequest.h"
#include "client/services/protocol/FriendProtocol.h"

namespace VastelProtocol {

// Who invited the player into a room.
struct FriendAttackInvitattionData {
  std::int32_t from_uid = 0;
  std::int32_t room_id = 0;
};

class R_FriendAttackInvite : public VastelRequest {
 public:
  explicit R_FriendAttackInvite(CallbackFunc callback);
  bool isData = true;
  std::int32_t sroom_id = 0;
  std::int32_t sfrom_uid = 0;
  std::string stime;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackInvitationList : public VastelRequest {
 public:
  explicit R_FriendAttackInvitationList(CallbackFunc callback);
  bool isData = true;
  std::int32_t sroomId = 0;
  // Made as soon as the answer has the key (fields 0 when it is no map); none without it.
  std::shared_ptr<FriendAttackInvitattionData> sinvited;
  std::vector<std::shared_ptr<FriendData>> slist;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackRoomSeatInfo : public VastelRequest {
 public:
  explicit R_FriendAttackRoomSeatInfo(CallbackFunc callback);
  std::string croomId;
  bool isData = true;
  // "uid|avatar|state" each; empty for a free seat.
  std::string sseat_1, sseat_2, sseat_3, sseat_4, sseat_5, sseat_6, sseat_7, sseat_8;
  // The eight seats in seat order.
  std::array<const std::string*, 8> Seats() const;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackInvitationByUid : public VastelRequest {
 public:
  explicit R_FriendAttackInvitationByUid(CallbackFunc callback);
  std::string cfuid;
  bool isData = true;
  std::int32_t sstatus = 0;
  std::int32_t sroomId = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackAgreeInvitation : public StatusRequest {
 public:
  explicit R_FriendAttackAgreeInvitation(CallbackFunc callback) : StatusRequest(15002, std::move(callback)) {}
  std::string croomId;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_FriendAttackRefuseInvitation : public StatusRequest {
 public:
  explicit R_FriendAttackRefuseInvitation(CallbackFunc callback) : StatusRequest(15003, std::move(callback)) {}
  std::string croomId;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

// No parameter: the server knows the player's room.
class R_FriendAttackQuitRoom : public StatusRequest {
 public:
  explicit R_FriendAttackQuitRoom(CallbackFunc callback) : StatusRequest(15004, std::move(callback)) {}
};

class R_GetRoomStatus : public StatusRequest {
 public:
  explicit R_GetRoomStatus(CallbackFunc callback) : StatusRequest(15005, std::move(callback)) {}
  std::string croomId;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_BattlePvpCreateRoom : public VastelRequest {
 public:
  explicit R_BattlePvpCreateRoom(CallbackFunc callback);
  bool isData = true;
  std::int32_t sroomId = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_BattlePvpJionRoom : public StatusRequest {
 public:
  explicit R_BattlePvpJionRoom(CallbackFunc callback) : StatusRequest(15007, std::move(callback)) {}
  std::string croomId;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_BattlePvpStart : public StatusRequest {
 public:
  explicit R_BattlePvpStart(CallbackFunc callback) : StatusRequest(15008, std::move(callback)) {}
  std::string cplayers;  // "5,17,9"
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_FriendAttackStart : public StatusRequest {
 public:
  explicit R_FriendAttackStart(CallbackFunc callback) : StatusRequest(15009, std::move(callback)) {}
};

class R_GetRoomBattleTYpe : public VastelRequest {
 public:
  explicit R_GetRoomBattleTYpe(CallbackFunc callback);
  bool isData = true;
  std::int32_t sstatus = 0;
  std::int32_t sisFriendly = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_BattleSyncPvp : public StatusRequest {
 public:
  explicit R_BattleSyncPvp(CallbackFunc callback) : StatusRequest(15011, std::move(callback)) {}
  std::string cdata;  // the round summary, unchanged
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

// Nothing of the answer is read.
class R_FinishPvpFight : public VastelRequest {
 public:
  explicit R_FinishPvpFight(CallbackFunc callback);
  std::string croomId;
  bool isData = true;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackGetChatInfo : public VastelRequest {
 public:
  explicit R_FriendAttackGetChatInfo(CallbackFunc callback);
  std::string croomId;
  std::string cstartId;
  bool isData = true;
  // Present only when "list" is a list; an element that is no text reads as "".
  std::optional<std::vector<std::string>> slist;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackSentChat : public StatusRequest {
 public:
  explicit R_FriendAttackSentChat(CallbackFunc callback) : StatusRequest(16002, std::move(callback)) {}
  std::string croomId;
  std::string cmsg;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

}  // namespace VastelProtocol
