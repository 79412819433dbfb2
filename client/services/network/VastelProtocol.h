// The commands of a session's start: version check (9999), heartbeat (10001), bug report
// (10003), logins by device and social id (11001, 11002) and the user's data (12002). Request
// fields are c + the key, answer fields s + the key; later features add their own commands.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "client/services/network/VastelRequest.h"

namespace VastelProtocol {

class R_GetVersionAndStatus : public VastelRequest {
 public:
  explicit R_GetVersionAndStatus(CallbackFunc callback);
  std::string cversion;
  std::optional<std::string> cdeviceId;  // JSON null when none
  std::optional<std::string> csocialId;
  bool isData = true;
  std::int32_t sstatus = 0;
  std::string sserver;
  std::string sversion;
  std::int32_t smaintainLeftTime = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_HeartBeatGame : public VastelRequest {
 public:
  explicit R_HeartBeatGame(CallbackFunc callback);
  std::string csid;
  bool isData = true;
  std::int32_t sstatus = 0;
  std::int32_t sfriendApply = 0;
  std::int32_t sroomId = 0;
  std::string stime;
  std::int32_t smaintainLeftTime = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_ReportBug : public VastelRequest {
 public:
  explicit R_ReportBug(CallbackFunc callback);
  std::string cbug;
  bool isData = true;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

// The answer of both logins.
struct LoginAnswerFields {
  std::int32_t sstatus = 0;
  std::string ssid;
  std::int32_t suid = 0;
  std::int32_t sisNew = 0;
  // The room service's credentials, when the server hands them out.
  std::string sroomJwt;
  std::string sroomSeed;
  std::int64_t sroomExpires = 0;
};

class R_LoginByDeviceId : public VastelRequest, public LoginAnswerFields {
 public:
  explicit R_LoginByDeviceId(CallbackFunc callback);
  std::string cdeviceId;
  std::int32_t cdeviceType = 0;
  bool isData = true;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_LoginBySocialId : public VastelRequest, public LoginAnswerFields {
 public:
  explicit R_LoginBySocialId(CallbackFunc callback);
  std::string csocialId;
  std::int32_t cdeviceType = 0;
  bool isData = true;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

// A list or any other data that is not a map means the account has no user yet.
class R_GetUserInfo : public VastelRequest {
 public:
  explicit R_GetUserInfo(CallbackFunc callback);
  bool isData = true;
  std::int32_t suid = 0;
  std::string sname;
  std::string savatar;
  std::int32_t sgem = 0;
  std::int32_t scandy = 0;
  std::int32_t strophy = 0;
  std::int32_t sroom_id = 0;
  std::int32_t smarked = 0;
  std::int32_t sisFriendly = 0;
  std::int32_t sisFighting = 0;
  std::int32_t sweekCandy = 0;
  std::int32_t stodayCandy = 0;
  std::int32_t sexp = 0;
  std::int32_t slanguage = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

}  // namespace VastelProtocol
