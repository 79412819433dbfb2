// The friend-list and friend-room commands the login sends: the friend list (14004), the
// friend room's invitation list (14009) and leaving the room (15004), with the row record in
// which the server describes a player in its lists.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/services/network/VastelRequest.h"

namespace VastelProtocol {

// One player in a server list.
struct FriendData {
  std::int32_t uid = 0;
  std::string name;
  std::string avatar;  // avatar index in decimal
  std::int32_t trophy = 0;
  std::int32_t room_id = 0;
  std::int32_t status = 0;
  std::int32_t online = 0;  // 1: online
  std::int32_t rise = 0;
  std::int32_t rank = 0;

  static FriendData FromJson(const nlohmann::json& row);
};

// Who invited the player into a room.
struct FriendAttackInvitattionData {
  std::int32_t from_uid = 0;
  std::int32_t room_id = 0;
};

// The rows of a "list" key: empty when it is missing or not a list; rows that are no map are
// skipped.
std::vector<std::shared_ptr<FriendData>> ReadFriendList(const nlohmann::json& data);

class R_GetFriendList : public VastelRequest {
 public:
  explicit R_GetFriendList(CallbackFunc callback);
  bool isData = true;
  std::vector<std::shared_ptr<FriendData>> slist;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackInvitationList : public VastelRequest {
 public:
  explicit R_FriendAttackInvitationList(CallbackFunc callback);
  bool isData = true;
  std::int32_t sroomId = 0;
  // Present as soon as the answer has the key (fields 0 when it is no map).
  std::optional<FriendAttackInvitattionData> sinvited;
  std::vector<std::shared_ptr<FriendData>> slist;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_FriendAttackQuitRoom : public VastelRequest {
 public:
  explicit R_FriendAttackQuitRoom(CallbackFunc callback);
  bool isData = true;
  std::int32_t sstatus = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

}  // namespace VastelProtocol
