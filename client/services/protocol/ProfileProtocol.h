// The profile commands: the avatars the player owns (12003), choosing one (12004), renaming
// (12005), a player's record (12006), drawing an avatar (12007) and the server-side language
// (12008).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/services/network/VastelRequest.h"

namespace VastelProtocol {

class R_GetBoughtAvatar : public VastelRequest {
 public:
  explicit R_GetBoughtAvatar(CallbackFunc callback);
  bool isData = true;
  // Present only when "info" is a list: the avatar indices as decimal texts.
  std::optional<std::vector<std::string>> sinfo;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_ChangeAvatar : public StatusRequest {
 public:
  explicit R_ChangeAvatar(CallbackFunc callback) : StatusRequest(12004, std::move(callback)) {}
  std::string cavatar;  // the avatar index as decimal text
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_ChangeName : public StatusRequest {
 public:
  explicit R_ChangeName(CallbackFunc callback) : StatusRequest(12005, std::move(callback)) {}
  std::string cname;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

class R_GetUserRecord : public VastelRequest {
 public:
  explicit R_GetUserRecord(CallbackFunc callback);
  std::int32_t ctoUid = 0;
  bool isData = true;
  std::int32_t suid = 0;
  std::string sname;
  std::string savatar;
  std::int32_t strophy = 0;
  std::int32_t sbest_trophy = 0;
  std::int32_t sfavorite = 0;
  std::int32_t savatar_scrape_times = 0;
  std::string stopOne;
  std::string stopThree;
  std::int32_t spvpTimes = 0;
  // Present only when "last_use_units" is a list.
  std::optional<std::vector<std::int32_t>> slast_use_units;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_ScrapeAvatar : public VastelRequest {
 public:
  explicit R_ScrapeAvatar(CallbackFunc callback);
  bool isData = true;
  std::int32_t sstatus = 0;
  std::int32_t savatar = 0;  // the drawn avatar index
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_SetLanguage : public StatusRequest {
 public:
  explicit R_SetLanguage(CallbackFunc callback) : StatusRequest(12008, std::move(callback)) {}
  std::int32_t clan = 0;  // the language index, sent as a JSON number
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

}  // namespace VastelProtocol
