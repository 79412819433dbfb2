// Senders and answer handlers of the road from the version check to the home screen: the
// version check with its status box and maintenance warnings, the version notes and the rating
// mark, the logins and social links, the new user's name, the user's data and the rejoin offer.
#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/boot/GameConstants.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/MailManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/CombinedHttpConnect.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "client/services/protocol/AccountProtocol.h"
#include "client/services/protocol/VersionProtocol.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"

using namespace VastelProtocol;

namespace {
std::string Text(int id) { return TextManager::Instance().GetText(id); }

// Does nothing when no Bootstrap exists, so it can be called from a box button at any time.
void RestartClient() {
  if (Bootstrap* boot = Bootstrap::Instance()) boot->Restart();
}

bool HomeOpen() { return ClientScreens::Query(ClientScreens::IsHomeOpen); }

// The room-service room of a match: its kind's letter and the game server's id.
std::string RoomName(char kind, std::int32_t id) {
  // Builds one letter followed by the decimal id: kind 'f' and id 42 give "f42", kind 'p' and id
  // 42 give "p42".
  std::string name(1, kind);
  name += std::to_string(id);
  return name;
}

// A version answer that names no usable logic server: the server cannot be reached as it is
// set up, so the box says the connection is lost (the lost-connection status), not that the
// account cannot log in.
constexpr std::int32_t kNoLogicServerStatus = -3;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Version check, status box and maintenance warnings

void NetworkRequests::GetServerInfo(const std::string& id, bool isSocail) {
  // Exactly one of the two ids is filled, chosen by the flag; the other keeps its default.
  auto request = std::make_shared<R_GetVersionAndStatus>(&NetworkRequests::ResponseGetServerInfo);
  request->cversion = std::string(GameConstants::Version);
  if (isSocail) request->csocialId = id;
  else request->cdeviceId = id;
  // This goes to the engine directly, and not through AddGameRequest of this class, because it
  // must name the account server: the logic server's address is only learned from this request's
  // answer.
  NetworkEngine::instance().AddGameRequest(std::move(request), true, GameConstants::eAccountServer);
}

// The checks run in a fixed order: status, server address, client version, maintenance time. Each
// of the first three ends the login road when it fails and leaves IsNeedNewVersion true; only an
// answer that passes them all reaches the account manager, which carries the login on.
void NetworkRequests::ResponseGetServerInfo(VastelRequest& req) {
  auto& answer = static_cast<R_GetVersionAndStatus&>(req);
  CommonManager& common = CommonManager::Instance();
  if (answer.sstatus != 1) {
    common.IsNeedNewVersion = true;
    OnStatus(answer.sstatus);
    return;
  }
  // Every later request and the session go where this answer says: only an absolute http or
  // https address is taken.
  if (!IsWebAddress(answer.sserver)) {
    DebugUtils::Warning("The version answer names no http or https logic server");
    common.IsNeedNewVersion = true;
    OnStatus(kNoLogicServerStatus);
    return;
  }
  DebugUtils::Log("Logic server " + WebAddressHost(answer.sserver));
  // The address is set before the version is compared, so it is in place even when the update
  // notice ends the handler.
  CombinedHttpConnect::SetLogicServerUrl(answer.sserver);

  // Both versions are turned into comparable values first, and only a client older than the
  // answer's version must update; an equal or newer one goes on.
  common.IsNeedNewVersion = GameConstants::EXE_VERSION() < GameConstants::GenExeVersion(answer.sversion);
  if (common.IsNeedNewVersion) {
    ClientScreens::Call(ClientScreens::ShowForceUpdateNotice);
    return;
  }
  if (answer.smaintainLeftTime > 0) OnServerMaintainTime(answer.smaintainLeftTime);
  if (AccountManager* account = AccountManager::Instance()) account->GetVersionCallBack();
}

// Maps a status to the body text of one box; a status without a case of its own gets the account
// text. The logins share this with the version check. Pressing OK runs OnServerMaintain and so
// restarts the client, whichever text was shown.
void NetworkRequests::OnStatus(std::int32_t status) {
  int body = TextIdx::Error_MSG_AccountNotExist;
  switch (status) {
    // The same status reads differently before and after the home view has opened, so the view is
    // asked at the moment the box is built.
    case -9: body = HomeOpen() ? TextIdx::MsgBox_ServerMaintain_Desc1 : TextIdx::MsgBox_ServerMaintain_Desc3; break;
    case -3: body = TextIdx::MsgBox_Disconnect; break;
    case -2: body = TextIdx::MsgBox_ServerMaintain_Desc4; break;
    default: break;
  }
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, Text(TextIdx::MsgBox_ServerMaintain_Title), Text(body),
                                &NetworkRequests::OnServerMaintain);
}

void NetworkRequests::OnServerMaintain() { RestartClient(); }

// cd is the time left in seconds, and the flags are indexed by the minutes a warning announces.
// With no flag set, 900 seconds falls only into the second window and gives the 10 minute warning,
// and 300 seconds falls only into the third. A set flag keeps its warning from coming twice.
void NetworkRequests::OnServerMaintainTime(std::int32_t cd) {
  auto& shown = CommonManager::Instance().ServerMaintainData;
  if (!shown[30] && cd > 1200 && cd < 1800) OnShowMaintainMessage(1);
  if (!shown[10] && cd > 600 && cd <= 1798) OnShowMaintainMessage(2);
  if (!shown[3] && cd > 0 && cd <= 598) OnShowMaintainMessage(3);
}

void NetworkRequests::OnShowMaintainMessage(std::int32_t t) {
  UIMgr* mgr = UIMgr::Instance();
  // An open message box is not covered by a warning. This returns before a flag is set, so the
  // skipped warning stays due and can still appear on a later call within its window.
  if (mgr && mgr->GetUIViewInstance<MessageBoxView>()) return;
  auto& shown = CommonManager::Instance().ServerMaintainData;
  const std::string title = Text(TextIdx::MsgBox_ServerMaintain_Title);
  // Captures by reference, which holds because the lambda is only called inside this method, while
  // the title is alive.
  const auto minutesBox = [&](const char* minutes) {
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, title,
                                  StringFormatter::Format(Text(TextIdx::MsgBox_ServerMaintain_Desc2), minutes));
  };
  switch (t) {
    case 1:
      // The flag is set even when the home view is closed and no box opens, so this warning is
      // then used up and will not be made up for later.
      shown[30] = true;
      if (HomeOpen()) minutesBox("30");
      break;
    case 2:
      shown[10] = true;
      minutesBox("10");
      break;
    case 3:
      shown[3] = true;
      // Outside the home view the last warning still appears, but with the text that takes no
      // minutes.
      if (HomeOpen()) minutesBox("3");
      else MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, title, Text(TextIdx::MsgBox_ServerMaintain_Desc3));
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Version notes and the rating mark

void NetworkRequests::GetUpdateVersionData(std::int32_t lang) {
  MailManager& mail = MailManager::Instance();
  if (lang == mail.VersionLanguage) {
    // The notes held are this language's; only an open news page has anything to rebuild.
    if (HomeOpen()) ClientScreens::Call(ClientScreens::HomeRebuildUpdateNotes);
    return;
  }
  // The language is noted when the request is sent, so a second call for the same language before
  // the answer arrives takes the branch above and sends nothing.
  mail.VersionLanguage = lang;
  AddGameRequest(std::make_shared<R_GetVersionInfo>(&NetworkRequests::UpdateVersionDataBack));
}

void NetworkRequests::UpdateVersionDataBack(VastelRequest& req) {
  const auto& answer = static_cast<R_GetVersionInfo&>(req);
  // A null pointer stands for an answer without notes. Otherwise the pointer reaches into the
  // request object, so it is good only as long as that object lives.
  MailManager::Instance().InitVersionData(answer.slist ? &*answer.slist : nullptr);
}

void NetworkRequests::SetMarkScore() { AddGameRequest(std::make_shared<R_MarkScore>(&NetworkRequests::SetMarkScoreBack)); }

void NetworkRequests::SetMarkScoreBack(VastelRequest& req) {
  // Reduces the status to a plain 1 or 0: only status 1 turns the view on, and any other value,
  // negative ones included, turns it off.
  CommonManager::Instance().ShowGradeScoreView = static_cast<R_MarkScore&>(req).sstatus == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Logins and social links

void NetworkRequests::LoginByDeviceId(const std::string& deviceId) {
  auto request = std::make_shared<R_LoginByDeviceId>(&NetworkRequests::ResponseLoginByDeviceId);
  request->cdeviceId = deviceId;
  request->cdeviceType = AccountManager::DeviceType();
  AddGameRequest(std::move(request));
}

namespace {
// Both logins: status 1 hands the answer to the account manager, any other opens the status box.
template <class Answer>
void TakeLogin(VastelRequest& req) {
  const auto& answer = static_cast<Answer&>(req);
  if (answer.sstatus != 1) {
    NetworkRequests::OnStatus(answer.sstatus);
    return;
  }
  // An empty token means that the answer brought no room credentials; the login then goes on
  // without them.
  if (!answer.sroomJwt.empty()) {
    // Both values are registered with Redaction before they are handed to the slot. Keep this
    // order, so that code running behind the slot already finds them registered.
    Redaction::AddSecret(answer.sroomSeed);
    Redaction::AddSecret(answer.sroomJwt);
    if (ClientScreens::SetRoomCredentials) ClientScreens::SetRoomCredentials(answer.sroomJwt, answer.sroomSeed, answer.sroomExpires);
  }
  // This comes last, so the room credentials are in place before the account manager continues the
  // login.
  if (AccountManager* account = AccountManager::Instance()) account->LoginCallBack(answer);
}
}  // namespace

void NetworkRequests::ResponseLoginByDeviceId(VastelRequest& req) { TakeLogin<R_LoginByDeviceId>(req); }

void NetworkRequests::LoginBySocialId(const std::string& socialId) {
  auto request = std::make_shared<R_LoginBySocialId>(&NetworkRequests::ResponseLoginBySocialId);
  request->csocialId = socialId;
  request->cdeviceType = AccountManager::DeviceType();
  AddGameRequest(std::move(request));
}

void NetworkRequests::ResponseLoginBySocialId(VastelRequest& req) { TakeLogin<R_LoginBySocialId>(req); }

// The social type travels with the request as well as the id; the answer goes to the account
// manager unfiltered, whatever its status.
void NetworkRequests::GetSocialAccountInfo(const std::string& socialId, std::int32_t socialType) {
  auto request = std::make_shared<R_GetSocialAccountInfo>(&NetworkRequests::ResponseGetSocialAccountInfo);
  request->csocialId = socialId;
  request->cdeviceType = AccountManager::DeviceType();
  request->csocialType = socialType;
  AddGameRequest(std::move(request));
}

void NetworkRequests::ResponseGetSocialAccountInfo(VastelRequest& req) {
  if (AccountManager* account = AccountManager::Instance()) account->SocialAccountCallBack(static_cast<R_GetSocialAccountInfo&>(req));
}

void NetworkRequests::ReplaceWithSocialId(const std::string& socialId, const std::string& deviceId, std::int32_t socialType) {
  auto request = std::make_shared<R_ReplaceDeviceIdWithSocialId>(&NetworkRequests::ResponseReplaceWithSocialId);
  request->csocialId = socialId;
  request->cdeviceId = deviceId;
  request->cdeviceType = AccountManager::DeviceType();
  request->csocialType = socialType;
  AddGameRequest(std::move(request));
}

void NetworkRequests::ResponseReplaceWithSocialId(VastelRequest& req) {
  const auto& answer = static_cast<R_ReplaceDeviceIdWithSocialId&>(req);
  // The link is written to the preferences only after the server has confirmed it; on any other
  // status the stored type and id stay untouched.
  if (answer.sstatus != 1) return;
  auto& prefs = PlayerPrefsManager::Instance();
  // These are the values that were sent, read back from the request object and not from the
  // server's data.
  prefs.SetInt(PlayerPrefsManager::ACCOUNT_SOCIAL_TYPE, answer.csocialType);
  prefs.SetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID, answer.csocialId);
}

// ---------------------------------------------------------------------------------------------
// The new user and the user's data

void NetworkRequests::SetCreateUserByNickName(const std::string& name) {
  auto request = std::make_shared<R_CreateUser>(&NetworkRequests::ResponseSetCreateUserByNickName);
  request->cname = name;
  AddGameRequest(std::move(request));
}

// On success the sign-in screen closes and the user's data is requested again, which now continues
// the road that had stopped for want of a user. On failure the screen is left open beneath the
// error box, so another name can be tried.
void NetworkRequests::ResponseSetCreateUserByNickName(VastelRequest& req) {
  if (static_cast<R_CreateUser&>(req).sstatus == 1) {
    ClientScreens::Call(ClientScreens::CloseSignin);
    GetUserInfo();
    return;
  }
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, TextManager::Instance().GetText("Error_Title"), Text(TextIdx::MsgBox_WrongName));
}

void NetworkRequests::GetUserInfo() { AddGameRequest(std::make_shared<R_GetUserInfo>(&NetworkRequests::ResponseGetUserInfo)); }

void NetworkRequests::ResponseGetUserInfo(VastelRequest& req) {
  const auto& answer = static_cast<R_GetUserInfo&>(req);
  // The loading view is closed before any branch, so it goes away for a new user as well as for a
  // known one.
  MsgBox::CloseLoading();
  // No data means that the account has no user yet. Sign-in opens, and creating the user leads
  // back to GetUserInfo.
  if (!answer.isData) {
    ClientScreens::Call(ClientScreens::OpenSignin);
    return;
  }
  CommonManager& common = CommonManager::Instance();
  // The data must be stored before the calls below, because the record request takes the uid from
  // the common manager, and its answer is later compared with that uid.
  common.SetUserData(answer);
  GetBoughtAvatar();
  GetUserRecord(common.Uid());
  if (AccountManager* account = AccountManager::Instance()) account->GetUserInfoCallBack();
  GetUpdateVersionData(answer.slanguage);
  RequestGetFriendList();
  // Room ids start at 1; anything lower means that the user is in no room and nothing is left to
  // settle.
  if (answer.sroom_id < 1) return;
  const bool friendly = answer.sisFriendly == 1;
  const bool fighting = answer.sisFighting == 1;
  // Two flags decide what happens to the room. A fight under way is offered for rejoining, with
  // the letter 'f' when friendly and 'p' otherwise. A friendly room without a fight is taken up
  // again by its id. A room with neither flag is simply left.
  if (friendly && fighting) {
    ResponseGetUserInfo_Rejoin(RoomName('f', answer.sroom_id), answer.sroom_id);
  } else if (friendly) {
    FriendManager::Instance().RoomId = answer.sroom_id;
    RequestFriendAttackGetInvitationList();
  } else if (fighting) {
    ResponseGetUserInfo_Rejoin(RoomName('p', answer.sroom_id), answer.sroom_id);
  } else {
    RequestFriendAttacQuitRoom(answer.sroom_id);
  }
}

void NetworkRequests::ResponseGetUserInfo_Rejoin(const std::string& roomName, std::int32_t roomId) {
  Bootstrap* boot = Bootstrap::Instance();
  if (!boot) return;
  const float now = boot->GetEngine().Time().UnscaledTime();
  // A quit time of 0 means that no room was quit, so the offer is made at once. After a quit at
  // second 100 the offer is held back until the clock has passed 100 plus kRejoinQuietSeconds.
  if (boot->TimeQuitRoom != 0 && now <= boot->TimeQuitRoom + kRejoinQuietSeconds) return;
  boot->StartRoutine("ShowRejoin", &NetworkRequests::ShowRejoin, roomName, roomId);
}

// Both parameters are taken by value because the routine outlives its caller while it waits. A
// reference to the room name would dangle after the first suspension, since callers pass a
// temporary.
plat::Routine NetworkRequests::ShowRejoin(std::string roomName, std::int32_t roomId) {
  while (ClientScreens::Query(ClientScreens::IsSplashOpen)) co_await plat::WaitSeconds(0.5f);
  // The instance is fetched anew after the waiting, since it may have gone in the meantime.
  Bootstrap* boot = Bootstrap::Instance();
  if (!boot) co_return;
  // The name is stored before the box opens, because the yes button calls Rejoin without
  // arguments. The no button tells the server that the room is left.
  boot->RoomNameToRejoin = roomName;
  MsgBox::Instance().OpenMsgBox(
      MessageBoxViewType::YesOrNo, Text(TextIdx::Battle_Rejoin_Title), Text(TextIdx::Battle_Rejoin_Desc),
      [] {
        if (Bootstrap* b = Bootstrap::Instance()) b->Rejoin();
      },
      [roomId] { RequestFriendAttacQuitRoom(roomId); });
}
