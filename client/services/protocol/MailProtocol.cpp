// Parameters and answers of the mail, leaderboard and gauntlet commands.
#include "client/services/protocol/MailProtocol.h"

#include <climits>

namespace VastelProtocol {

using nlohmann::json;
using nlohmann::ordered_json;
using AnswerField::Read;

// Builds a mail field by field from one row, which the caller has already checked to be a map.
MailData MailData::FromJson(const json& row) {
  MailData m;
  Read(row, "id", m.id);
  Read(row, "uid", m.uid);
  Read(row, "from", m.from);
  Read(row, "title", m.title);
  Read(row, "content", m.content);
  Read(row, "read", m.read);
  Read(row, "type", m.type);
  Read(row, "received", m.received);
  Read(row, "time", m.time);
  if (const auto reward = row.find("reward"); reward != row.end() && reward->is_object()) {
    // The map is created before the entries are read, so an empty reward map gives an empty but
    // present reward, distinct from a mail without one.
    m.reward.emplace();
    for (const auto& [key, value] : reward->items()) (*m.reward)[key] = AnswerField::ToInt32(value, "reward");
  }
  return m;
}

// A missing entry gives no value and not 0, so callers can tell it from an entry of 0; {"candy":
// 50} gives 50.
std::optional<std::int32_t> MailData::Candy() const {
  if (!reward) return std::nullopt;
  const auto it = reward->find("candy");
  if (it == reward->end()) return std::nullopt;
  return it->second;
}

R_GetLeaderBoard::R_GetLeaderBoard(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 13001; }

// Returns true even when the data is no map; isData tells the two cases apart.
bool R_GetLeaderBoard::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  slist = ReadFriendList(data);
  // An "info" that is not a map still gives a default row, so a null sinfo means that the key was
  // absent.
  if (const auto info = data.find("info"); info != data.end())
    sinfo = std::make_shared<FriendData>(info->is_object() ? FriendData::FromJson(*info) : FriendData{});
  Read(data, "left_time", sleft_time);
  Read(data, "season", sseason);
  return true;
}

R_GetMails::R_GetMails(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 17001; }

bool R_GetMails::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  const auto list = data.find("list");
  if (list == data.end() || !list->is_array()) return true;
  // Rows that are not maps are skipped, so the list can be shorter than the server's but holds no
  // null pointers.
  for (const json& row : *list)
    if (row.is_object()) slist.push_back(std::make_shared<MailData>(MailData::FromJson(row)));
  return true;
}

std::optional<ordered_json> MailIdRequest::MakeRequestParam() {
  ordered_json p;
  p["id"] = cid;
  return p;
}

// The status is read first. scandy is filled only when the key exists, so an answer without it
// leaves the player's balance alone.
bool CandyStatusRequest::ParseResponseData(const json& data) {
  StatusRequest::ParseResponseData(data);
  if (data.is_object() && data.contains("candy")) {
    std::int32_t candy = 0;
    Read(data, "candy", candy);
    scandy = candy;
  }
  return true;
}

bool R_CommonGauntlet::ParseResponseData(const json& data) {
  StatusRequest::ParseResponseData(data);
  if (data.is_object()) Read(data, "unit_id", sunit_id);
  return true;
}

// The id stays in the request, where the answer handler reads it back as the winner.
std::optional<ordered_json> R_SpecialGauntlet::MakeRequestParam() {
  ordered_json p;
  p["unit_id"] = cunit_id;
  return p;
}

}  // namespace VastelProtocol
