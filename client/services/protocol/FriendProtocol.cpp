// Answers of the friend list, the friend room's invitation list and leaving a room.
#include "client/services/protocol/FriendProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using AnswerField::Read;

FriendData FriendData::FromJson(const json& row) {
  FriendData f;
  Read(row, "uid", f.uid);
  Read(row, "name", f.name);
  Read(row, "avatar", f.avatar);
  Read(row, "trophy", f.trophy);
  Read(row, "room_id", f.room_id);
  Read(row, "status", f.status);
  Read(row, "online", f.online);
  Read(row, "rise", f.rise);
  Read(row, "rank", f.rank);
  return f;
}

std::vector<std::shared_ptr<FriendData>> ReadFriendList(const json& data) {
  std::vector<std::shared_ptr<FriendData>> rows;
  const auto list = data.find("list");
  if (list == data.end() || !list->is_array()) return rows;
  for (const json& row : *list)
    if (row.is_object()) rows.push_back(std::make_shared<FriendData>(FriendData::FromJson(row)));
  return rows;
}

R_GetFriendList::R_GetFriendList(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 14004; }

bool R_GetFriendList::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  slist = ReadFriendList(data);
  return true;
}

R_FriendAttackInvitationList::R_FriendAttackInvitationList(CallbackFunc callback) : VastelRequest(std::move(callback)) {
  CmdId = 14009;
}

bool R_FriendAttackInvitationList::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "roomId", sroomId);
  if (const auto invited = data.find("invited"); invited != data.end()) {
    sinvited.emplace();
    if (invited->is_object()) {
      Read(*invited, "from_uid", sinvited->from_uid);
      Read(*invited, "room_id", sinvited->room_id);
    }
  }
  slist = ReadFriendList(data);
  return true;
}

R_FriendAttackQuitRoom::R_FriendAttackQuitRoom(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 15004; }

bool R_FriendAttackQuitRoom::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  return true;
}

}  // namespace VastelProtocol
