// Parameters and answers of the account commands after the login.
#include "client/services/protocol/AccountProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using nlohmann::ordered_json;
using AnswerField::Read;

// Each account command follows one path: the constructor stores the callback and sets the command
// number, the caller fills the c-prefixed members, MakeRequestParam copies them into the parameter
// map, and ParseResponseData copies the answer into the s-prefixed members. The parameters are
// read when the map is built, so later changes to the members do not reach it.
R_GetSocialAccountInfo::R_GetSocialAccountInfo(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 11003; }

std::optional<ordered_json> R_GetSocialAccountInfo::MakeRequestParam() {
  // ordered_json keeps insertion order; plain json would sort the keys and put deviceType first.
  ordered_json p;
  p["socialId"] = csocialId;
  p["deviceType"] = cdeviceType;
  p["socialType"] = csocialType;
  return p;
}

bool R_GetSocialAccountInfo::ParseResponseData(const json& data) {
  // Without a map the s-members keep their defaults, so isData is what tells a missing answer from
  // a status of 0.
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  Read(data, "uid", suid);
  Read(data, "name", sname);
  Read(data, "trophy", strophy);
  return true;
}

R_ReplaceDeviceIdWithSocialId::R_ReplaceDeviceIdWithSocialId(CallbackFunc callback) : VastelRequest(std::move(callback)) {
  CmdId = 11004;
}

std::optional<ordered_json> R_ReplaceDeviceIdWithSocialId::MakeRequestParam() {
  ordered_json p;
  p["socialId"] = csocialId;
  p["deviceId"] = cdeviceId;
  p["deviceType"] = cdeviceType;
  p["socialType"] = csocialType;
  return p;
}

bool R_ReplaceDeviceIdWithSocialId::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  return true;
}

R_CreateUser::R_CreateUser(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 12001; }

std::optional<ordered_json> R_CreateUser::MakeRequestParam() {
  ordered_json p;
  p["name"] = cname;
  return p;
}

bool R_CreateUser::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  return true;
}

}  // namespace VastelProtocol
