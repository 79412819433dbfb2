// The mail commands (17001 to 17007), the season leaderboard (13001) and the gauntlet's entries
// (18002, 18003), with the mail record the mail list holds. Mail ids and unit ids travel as JSON
// numbers.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/services/network/VastelRequest.h"
#include "client/services/protocol/FriendProtocol.h"

namespace VastelProtocol {

// One mail of the mail list.
struct MailData {
  std::int32_t id = 0;
  std::int32_t uid = 0;
  std::int32_t from = 0;
  std::string title;
  std::string content;
  std::int32_t read = 0;      // 1: read
  std::int32_t type = 0;      // 1 and 3 carry no reward; 3 and 4 are system mails
  std::int32_t received = 0;  // 1: the reward was collected
  std::string time;           // sending time, decimal Unix seconds
  // Reward key to amount; present only when the mail's "reward" is a map.
  std::optional<std::map<std::string, std::int32_t>> reward;

  static MailData FromJson(const nlohmann::json& row);
  // The candy of the reward map; none without a map or without candy.
  std::optional<std::int32_t> Candy() const;
};

class R_GetLeaderBoard : public VastelRequest {
 public:
  explicit R_GetLeaderBoard(CallbackFunc callback);
  bool isData = true;
  std::vector<std::shared_ptr<FriendData>> slist;
  std::shared_ptr<FriendData> sinfo;  // the own row; made as soon as "info" is there
  std::int32_t sleft_time = 0;
  std::int32_t sseason = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_GetMails : public VastelRequest {
 public:
  explicit R_GetMails(CallbackFunc callback);
  bool isData = true;
  std::vector<std::shared_ptr<MailData>> slist;
  bool ParseResponseData(const nlohmann::json& data) override;
};

// A status command about one mail ("id" as a JSON number). The collecting commands also read
// the candy balance the server holds after the collection ("candy"), when it sends one.
class MailIdRequest : public StatusRequest {
 public:
  MailIdRequest(std::int32_t cmd, CallbackFunc callback) : StatusRequest(cmd, std::move(callback)) {}
  std::int32_t cid = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

// The answer of a collection: the status and the candy balance afterwards.
class CandyStatusRequest : public MailIdRequest {
 public:
  using MailIdRequest::MailIdRequest;
  std::optional<std::int32_t> scandy;
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_ReadMail : public MailIdRequest {
 public:
  explicit R_ReadMail(CallbackFunc callback) : MailIdRequest(17002, std::move(callback)) {}
};
class R_ClaimReardMail : public CandyStatusRequest {
 public:
  explicit R_ClaimReardMail(CallbackFunc callback) : CandyStatusRequest(17003, std::move(callback)) {}
};
class R_DeleteMail : public MailIdRequest {
 public:
  explicit R_DeleteMail(CallbackFunc callback) : MailIdRequest(17004, std::move(callback)) {}
};
class R_DeleteReadMails : public StatusRequest {
 public:
  explicit R_DeleteReadMails(CallbackFunc callback) : StatusRequest(17005, std::move(callback)) {}
};
// Sends no id; the answer is read as a collection's.
class R_GetAllRewardMail : public CandyStatusRequest {
 public:
  explicit R_GetAllRewardMail(CallbackFunc callback) : CandyStatusRequest(17006, std::move(callback)) {}
  std::optional<nlohmann::ordered_json> MakeRequestParam() override { return VastelRequest::MakeRequestParam(); }
};
class R_GetEmailNotice : public StatusRequest {
 public:
  explicit R_GetEmailNotice(CallbackFunc callback) : StatusRequest(17007, std::move(callback)) {}
};

class R_CommonGauntlet : public StatusRequest {
 public:
  explicit R_CommonGauntlet(CallbackFunc callback) : StatusRequest(18002, std::move(callback)) {}
  std::int32_t sunit_id = 0;  // the winner the server drew
  bool ParseResponseData(const nlohmann::json& data) override;
};

class R_SpecialGauntlet : public StatusRequest {
 public:
  explicit R_SpecialGauntlet(CallbackFunc callback) : StatusRequest(18003, std::move(callback)) {}
  std::int32_t cunit_id = 0;
  std::optional<nlohmann::ordered_json> MakeRequestParam() override;
};

}  // namespace VastelProtocol
