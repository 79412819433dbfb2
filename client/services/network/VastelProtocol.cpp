// Parameters and answers of the session-start commands.
#include "client/services/network/VastelProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using nlohmann::ordered_json;
using AnswerField::Read;

namespace {
// Gives the session-start commands their command ids, request parameters and answer readers. Each
// constructor sets CmdId, which the base writes into the envelope; the base then calls
// MakeRequestParam when the element is built, so request fields may still be filled after
// construction. ParseResponseData runs only for result 0, before the handler, so the handler finds
// the answer fields already set. It returns true here even when the data is not a map, so the
// handler still runs and has to look at isData. TextOrNull keeps a key in the request and sends
// JSON null when the text is not set.
ordered_json TextOrNull(const std::optional<std::string>& text) { return text ? ordered_json(*text) : ordered_json(nullptr); }

// A template so that both login requests can be passed whole, although they share only
// LoginAnswerFields. The field's type picks the Read overload: roomExpires is read with the 64-bit
// range, the other numbers with the 32-bit one.
template <class Fields>
void ReadLogin(const json& data, Fields& f) {
  Read(data, "status", f.sstatus);
  Read(data, "sid", f.ssid);
  Read(data, "uid", f.suid);
  Read(data, "isNew", f.sisNew);
  Read(data, "roomJwt", f.sroomJwt);
  Read(data, "roomSeed", f.sroomSeed);
  Read(data, "roomExpires", f.sroomExpires);
}
}  // namespace

R_GetVersionAndStatus::R_GetVersionAndStatus(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 9999; }

std::optional<ordered_json> R_GetVersionAndStatus::MakeRequestParam() {
  ordered_json p;
  // ordered_json keeps the order of insertion, so version, deviceId and socialId go out in this
  // order.
  p["version"] = cversion;
  p["deviceId"] = TextOrNull(cdeviceId);
  p["socialId"] = TextOrNull(csocialId);
  return p;
}

bool R_GetVersionAndStatus::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  Read(data, "server", sserver);
  Read(data, "version", sversion);
  Read(data, "maintainLeftTime", smaintainLeftTime);
  return true;
}

R_HeartBeatGame::R_HeartBeatGame(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 10001; }

std::optional<ordered_json> R_HeartBeatGame::MakeRequestParam() {
  ordered_json p;
  p["sid"] = csid;
  return p;
}

// A missing key leaves its default, so an answer without friendApply reads as 0, while "-1" reads
// as -1.
bool R_HeartBeatGame::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  Read(data, "friendApply", sfriendApply);
  Read(data, "roomId", sroomId);
  Read(data, "time", stime);
  Read(data, "maintainLeftTime", smaintainLeftTime);
  return true;
}

R_ReportBug::R_ReportBug(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 10003; }

std::optional<ordered_json> R_ReportBug::MakeRequestParam() {
  ordered_json p;
  p["bug"] = cbug;
  return p;
}

bool R_ReportBug::ParseResponseData(const json& data) {
  // There are no fields to read, so the return value is not needed; the call is made for its
  // effect on isData.
  AnswerField::IsMap(data, isData);
  return true;
}

R_LoginByDeviceId::R_LoginByDeviceId(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 11001; }

std::optional<ordered_json> R_LoginByDeviceId::MakeRequestParam() {
  ordered_json p;
  // A plain string here, unlike in the version check: an unset id is sent as "" and not as null.
  p["deviceId"] = cdeviceId;
  p["deviceType"] = cdeviceType;
  return p;
}

bool R_LoginByDeviceId::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  ReadLogin(data, *this);
  return true;
}

R_LoginBySocialId::R_LoginBySocialId(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 11002; }

std::optional<ordered_json> R_LoginBySocialId::MakeRequestParam() {
  ordered_json p;
  p["socialId"] = csocialId;
  p["deviceType"] = cdeviceType;
  return p;
}

bool R_LoginBySocialId::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  ReadLogin(data, *this);
  return true;
}

// MakeRequestParam is not overridden, so the base sends "p" as an empty map.
R_GetUserInfo::R_GetUserInfo(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 12002; }

bool R_GetUserInfo::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "uid", suid);
  Read(data, "name", sname);
  Read(data, "avatar", savatar);
  Read(data, "gem", sgem);
  Read(data, "candy", scandy);
  Read(data, "trophy", strophy);
  // This key has an underscore, unlike the heartbeat's roomId. A misspelt key would count as
  // absent and leave 0 without a warning.
  Read(data, "room_id", sroom_id);
  Read(data, "marked", smarked);
  Read(data, "isFriendly", sisFriendly);
  Read(data, "isFighting", sisFighting);
  Read(data, "weekCandy", sweekCandy);
  Read(data, "todayCandy", stodayCandy);
  Read(data, "exp", sexp);
  Read(data, "language", slanguage);
  return true;
}

}  // namespace VastelProtocol
