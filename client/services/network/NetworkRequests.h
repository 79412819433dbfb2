// The senders and answer handlers of the game-server commands: each sender builds its command
// with its handler and queues it; each handler runs inside the pass's update when its answer
// came with result 0. Later features add their own commands here, one sender and one handler
// each.
#pragma once
#include <memory>
#include <string>

#include "client/services/network/VastelRequest.h"

class NetworkRequests {
 public:
  // Queues on the logic server for the next idle update.
  static void AddGameRequest(std::shared_ptr<VastelRequest> request);

  // 10001, sent by the logic pass while idle.
  static void HeartBeatGame();
  static void ResponseHeartBeatGame(VastelRequest& req);

  // 10003: an error report; nothing is sent while there is no session.
  static void ReportBug(const std::string& log);
  static void ReportBugBack(VastelRequest&) {}

  // The day text of a Unix second in UTC: year, month and day in decimal without padding
  // ("2024111" for 2024-11-1 and for 2024-1-11).
  static std::string DailyResetText(std::int64_t unixSeconds);

  static constexpr std::int32_t kDailyNotificationId = 2;

  // Off while a friend application waits for its answer.
  static inline bool IsAddFriendBack = true;
};
