// The senders and answer handlers of the game-server commands: each sender builds its command
// with its handler and queues it; each handler runs inside the pass's update when its answer
// came with result 0. Later features add their own commands here, one sender and one handler
// each.
#pragma once
#include <memory>
#include <string>

#include "client/services/network/VastelRequest.h"
#include "platform/scene/Routine.h"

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

  // 9999 on the account server: the version check with the device id, or with the social id
  // when isSocail. Its answer names the logic server, or stops the login (a refused status, a
  // newer client version).
  static void GetServerInfo(const std::string& id, bool isSocail);
  static void ResponseGetServerInfo(VastelRequest& req);
  // The shared status box of refused logins, versions and heartbeats; its OK restarts.
  static void OnStatus(std::int32_t status);
  static void OnServerMaintain();
  // The 30, 10 and 3 minute maintenance warnings for a countdown in seconds.
  static void OnServerMaintainTime(std::int32_t cd);
  static void OnShowMaintainMessage(std::int32_t t);
  // 10004 when the version notes were not yet fetched for this language.
  static void GetUpdateVersionData(std::int32_t lang);
  static void UpdateVersionDataBack(VastelRequest& req);
  // 12009: the player rated the game.
  static void SetMarkScore();
  static void SetMarkScoreBack(VastelRequest& req);

  // 11001 to 11004: the logins and the social account links.
  static void LoginByDeviceId(const std::string& deviceId);
  static void ResponseLoginByDeviceId(VastelRequest& req);
  static void LoginBySocialId(const std::string& socialId);
  static void ResponseLoginBySocialId(VastelRequest& req);
  static void GetSocialAccountInfo(const std::string& socialId, std::int32_t socialType);
  static void ResponseGetSocialAccountInfo(VastelRequest& req);
  static void ReplaceWithSocialId(const std::string& socialId, const std::string& deviceId, std::int32_t socialType);
  static void ResponseReplaceWithSocialId(VastelRequest& req);
  // 12001: the new user's nickname.
  static void SetCreateUserByNickName(const std::string& name);
  static void ResponseSetCreateUserByNickName(VastelRequest& req);
  // 12002: the user's data, then the home screen's requests and the offer to rejoin a match
  // that still runs.
  static void GetUserInfo();
  static void ResponseGetUserInfo(VastelRequest& req);
  static void ResponseGetUserInfo_Rejoin(const std::string& roomName, std::int32_t roomId);
  // Waits for the splash view to close, then offers the rejoin (a routine of the boot object).
  static plat::Routine ShowRejoin(std::string roomName, std::int32_t roomId);
  // How long after leaving a room no rejoin is offered, in seconds of unscaled time.
  static constexpr float kRejoinQuietSeconds = 6.0f;

  // 12003: the avatars the player owns; 12006: a player's record.
  static void GetBoughtAvatar();
  static void GetBoughtAvatarBack(VastelRequest& req);
  static void GetUserRecord(std::int32_t uid);
  static void GetUserRecordBack(VastelRequest& req);
  // 14004: the friend list; 14009: the friend room's invitation list; 15004: leaving the room.
  static void RequestGetFriendList();
  static void RequestRequestGetFriendListBack(VastelRequest& req);
  static void RequestFriendAttackGetInvitationList();
  static void RequestFriendAttackGetInvitationListBack(VastelRequest& req);
  // The room id is not sent: the server knows the player's room.
  static void RequestFriendAttacQuitRoom(std::int32_t roomId);
  static void RequestFriendAttacQuitRoomBack(VastelRequest& req);
  // 18001: the gauntlet season's champions and the player's mastery.
  static void GetMasteryInfo();
  static void GetMasteryInfoBack(VastelRequest& req);

  // The day text of a Unix second in UTC: year, month and day in decimal without padding
  // ("2024111" for 2024-11-1 and for 2024-1-11).
  static std::string DailyResetText(std::int64_t unixSeconds);

  static constexpr std::int32_t kDailyNotificationId = 2;

  // Off while a friend application waits for its answer.
  static inline bool IsAddFriendBack = true;
};
