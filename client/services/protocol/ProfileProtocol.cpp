// Parameters and answers of the profile commands.
#include "client/services/protocol/ProfileProtocol.h"

#include "client/services/protocol/FriendProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using nlohmann::ordered_json;
using AnswerField::Read;

R_GetBoughtAvatar::R_GetBoughtAvatar(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 12003; }

// Returns true even without a usable list; sinfo then stays unset, which the handler tells apart
// from an empty list.
bool R_GetBoughtAvatar::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  const auto info = data.find("info");
  if (info == data.end() || !info->is_array()) return true;
  sinfo.emplace();
  // Each element gives exactly one text, so positions and length match the server's list. Integers
  // become decimal text and other kinds an empty text: [7, "12", null] gives "7", "12" and "".
  for (const json& element : *info) {
    if (element.is_string()) sinfo->push_back(element.get<std::string>());
    else if (element.is_number_integer()) sinfo->push_back(element.dump());
    else sinfo->push_back("");
  }
  return true;
}

R_GetUserRecord::R_GetUserRecord(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 12006; }

// Sends the id as a JSON number. It is the asked player's id, while suid is the one the answer
// names.
std::optional<ordered_json> R_GetUserRecord::MakeRequestParam() {
  ordered_json p;
  p["toUid"] = ctoUid;
  return p;
}

bool R_GetUserRecord::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "uid", suid);
  Read(data, "name", sname);
  Read(data, "avatar", savatar);
  Read(data, "trophy", strophy);
  Read(data, "best_trophy", sbest_trophy);
  Read(data, "favorite", sfavorite);
  Read(data, "avatar_scrape_times", savatar_scrape_times);
  Read(data, "topOne", stopOne);
  Read(data, "topThree", stopThree);
  Read(data, "pvpTimes", spvpTimes);
  const auto units = data.find("last_use_units");
  // The unit list is created only when the answer holds an array, so an empty array and a missing
  // one stay distinguishable.
  if (units != data.end() && units->is_array()) {
    slast_use_units.emplace();
    for (const json& element : *units) slast_use_units->push_back(AnswerField::ToInt32(element, "last_use_units"));
  }
  return true;
}

// The avatar is sent as text through the shared one-parameter helper, as is the name below.
std::optional<ordered_json> R_ChangeAvatar::MakeRequestParam() { return TextParam("avatar", cavatar); }
std::optional<ordered_json> R_ChangeName::MakeRequestParam() { return TextParam("name", cname); }

R_ScrapeAvatar::R_ScrapeAvatar(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 12007; }

// When the data is no map, this returns before reading, so status and avatar keep their initial
// values.
bool R_ScrapeAvatar::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  Read(data, "avatar", savatar);
  return true;
}

// The language goes out under the short key "lan", which must stay as the server expects it.
std::optional<ordered_json> R_SetLanguage::MakeRequestParam() {
  ordered_json p;
  p["lan"] = clan;
  return p;
}

}  // namespace VastelProtocol
