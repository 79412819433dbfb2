// The friend commands (14001 to 14008): recommendations, search by uid, a friend application,
// the friend list, removing a friend, the applications received, refusing and agreeing; with
// the row record in which the server describes a player in all its lists.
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
  // The row's state; in a friend room's invite list 1 can be invited, 0 in the room, -1
  // invited, below -1 unable to join.
  std::int32_t status = 0;
  std::int32_t online = 0;  // 1: online
  std::int32_t rise = 0;    // leaderboard movement
  std::int32_t rank = 0;    // leaderboard position

  static FriendData FromJson(const nlohmann::json& row);
};

// The rows of a "list" key: empty when it is missing or not a list; rows that are no map are
// skipped.
std::vector<std::shared_ptr<FriendData>> ReadFriendList(const nlohmann::json& data);

// The three commands that answer a list of players.
class FriendListRequest : public VastelRequest {
 public:
  FriendListRequest(std::int32_t cmd, CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = cmd; }
  bool isData = true;
  std::vector<std::shared_ptr<FriendData>> slist;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_Recommendation : public FriendListRequest {
 public:
  explicit R_Recommendation(CallbackFunc callback) : FriendListRequest(14001, std::move(callback)) {}
};

class R_FindPlayerByUid : public VastelRequest {
 public:
  explicit R_FindPlayerByUid(CallbackFunc callback);
  std::string ctoUid;  // the typed text, unchanged
  bool isData = true;
  std::int32_t suid = 0;
  std::string sname;
  std::string savatar;
  std::int32_t strophy = 0;
  std::int32_t sroom_id = 0;
  std::int32_t sstatus = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_ApplyToAddFriend : public StatusRequest {
 public:
  explicit R_ApplyToAddFriend(CallbackFunc callback) : StatusRequest(14003, std::move(callback)) {}
  std::string ctoUid;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_GetFriendList : public FriendListRequest {
 public:
  explicit R_GetFriendList(CallbackFunc callback) : FriendListRequest(14004, std::move(callback)) {}
};

class R_DeleteFriendByUid : public StatusRequest {
 public:
  explicit R_DeleteFriendByUid(CallbackFunc callback) : StatusRequest(14005, std::move(callback)) {}
  std::string cfuid;  // decimal text
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_FriendApplyList : public FriendListRequest {
 public:
  explicit R_FriendApplyList(CallbackFunc callback) : FriendListRequest(14006, std::move(callback)) {}
};

class R_DeleteApplyByUid : public StatusRequest {
 public:
  explicit R_DeleteApplyByUid(CallbackFunc callback) : StatusRequest(14007, std::move(callback)) {}
  std::string cfromUid;  // decimal text
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_AgreeApplyByUid : public StatusRequest {
 public:
  explicit R_AgreeApplyByUid(CallbackFunc callback) : StatusRequest(14008, std::move(callback)) {}
  std::string cfromUid;  // decimal text
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

// The map of one text parameter.
nlohmann::ordered_json TextParam(const char* key, const std::string& value);

}  // namespace VastelProtocol
