// What the services ask of the screens and battle parts built above them: the splash, sign-up,
// login-notice and home views, the social page, the profiles, the friend room, the invitation
// popup and the lobby, the tutorial and settings screens, the battle flow and room session, the
// render settings and the camera manager. Each part fills its slots when the
// client is put together; an empty slot does nothing, and an empty query answers no.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "client/services/data/BattleType.h"

namespace VastelProtocol {
class R_GetUserRecord;
class R_GetLeaderBoard;
}

struct ClientScreens {
  // The splash view: open it (tracked), whether it is open, its progress, its closing wait.
  static inline std::function<void()> OpenSplash;
  static inline std::function<bool()> IsSplashOpen;
  static inline std::function<void(float)> SetSplashProgress;
  static inline std::function<void()> SplashOnDelay;

  // The sign-up view.
  static inline std::function<void()> OpenSignin;
  static inline std::function<void()> CloseSignin;

  // The login notice: opened at every start; the forced-update form gets or creates it and
  // switches it to its store-page mode.
  static inline std::function<void()> OpenLoginNotice;
  static inline std::function<void()> ShowForceUpdateNotice;

  // The home view and what its answers refresh.
  static inline std::function<void()> OpenHome;
  static inline std::function<bool()> IsHomeOpen;
  static inline std::function<void()> CloseHome;
  static inline std::function<void()> HomeShowPlayInfo;
  static inline std::function<void()> HomeRefreshExp;
  // The news page rebuilds its update notes from what the mail manager holds.
  static inline std::function<void()> HomeRebuildUpdateNotes;
  // The home view's friend badge (online friends), and its name and gem texts after a rename.
  static inline std::function<void(std::int32_t num)> HomeFriendOnlineHint;
  static inline std::function<void(const std::string& nickName, const std::string& gem)> HomeSetNickNameAndGem;

  // The home view's social page: the recommendation rows, the search row, a row to drop after
  // an application, a row to drop (isAdd: the friend tab rebuilt instead), the friend tab.
  static inline std::function<void()> SocialSetSearchListData;
  static inline std::function<void()> SocialOnSearchBack;
  static inline std::function<void(std::int32_t uid)> SocialOnRemoveReseachItem;
  static inline std::function<void(std::int32_t uid, bool isAdd)> SocialOnRemoveItem;
  static inline std::function<void()> SocialOnShowRequest;

  // The own profile (whether it is open; fill it from an own record and show it; the drawn
  // avatar) and another player's profile (created tracked and filled).
  static inline std::function<bool()> IsPlayerProfileOpen;
  static inline std::function<void(const VastelProtocol::R_GetUserRecord&)> PlayerProfileSetData;
  static inline std::function<void(std::int32_t avatar)> PlayerProfileSetScrapeResult;
  static inline std::function<void(const VastelProtocol::R_GetUserRecord&)> OpenOtherPlayerProfile;

  // The friend-room view: whether it is open, open it (or take the open one), close it; and
  // what its answers refresh on the open view: the chat button made interactable, the invite
  // rows, the seats, the chat lines (the history when isFirst, else the new lines), an own line
  // the server took, the chat poll due at once, the status poll due in 6 s, one invite row's
  // status.
  static inline std::function<bool()> IsCreateRoomOpen;
  static inline std::function<void()> OpenCreateRoom;
  static inline std::function<void()> CloseCreateRoom;
  static inline std::function<void()> CreateRoomSetChatInfo;
  static inline std::function<void()> CreateRoomOnFreshInviteFriendList;
  static inline std::function<void()> CreateRoomOnFreshPlayStatus;
  static inline std::function<void(bool isFirst)> CreateRoomSetMessageView;
  static inline std::function<void(const std::string& txt)> CreateRoomOnResetChatCd;
  static inline std::function<void()> CreateRoomResetChatTimeCd;
  static inline std::function<void()> CreateRoomResetStatusTime;
  static inline std::function<void(std::int32_t uid, std::int32_t status)> CreateRoomOnChangeItemStatus;

  // The invitation popup: whether it is open; get or create it and show the pending
  // invitation; close it.
  static inline std::function<bool()> IsInvitationOpen;
  static inline std::function<void()> ShowInvitation;
  static inline std::function<void()> CloseInvitation;

  // The matchmaking lobby: whether it is open, open it, close it, its new chat lines, an own
  // line the server took.
  static inline std::function<bool()> IsMatchMakingOpen;
  static inline std::function<void()> OpenMatchMaking;
  static inline std::function<void()> CloseMatchMaking;
  static inline std::function<void()> MatchMakingSetMessageView;
  static inline std::function<void(const std::string& txt)> MatchMakingOnResetChatCd;

  // The home view's events badge (mail), the mail page's rows rebuilt from the mail manager
  // and the rows of one mail marked (1 read, 2 collected), the reward view opened with an
  // amount of candy, the social page's no-friend notice hidden and its leaderboard panel
  // filled from an answer.
  static inline std::function<void(std::int32_t count)> HomeSetEventHint;
  static inline std::function<void()> EmailInitEmailView;
  static inline std::function<void(std::int32_t id, std::int32_t readTy)> EmailSetMailItemView;
  static inline std::function<void(std::int32_t candy)> OpenGainReward;
  static inline std::function<void()> SocialHideNoFriendTips;
  static inline std::function<void(const VastelProtocol::R_GetLeaderBoard&)> LeaderBoardSetData;

  // The gauntlet's battle driver while it exists: refreshed after the champions' answer, and
  // told an entry's status with the fight's winner and whether the entry was paid.
  static inline std::function<bool()> IsGachaFlow;
  static inline std::function<void()> GachaFlowRefresh;
  static inline std::function<void(std::int32_t status, std::int32_t winner, bool pay)> GachaFlowNetworkResponse;

  // The settings screen's account-link switches.
  static inline std::function<void()> RefreshSettingsLoginState;
  // Opens the how-to-play pages for a start mode (1 to 4); false when there are none.
  static inline std::function<bool(int mode)> OpenTutorial;
  // Starts a mode through the home view: 1 a two-player random room, 2 four players, 3 eight
  // players, 4 an offline match.
  static inline std::function<void(int mode)> HomeStartMode;

  // The battle: quits a running match without opening the home view (false when none runs);
  // rejoins a room by name; blocks local input for 5 frames and sends the resume message of a
  // running online match (false when the room messenger is gone).
  static inline std::function<bool()> QuitRunningBattle;
  static inline std::function<void(const std::string& roomName)> RejoinRoom;
  static inline std::function<bool()> ResumeOnlineMatch;
  // The battle type of the match the bookkeeping holds (None between matches).
  static inline std::function<BattleType()> CurrentBattleType;
  // Creates the room service's random room "p" + roomId, open to others when isOpen.
  static inline std::function<void(const std::string& roomId, bool isOpen)> CreatePvpRoom;
  // Connects the scene layer's event slot to the simulation-event handler.
  static inline std::function<void()> InstallEventHandler;
  // A login's credentials for the room service (its JWT, the key's seed, when they expire in
  // Unix seconds).
  static inline std::function<void(const std::string& jwt, const std::string& seed, std::int64_t expiresUnix)>
      SetRoomCredentials;
  // The render settings' set-up and the camera manager's destruction.
  static inline std::function<void()> InitRenderSettings;
  static inline std::function<void()> DestroyCameraManager;

  static bool Query(const std::function<bool()>& slot) { return slot && slot(); }
  static void Call(const std::function<void()>& slot) {
    if (slot) slot();
  }
  // Empties every slot (tests).
  static void Clear();
};
