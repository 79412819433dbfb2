// The network settings: the request engine's tuning values, the application flags whose answers
// come deflated, the pieces of the gateway addresses, and groups of alternative addresses per
// service that retries of plain requests walk, reordered to put IP or host-name forms first.
// Every address is a deployment value and starts empty.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NetworkDefine {
  using Group = std::optional<std::vector<std::string>>;

  // Tuning values of the request engine.
  static inline float sHeartBeatInterval = 10;
  static inline float sSessionOutTime = 300;  // not read
  static inline float sInterruptTime = 30;    // not read
  static inline float sConnectTimeout = 30;
  static inline float sRequestIntervalTime = 0.5f;
  static inline bool sCombineRequest = true;
  static inline bool sHeartbeatRequest = true;
  static inline std::int32_t sMaxRetryTime = 3;
  static inline std::int32_t sCompressedReponse = 1;
  static inline std::int32_t sCompressedRequest = 1;  // not read: requests are deflated once logged in
  static constexpr std::int32_t COMPRESSFLAG_GAME = 1;

  // Application flags: the bit of each service in sCompressedReponse.
  static constexpr std::int32_t APP_FLAG_GAME = 0;
  static constexpr std::int32_t APP_FLAG_LEARDERBOARD = 1;
  static constexpr std::int32_t APP_FLAG_FRIEND = 2;
  static constexpr std::int32_t APP_FLAG_MAIL = 3;
  static constexpr std::int32_t APP_FLAG_CHAT = 4;
  static constexpr std::int32_t APP_FLAG_ACCOUNT = 5;
  static constexpr std::int32_t APP_FLAG_ACHIEVEMENT = 6;
  static constexpr std::int32_t APP_FLAG_STATISTIC = 7;
  static constexpr std::int32_t APP_FLAG_DISTRIBUTION = 8;

  // Address pieces.
  static constexpr std::string_view sHttpHeader = "http://";
  static constexpr std::string_view sHttpTailer = "/gateway.php?ctr=";
  static constexpr std::string_view sHttpTailerNoCtr = "/gateway.php";
  static constexpr std::string_view sDownloadTailer = "/";
  static constexpr std::string_view sSlash = "/";
  static constexpr std::string_view sItunesHeader = "itms-apps://";

  // Fixed address lists of one address each (development, release, cloud and live servers).
  static inline std::vector<std::string> sURL_Dev{""};
  static inline std::vector<std::string> sURL_Release{""};
  static inline std::vector<std::string> sURL_AWS_Development{""};
  static inline std::vector<std::string> sURL_Distribution{""};
  static inline std::vector<std::string> sURL_DistRelease{""};
  static inline std::vector<std::string> sURL_AWS_Alt{""};

  // Host-name and IP forms of each service's address.
  static inline std::string sURL_DistFromServer_URL, sURL_DistFromServer_IP;
  static inline std::string sURL_Account_URL, sURL_Account_IP;
  static inline std::string sURL_Game_URL, sURL_Game_IP;
  static inline std::string sURL_Chat_URL, sURL_Chat_IP;
  static inline std::string sURL_Upgrade_URL, sURL_Upgrade_IP;
  static inline std::string sURL_Friend_URL, sURL_Friend_IP;
  static inline std::string sURL_Achieve_URL, sURL_Achieve_IP;
  static inline std::string sURL_Mail_URL, sURL_Mail_IP;
  static inline std::string sURL_Rank_URL, sURL_Rank_IP;
  static inline std::string sURL_Stat_URL, sURL_Stat_IP;

  // Sets a group from two forms: both present gives (first, second), one gives that one alone,
  // none gives no group.
  static void Regroup(Group& group, const std::string& first, const std::string& second);
  static void RegroupURLWithIPFirst();
  static void RegroupURLWithURLFirst();

  // A service's group; while it is none every group is rebuilt IP first before it is read.
  static const Group& sURL_DistFromServer();
  static const Group& sURL_Account();
  static const Group& sURL_Game();
  static const Group& sURL_Chat();
  static const Group& sURL_Upgrade();
  static const Group& sURL_Friend();
  static const Group& sURL_Achieve();
  static const Group& sURL_Mail();
  static const Group& sURL_Rank();
  static const Group& sURL_Stat();
  static const std::vector<std::string>& sURL_Dist() { return sURL_Distribution; }

  // Named endpoints (no operation reads them).
  static constexpr std::string_view sURI_get_distribution = "get_distribution";
  static constexpr std::string_view sURI_get_version = "get_version";
  static constexpr std::string_view sURI_get_game_config = "get_operationParam";
  static constexpr std::string_view sURI_account_register = "account_register";
  static constexpr std::string_view sURI_bind_account = "bind_account";
  static constexpr std::string_view sURI_check_account_by_device = "check_account_by_device";
  static constexpr std::string_view sURI_get_account_by_device = "get_account_by_device";
  static constexpr std::string_view sURI_account_login = "account_login";
  static constexpr std::string_view sURI_account_search = "account_search";
  static constexpr std::string_view sURI_modify_user = "modify_user";
  static constexpr std::string_view sURI_modify_avatar = "modify_avatar";
  static constexpr std::string_view sURI_modify_username = "modify_username";
  static constexpr std::string_view sURI_bindFacebook = "bindFacebook";
  static constexpr std::string_view sURI_transformFacebook = "transformFacebook";
  static constexpr std::string_view sURI_getPassword = "getPassword";
  static constexpr std::string_view sURI_facebookLogin = "facebookLogin";
  static constexpr std::string_view sURI_facebookCreateAccount = "facebookCreateAccount";
  static constexpr std::string_view sURI_bindFacebookAccount = "bindFacebookAccount";
  static constexpr std::string_view sURI_sign_in = "new_account_login";
  static constexpr std::string_view sURI_bind_device = "account_bind";
  static constexpr std::string_view sURI_bind_platform_account = "account_relogin";
  static constexpr std::string_view sURI_transfer_account = "account_transfer";
  static constexpr std::string_view sURI_receive_account = "account_receive";
  static constexpr std::string_view sURI_getWordChat = "getWordChat";
  static constexpr std::string_view sURI_sendWordChat = "sendWordChat";
  static constexpr std::string_view sURI_getAllianceChat = "getAllianceChat";
  static constexpr std::string_view sURI_sendAllianceChat = "sendAllianceChat";
  static constexpr std::string_view sURI_getAllianceChatId = "getAllianceNewChatNum";
  static constexpr std::string_view sURI_getVeteranChat = "getOldSoldierChat";
  static constexpr std::string_view sURI_sendVeteranChat = "sendOldSoldierChat";
  static constexpr std::string_view sURI_blockOneUser = "blockOneUser";
  static constexpr std::string_view sURI_getBlockLists = "getBlockLists";
  static constexpr std::string_view sURI_deBlockOneUser = "deBlockOneUser";
  static constexpr std::string_view sURI_get_friends = "get_friends";
  static constexpr std::string_view sURI_get_game_friends = "get_game_friends";
  static constexpr std::string_view sURI_get_friend_request = "get_friend_request";
  static constexpr std::string_view sURI_del_friend = "del_friend";
  static constexpr std::string_view sURI_request_friend = "request_friend";
  static constexpr std::string_view sURI_accept_friend_request = "accept_friend_request";
  static constexpr std::string_view sURI_refuse_friend_request = "refuse_friend_request";
  static constexpr std::string_view sURI_achievement_get = "achievement_get";
  static constexpr std::string_view sURI_achievement_update = "achievement_update";
  static constexpr std::string_view sURI_achievement_get_cond_reward = "achievement_get_cond_reward";
  static constexpr std::string_view sURI_achievement_sync = "achievement_sync";
  static constexpr std::string_view sURI_achievement_get_total = "achievement_get_total";
  static constexpr std::string_view sURI_get_mails = "get_mails";
  static constexpr std::string_view sURI_write_mail = "write_mail";
  static constexpr std::string_view sURI_del_mails = "del_mails";
  static constexpr std::string_view sURI_get_ranks = "getLeaderboard";
  static constexpr std::string_view sURI_get_ranks_reward = "getLeaderboardReward";
  static constexpr std::string_view sURI_checkonline = "checkonline";
  static constexpr std::string_view sURI_setonline = "setonline";
  static constexpr std::string_view sURI_kickonline = "kickonline";
  static constexpr std::string_view sURI_setDeviceId = "setDeviceId";

  // Web pages (no operation reads them).
  static inline std::string sURL_Forum, sURL_Feedback, sURL_Privacy, sURL_Terms, sURL_GamePage, sURL_GameRatePage,
      sURL_AndroidOfficalRankingGamePage;

  // Whether an address is in IP style: split at ':', '.' and '/', more than three of its
  // pieces read as whole numbers from 0 to 255.
  static bool IsIpStyle(std::string_view address);

 private:
  static void RegroupAll(bool ipFirst);
  static const Group& Read(const Group& group);
  static inline Group m_DistFromServer, m_Account, m_Game, m_Chat, m_Upgrade, m_Friend, m_Achieve, m_Mail, m_Rank, m_Stat;
};
