// Parameters and answers of the friend commands.
#include "client/services/protocol/FriendProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using nlohmann::ordered_json;
using AnswerField::Read;

// Turns friend answers into FriendData rows or single members, and builds the one-key parameter
// maps of the commands that name a player. List answers go from ParseResponseData through
// ReadFriendList to FromJson, which starts from a default row so that missing keys keep their
// defaults. The handlers then share the resulting row pointers with the friend manager.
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
  // find returns end() for a JSON value that is no object, so such input also gives an empty list.
  if (list == data.end() || !list->is_array()) return rows;
  for (const json& row : *list)
    if (row.is_object()) rows.push_back(std::make_shared<FriendData>(FriendData::FromJson(row)));
  return rows;
}

ordered_json TextParam(const char* key, const std::string& value) {
  ordered_json p;
  p[key] = value;
  return p;
}

bool FriendListRequest::ParseResponseData(const json& data) {
  // On an answer without a map slist is left untouched, and handlers that loop over it simply find
  // no rows.
  if (AnswerField::IsMap(data, isData)) slist = ReadFriendList(data);
  return true;
}

R_FindPlayerByUid::R_FindPlayerByUid(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 14002; }

std::optional<ordered_json> R_FindPlayerByUid::MakeRequestParam() { return TextParam("toUid", ctoUid); }

bool R_FindPlayerByUid::ParseResponseData(const json& data) {
  // suid then stays 0, which the search handler takes as no player found.
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "uid", suid);
  Read(data, "name", sname);
  Read(data, "avatar", savatar);
  Read(data, "trophy", strophy);
  Read(data, "room_id", sroom_id);
  Read(data, "status", sstatus);
  return true;
}

std::optional<ordered_json> R_ApplyToAddFriend::MakeRequestParam() { return TextParam("toUid", ctoUid); }
std::optional<ordered_json> R_DeleteFriendByUid::MakeRequestParam() { return TextParam("fuid", cfuid); }
std::optional<ordered_json> R_DeleteApplyByUid::MakeRequestParam() { return TextParam("fromUid", cfromUid); }
std::optional<ordered_json> R_AgreeApplyByUid::MakeRequestParam() { return TextParam("fromUid", cfromUid); }

}  // namespace VastelProtocol
