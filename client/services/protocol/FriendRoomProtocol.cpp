// Parameters and answers of the friend-room, chat and PvP-room commands.
#include "client/services/protocol/FriendRoomProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using nlohmann::ordered_json;
using AnswerField::Read;

// Builds the parameters of room, chat and PvP commands and copies their answers into fields for
// the handlers. Each constructor here sets the command id; a request with parameters builds them
// from its c fields, and ParseResponseData fills the s fields that the callback then reads. An
// answer that is no map still parses as true and leaves the s fields as they were, so handlers
// must cope with defaults such as room id 0.
R_FriendAttackInvite::R_FriendAttackInvite(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 10002; }

bool R_FriendAttackInvite::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "room_id", sroom_id);
  Read(data, "from_uid", sfrom_uid);
  Read(data, "time", stime);
  return true;
}

R_FriendAttackInvitationList::R_FriendAttackInvitationList(CallbackFunc callback) : VastelRequest(std::move(callback)) {
  CmdId = 14009;
}

bool R_FriendAttackInvitationList::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "roomId", sroomId);
  // With the key present but no object, from_uid stays 0, which InviterOf treats the same as a
  // null sinvited: nobody invited the player.
  if (const auto invited = data.find("invited"); invited != data.end()) {
    sinvited = std::make_shared<FriendAttackInvitattionData>();
    if (invited->is_object()) {
      Read(*invited, "from_uid", sinvited->from_uid);
      Read(*invited, "room_id", sinvited->room_id);
    }
  }
  // The reader gets the whole answer, not a sub-list, and the result replaces slist.
  slist = ReadFriendList(data);
  return true;
}

R_FriendAttackRoomSeatInfo::R_FriendAttackRoomSeatInfo(CallbackFunc callback) : VastelRequest(std::move(callback)) {
  CmdId = 14010;
}

// The pointers lead into this request, so they are valid only while it lives; the seat handler
// copies the texts it keeps.
std::array<const std::string*, 8> R_FriendAttackRoomSeatInfo::Seats() const {
  return {&sseat_1, &sseat_2, &sseat_3, &sseat_4, &sseat_5, &sseat_6, &sseat_7, &sseat_8};
}

std::optional<ordered_json> R_FriendAttackRoomSeatInfo::MakeRequestParam() { return TextParam("roomId", croomId); }

bool R_FriendAttackRoomSeatInfo::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  // Same order as Seats(), since the handler takes the first non-empty seat as the host's.
  std::string* seats[] = {&sseat_1, &sseat_2, &sseat_3, &sseat_4, &sseat_5, &sseat_6, &sseat_7, &sseat_8};
  // Keys count from 1 and the array from 0: i = 0 reads "seat_1", i = 7 reads "seat_8".
  for (int i = 0; i < 8; ++i) Read(data, "seat_" + std::to_string(i + 1), *seats[i]);
  return true;
}

R_FriendAttackInvitationByUid::R_FriendAttackInvitationByUid(CallbackFunc callback) : VastelRequest(std::move(callback)) {
  CmdId = 15001;
}

std::optional<ordered_json> R_FriendAttackInvitationByUid::MakeRequestParam() { return TextParam("fuid", cfuid); }

bool R_FriendAttackInvitationByUid::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  // The invite handler takes sroomId as the player's room only when this is 1; any other value
  // goes to the view with the invited uid.
  Read(data, "status", sstatus);
  Read(data, "roomId", sroomId);
  return true;
}

std::optional<ordered_json> R_FriendAttackAgreeInvitation::MakeRequestParam() { return TextParam("roomId", croomId); }
std::optional<ordered_json> R_FriendAttackRefuseInvitation::MakeRequestParam() { return TextParam("roomId", croomId); }
std::optional<ordered_json> R_GetRoomStatus::MakeRequestParam() { return TextParam("roomId", croomId); }
std::optional<ordered_json> R_BattlePvpJionRoom::MakeRequestParam() { return TextParam("roomId", croomId); }
std::optional<ordered_json> R_BattlePvpStart::MakeRequestParam() { return TextParam("players", cplayers); }
std::optional<ordered_json> R_BattleSyncPvp::MakeRequestParam() { return TextParam("data", cdata); }

R_BattlePvpCreateRoom::R_BattlePvpCreateRoom(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 15006; }

bool R_BattlePvpCreateRoom::ParseResponseData(const json& data) {
  // Without a map sroomId stays 0, and CreatePvpRoomBack opens a room only for an id above 0.
  if (AnswerField::IsMap(data, isData)) Read(data, "roomId", sroomId);
  return true;
}

R_GetRoomBattleTYpe::R_GetRoomBattleTYpe(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 15010; }

bool R_GetRoomBattleTYpe::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  Read(data, "isFriendly", sisFriendly);
  return true;
}

R_FinishPvpFight::R_FinishPvpFight(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 15013; }

std::optional<ordered_json> R_FinishPvpFight::MakeRequestParam() { return TextParam("roomId", croomId); }

bool R_FinishPvpFight::ParseResponseData(const json& data) {
  // The result is dropped because no field follows; the call is here for isData alone.
  AnswerField::IsMap(data, isData);
  return true;
}

R_FriendAttackGetChatInfo::R_FriendAttackGetChatInfo(CallbackFunc callback) : VastelRequest(std::move(callback)) {
  CmdId = 16001;
}

std::optional<ordered_json> R_FriendAttackGetChatInfo::MakeRequestParam() {
  ordered_json p;
  p["roomId"] = croomId;
  // The answer handler reads this text back: "1" files the lines as history, any other as new
  // messages.
  p["startId"] = cstartId;
  return p;
}

bool R_FriendAttackGetChatInfo::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  const auto list = data.find("list");
  if (list == data.end() || !list->is_array()) return true;
  // Made before the loop, so an empty list is present but empty, while a missing one leaves slist
  // unset.
  slist.emplace();
  for (const json& line : *list) slist->push_back(line.is_string() ? line.get<std::string>() : std::string());
  return true;
}

std::optional<ordered_json> R_FriendAttackSentChat::MakeRequestParam() {
  // ordered_json keeps insertion order, so roomId goes before msg; plain json would sort msg
  // first.
  ordered_json p;
  p["roomId"] = croomId;
  p["msg"] = cmsg;
  return p;
}

}  // namespace VastelProtocol
