// The version notes of the news page (10004) and the mark that the player rated the game (12009).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/services/network/VastelRequest.h"

namespace VastelProtocol {

// The notes of one client version.
struct VersionUpData {
  std::string version;
  std::string content;
};

class R_GetVersionInfo : public VastelRequest {
 public:
  explicit R_GetVersionInfo(CallbackFunc callback);
  bool isData = true;
  // Present when the answer has "list"; one entry per element that is a map, in answer order.
  std::optional<std::vector<VersionUpData>> slist;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_MarkScore : public VastelRequest {
 public:
  explicit R_MarkScore(CallbackFunc callback);
  bool isData = true;
  std::int32_t sstatus = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

}  // namespace VastelProtocol
