// The account commands after the login: which account a social id belongs to (11003), binding
// a social id to the device's account (11004) and the new user's name (12001).
#pragma once
#include <cstdint>
#include <string>

#include "client/services/network/VastelRequest.h"

namespace VastelProtocol {

class R_GetSocialAccountInfo : public VastelRequest {
 public:
  explicit R_GetSocialAccountInfo(CallbackFunc callback);
  std::string csocialId;
  std::int32_t cdeviceType = 0;
  std::int32_t csocialType = 0;
  bool isData = true;
  std::int32_t sstatus = 0;  // -1: no account has this social id
  std::int32_t suid = 0;
  std::string sname;
  std::int32_t strophy = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_ReplaceDeviceIdWithSocialId : public VastelRequest {
 public:
  explicit R_ReplaceDeviceIdWithSocialId(CallbackFunc callback);
  std::string csocialId;
  std::string cdeviceId;
  std::int32_t cdeviceType = 0;
  std::int32_t csocialType = 0;
  bool isData = true;
  std::int32_t sstatus = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_CreateUser : public VastelRequest {
 public:
  explicit R_CreateUser(CallbackFunc callback);
  std::string cname;
  bool isData = true;
  std::int32_t sstatus = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

}  // namespace VastelProtocol
