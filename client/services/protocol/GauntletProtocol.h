// The gauntlet season's champions and the player's mastery of them (18001).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/services/network/VastelRequest.h"

namespace VastelProtocol {

class R_GetMasteryInfo : public VastelRequest {
 public:
  explicit R_GetMasteryInfo(CallbackFunc callback);
  bool isData = true;
  // Unit id to mastery level; present only when "list" is a map.
  std::optional<std::map<std::int32_t, std::int32_t>> slist;
  // The season's champion unit ids; present only when "units" is a list.
  std::optional<std::vector<std::int32_t>> sunits;
  std::int32_t scost = 0;
  std::string sleft_time;  // seconds until the champions change, as decimal text
  bool ParseResponseData(const nlohmann::json& data) override;
};

}  // namespace VastelProtocol
