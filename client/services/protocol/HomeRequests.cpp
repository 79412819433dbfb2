// Senders and answer handlers of what the user's data asks for next: bought avatars, the own
// record, the friend list, the friend room's invitation list, leaving a room and the champions'
// mastery.
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/FriendProtocol.h"
#include "client/services/protocol/GauntletProtocol.h"
#include "client/services/protocol/ProfileProtocol.h"

using namespace VastelProtocol;

void NetworkRequests::GetBoughtAvatar() { AddGameRequest(std::make_shared<R_GetBoughtAvatar>(&NetworkRequests::GetBoughtAvatarBack)); }

// The stored ids are emptied before the answer is looked at, so an answer without an avatar list
// leaves the player with none and not with the previous ones. The entries arrive as texts; each is
// wrapped as a JSON value again so that the common integer conversion can turn it into a number,
// for example "12" into 12.
void NetworkRequests::GetBoughtAvatarBack(VastelRequest& req) {
  const auto& answer = static_cast<R_GetBoughtAvatar&>(req);
  auto& owned = CommonManager::Instance().BoughtAvatarId;
  owned.clear();
  if (!answer.sinfo) return;
  for (const std::string& avatar : *answer.sinfo)
    owned.push_back(AnswerField::ToInt32(nlohmann::json(avatar), "info"));
}

// The uid stays in the request object, where the answer handler reads it back to tell whose record
// has come.
void NetworkRequests::GetUserRecord(std::int32_t uid) {
  auto request = std::make_shared<R_GetUserRecord>(&NetworkRequests::GetUserRecordBack);
  request->ctoUid = uid;
  AddGameRequest(std::move(request));
}

void NetworkRequests::GetUserRecordBack(VastelRequest& req) {
  const auto& record = static_cast<R_GetUserRecord&>(req);
  CommonManager& common = CommonManager::Instance();
  // Another player's record goes to the profile screens, which this client does not have yet.
  if (record.ctoUid != common.Uid()) return;
  // The record is stored before the home view is told to refresh, so whatever the refresh reads
  // from the manager is already new.
  common.SetUserRecord(record);
  if (ClientScreens::Query(ClientScreens::IsHomeOpen)) ClientScreens::Call(ClientScreens::HomeRefreshExp);
}

// The held friends are dropped when the request is sent, not when the answer comes, so readers
// find an empty list in between. The handler only appends and relies on this clearing.
void NetworkRequests::RequestGetFriendList() {
  FriendManager& friends = FriendManager::Instance();
  friends.FriendRefreshTime = static_cast<float>(NetworkEngine::Clock());
  friends.m_FriendData.clear();
  AddGameRequest(std::make_shared<R_GetFriendList>(&NetworkRequests::RequestRequestGetFriendListBack));
}

void NetworkRequests::RequestRequestGetFriendListBack(VastelRequest& req) {
  const auto& answer = static_cast<R_GetFriendList&>(req);
  FriendManager& friends = FriendManager::Instance();
  std::int32_t online = 0;
  // Rows are kept whether or not the home view is open, while the online count is handed over only
  // when it is. Three rows with online 1, 0 and 1 give a count of 2.
  for (const auto& row : answer.slist) {
    friends.m_FriendData.push_back(row);
    if (row->online == 1) ++online;
  }
  if (ClientScreens::Query(ClientScreens::IsHomeOpen)) friends.OnLineNum = online;
}

void NetworkRequests::RequestFriendAttackGetInvitationList() {
  AddGameRequest(std::make_shared<R_FriendAttackInvitationList>(&NetworkRequests::RequestFriendAttackGetInvitationListBack));
}

// The invitation list opens the friend-room screen, which this client does not have yet.
void NetworkRequests::RequestFriendAttackGetInvitationListBack(VastelRequest&) {}

void NetworkRequests::RequestFriendAttacQuitRoom(std::int32_t) {
  AddGameRequest(std::make_shared<R_FriendAttackQuitRoom>(&NetworkRequests::RequestFriendAttacQuitRoomBack));
}

// The friend manager is reset only once the server confirms with status 1; with any other status
// the local room state stays as it was.
void NetworkRequests::RequestFriendAttacQuitRoomBack(VastelRequest& req) {
  if (static_cast<R_FriendAttackQuitRoom&>(req).sstatus == 1) FriendManager::Instance().Reset();
}

void NetworkRequests::GetMasteryInfo() { AddGameRequest(std::make_shared<R_GetMasteryInfo>(&NetworkRequests::GetMasteryInfoBack)); }

void NetworkRequests::GetMasteryInfoBack(VastelRequest& req) {
  CommonManager::Instance().SetMasteryInfo(static_cast<R_GetMasteryInfo&>(req));
}
