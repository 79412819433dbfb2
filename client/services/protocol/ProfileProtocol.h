// The profile commands the login asks for: the avatars the player owns (12003) and a player's
// record (12006).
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

}  // namespace VastelProtocol
