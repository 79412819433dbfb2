// The senders and answer handlers of the game-server commands: each sender builds its command
// with its handler and queues it; each handler runs inside the pass's update when its answer
// came with result 0. Later features add their own commands here, one sender and one handler
// each.
#pragma once
#include <memory>
#include <string>
#include <vector>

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

  // The profile. 12003: the avatars the player owns; 12004: the avatar shown; 12005: a new
  // name; 12006: a player's record (the own one fills the player data and the own profile,
  // another opens that player's profile); 12007: an avatar draw; 12008: the server-side
  // language, whose answer restarts the client.
  static void GetBoughtAvatar();
  static void GetBoughtAvatarBack(VastelRequest& req);
  static void ChangeAvatar(std::int32_t idx);
  static void ChangeAvatarBack(VastelRequest& req);
  static void ChangeName(const std::string& name);
  static void ChangeNameBack(VastelRequest& req);
  static void GetUserRecord(std::int32_t uid);
  static void GetUserRecordBack(VastelRequest& req);
  static void ScrapeAvatar();
  static void ResponseScrapeAvatar(VastelRequest& req);
  static void ChangeLanguage(std::int32_t iIdx);
  static void ResponseOnChangeLanguage(VastelRequest& req);

  // Friends. 14001: recommendations; 14002: a search by the typed uid; 14003: a friend
  // application (not for a bot's uid, which begins with "-", nor while another waits for its
  // answer); 14004: the friend list, whose answer asks for the applications while the home
  // view is open; 14005: removing a friend; 14006: the applications received; 14007: refusing
  // one; 14008: agreeing to one.
  static void GetFriendRecommendtion();
  static void GetFriendRecommendtionBack(VastelRequest& req);
  static void FriendResearchPlayerByUid(const std::string& uid);
  static void FriendResearchPlayerByUidBack(VastelRequest& req);
  static void RequestApplyAddFriend(const std::string& uid);
  static void RequestApplyAddFriendBack(VastelRequest& req);
  static void RequestGetFriendList();
  static void RequestRequestGetFriendListBack(VastelRequest& req);
  static void RequestDeleteFriendByUid(std::int32_t uid);
  static void RequestDeleteFriendByUidBack(VastelRequest& req);
  static void RequestGetFriendApplyList();
  static void GetFriendApplyListBack(VastelRequest& req);
  static void RequestDeleteFriendApplyByUid(std::int32_t uid);
  static void RequestDeleteFriendApplyByUidBack(VastelRequest& req);
  static void RequestAgreeFriendApplyByUid(std::int32_t uid);
  static void RequestAgreeFriendApplyByUidBack(VastelRequest& req);

  // The friend room. 14009: the invite list, which opens the room view (first form: it also
  // empties the shown chat lines; the "1" form is the room view's poll); 14010: the seats
  // (nothing for a room id below 0); 15001: an invitation; 15002 and 15003: accepting and
  // refusing the pending invitation (nothing for room id 0); 15004: leaving the room (the id
  // is not sent: the server knows the player's room); 15009: the start; 16001 and 16002: the
  // chat; 10002: the invitation poll, which first lets go of a room the server no longer has.
  static void RequestFriendAttackGetInvitationList();
  static void RequestFriendAttackGetInvitationListBack(VastelRequest& req);
  static void RequestFriendAttackGetInvitationList1();
  static void RequestFriendAttackGetInvitationList1Back(VastelRequest& req);
  static void RequestFriendAttackGetSeatInfo(std::int32_t roomId);
  static void RequestFriendAttackGetSeatInfoBack(VastelRequest& req);
  static void RequestFriendAttackInviteBattle(std::int32_t uid);
  static void RequestFriendAttackInviteBattleBack(VastelRequest& req);
  static void RequestFriendAttackAgreeBattle(std::int32_t roomId);
  static void RequestFriendAttackAgreeBattleBack(VastelRequest& req);
  static void RequestFriendAttackRefuseBattle(std::int32_t roomId);
  static void RequestFriendAttacQuitRoom(std::int32_t roomId);
  static void RequestFriendAttacQuitRoomBack(VastelRequest& req);
  static void RequestFriendAttackStart();
  static void FriendAttackStartBack(VastelRequest& req);
  static void RequestFriendAttacChatInfo(std::int32_t roomId, std::int32_t startId);
  static void RequestFriendAttacChatInfoBack(VastelRequest& req);
  static void RequestFriendAttacSentChat(std::int32_t roomId, const std::string& msg);
  static void RequestFriendAttacSentChatBack(VastelRequest& req);
  static void RequestLoopFriendlyInvite();
  static void LoopFriendlyInviteBack(VastelRequest& req);

  // Rooms of the random matches. 15005: a room's status (status 0 asks for the room type,
  // 15010); 15006: a new room id, whose answer creates the room service's room "p" + id;
  // 15007: the room joined; 15008: the players of the match; 15011: a round summary; 15013:
  // the end of the match; 16001 and 16002: the lobby's chat.
  static void RequestGetRoomStatus(const std::string& roomId);
  static void GetRoomStatusBack(VastelRequest& req);
  static void RequestGetRoomType();
  static void CreatePvpRoom();
  static void CreatePvpRoomBack(VastelRequest& req);
  static void JoinPvpRoom(std::int32_t roomId);
  static void BattlePvpStartFight(const std::vector<std::int32_t>& uid);
  static void BattlePvpSynchResult(const std::string& idList);
  static void BattleFinishPvpFight(const std::string& roomId);
  static void RequestPvpChatInfo(std::int32_t roomId, std::int32_t startId);
  static void RequestPvpChatInfoBack(VastelRequest& req);
  static void RequestPvpSentChat(std::int32_t roomId, const std::string& msg);
  static void RequestPvpSentChatBack(VastelRequest& req);
  // 18001: the gauntlet season's champions and the player's mastery.
  static void GetMasteryInfo();
  static void GetMasteryInfoBack(VastelRequest& req);

  // 13001: the season leaderboard, which fills the social page's leaderboard panel.
  static void GetLeaderBoard();
  static void GetLeaderBoardBack(VastelRequest& req);
  // Mail. 17001: the mail list; 17002: a mail read; 17003: one mail's reward collected (the
  // answer's candy balance is the player's); 17004: a mail deleted; 17005: the read mails
  // deleted; 17006: every reward collected; 17007: whether unread mail waits (the badge).
  static void GetMails();
  static void ResponseGetMails(VastelRequest& req);
  static void ReadMail(std::int32_t id);
  static void ResponseReadMail(VastelRequest& req);
  static void GetMailReward(std::int32_t id);
  static void ResponseGetMailReward(VastelRequest& req);
  static void DeleteMail(std::int32_t id);
  static void ResponseDeleteMail(VastelRequest& req);
  static void DelReadMails();
  static void ResponseDelMails(VastelRequest& req);
  static void GetAllRewardMails();
  static void ResponseGetAllRewardMails(VastelRequest& req);
  static void GetMailNotice();
  static void GetMailNoticeBack(VastelRequest& req);
  // The gauntlet's entries. 18002: a paid entry whose winner the server draws; 18003: a fixed
  // fight for the chosen unit. Their answers go to the gauntlet's battle driver.
  static void EnterGauntlet();
  static void EnterGauntletBack(VastelRequest& req);
  static void FixFight(std::int32_t winner);
  static void FixFightBack(VastelRequest& req);

  // The day text of a Unix second in UTC: year, month and day in decimal without padding
  // ("2024111" for 2024-11-1 and for 2024-1-11).
  static std::string DailyResetText(std::int64_t unixSeconds);

  static constexpr std::int32_t kDailyNotificationId = 2;

  // Off while a friend application waits for its answer; on again when the answer comes, when
  // the logic pass drops its queue and at a restart.
  static inline bool IsAddFriendBack = true;
};
