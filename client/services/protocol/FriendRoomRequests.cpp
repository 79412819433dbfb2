// Senders and answer handlers of the friend room, its chat, the invitation poll and the rooms
// of random matches. The answers keep the room's state in the friend manager and then refresh
// the open friend-room view, invitation popup or lobby.
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/FriendRoomProtocol.h"
#include "client/services/protocol/HandlerSupport.h"
#include "client/ui/framework/UIMgr.h"

using namespace VastelProtocol;
using handlers::IdOf;
using handlers::Tell;

namespace {
bool RoomViewOpen() { return ClientScreens::Query(ClientScreens::IsCreateRoomOpen); }

// Calls a refresh of the friend-room view while it is open.
template <class Slot, class... A>
void TellRoomView(const Slot& slot, A&&... args) {
  if (RoomViewOpen()) Tell(slot, std::forward<A>(args)...);
}

// The rows of an invite list that the room view offers: a player (uid 1 or more) who can be
// invited, is invited or is in the room (status -1 or more).
void RefillInviteList(const std::vector<std::shared_ptr<FriendData>>& rows) {
  auto& offered = FriendManager::Instance().m_FriendRoomData;
  offered.clear();
  for (const auto& row : rows)
    if (row && row->uid >= 1 && row->status >= -1) offered.push_back(row);
}

std::int32_t InviterOf(const FriendManager& friends) { return friends.InvitationData ? friends.InvitationData->from_uid : 0; }

// The host of the room the seats describe: the uid of the first seat; 0 without seats.
std::int32_t HostUid(const FriendManager& friends) {
  return friends.m_FriendRoomSeat.empty() ? 0 : SeatUid(friends.m_FriendRoomSeat.front());
}

std::shared_ptr<R_FriendAttackGetChatInfo> ChatRequest(std::int32_t roomId, std::int32_t startId, VastelRequest::CallbackFunc back) {
  auto request = std::make_shared<R_FriendAttackGetChatInfo>(std::move(back));
  request->croomId = std::to_string(roomId);
  request->cstartId = std::to_string(startId);
  return request;
}

std::shared_ptr<R_FriendAttackSentChat> SentChatRequest(std::int32_t roomId, const std::string& msg, VastelRequest::CallbackFunc back) {
  auto request = std::make_shared<R_FriendAttackSentChat>(std::move(back));
  request->croomId = std::to_string(roomId);
  // '|' separates the fields of the chat lines the server stores: a message never carries one.
  request->cmsg = msg;
  std::erase(request->cmsg, '|');
  return request;
}

// The non-empty lines of a chat answer, in answer order.
void AppendLines(const R_FriendAttackGetChatInfo& answer, std::vector<std::string>& into) {
  if (!answer.slist) return;
  for (const std::string& line : *answer.slist)
    if (!line.empty()) into.push_back(line);
}

template <class Request>
std::shared_ptr<Request> WithRoomId(const std::string& roomId, VastelRequest::CallbackFunc back = {}) {
  auto request = std::make_shared<Request>(std::move(back));
  request->croomId = roomId;
  return request;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The invite list and the seats

void NetworkRequests::RequestFriendAttackGetInvitationList() {
  FriendManager::Instance().m_FriendMessageData.clear();
  AddGameRequest(std::make_shared<R_FriendAttackInvitationList>(&NetworkRequests::RequestFriendAttackGetInvitationListBack));
}

void NetworkRequests::RequestFriendAttackGetInvitationListBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackInvitationList&>(req);
  FriendManager& friends = FriendManager::Instance();
  const bool anyRow = !answer.slist.empty();
  if (anyRow && friends.RoomId != 0) {
    // Already in a room.
    friends.InvitationData = answer.sinvited;
    RefillInviteList(answer.slist);
    if (InviterOf(friends) != 0 || !friends.m_FriendRoomData.empty()) {
      RequestFriendAttackGetSeatInfo(friends.RoomId);
      return;
    }
    handlers::OopsBox(TextIdx::MsgBox_NoFriendBattle);
    RequestFriendAttacQuitRoom(friends.RoomId);
    return;
  }
  if (anyRow) {
    friends.RoomId = answer.sroomId;
    friends.InvitationData = answer.sinvited;
    RefillInviteList(answer.slist);
    if (InviterOf(friends) != 0 || !friends.m_FriendRoomData.empty()) {
      ClientScreens::Call(ClientScreens::OpenCreateRoom);
      if (friends.RoomId > 0) {
        RequestFriendAttacChatInfo(friends.RoomId, 0);
        RequestFriendAttackGetSeatInfo(friends.RoomId);
      }
      return;
    }
  } else if (friends.RoomId > 0) {
    RequestFriendAttacQuitRoom(friends.RoomId);
    return;
  }
  handlers::OopsBox(TextIdx::MsgBox_NoFriendOnline);
}

void NetworkRequests::RequestFriendAttackGetInvitationList1() {
  AddGameRequest(std::make_shared<R_FriendAttackInvitationList>(&NetworkRequests::RequestFriendAttackGetInvitationList1Back));
}

void NetworkRequests::RequestFriendAttackGetInvitationList1Back(VastelRequest& req) {
  RefillInviteList(static_cast<R_FriendAttackInvitationList&>(req).slist);
  TellRoomView(ClientScreens::CreateRoomOnFreshInviteFriendList);
}

void NetworkRequests::RequestFriendAttackGetSeatInfo(std::int32_t roomId) {
  if (roomId < 0) return;
  AddGameRequest(WithRoomId<R_FriendAttackRoomSeatInfo>(std::to_string(roomId), &NetworkRequests::RequestFriendAttackGetSeatInfoBack));
}

void NetworkRequests::RequestFriendAttackGetSeatInfoBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackRoomSeatInfo&>(req);
  FriendManager& friends = FriendManager::Instance();
  friends.m_FriendRoomSeat.clear();
  for (const std::string* seat : answer.Seats())
    if (!seat->empty()) friends.m_FriendRoomSeat.push_back(*seat);
  if (friends.RoomId <= 0) {
    // The seats of a room the player is invited to.
    ClientScreens::Call(ClientScreens::ShowInvitation);
    return;
  }
  ClientScreens::Call(ClientScreens::OpenCreateRoom);
  TellRoomView(ClientScreens::CreateRoomOnFreshPlayStatus);
}

// ---------------------------------------------------------------------------------------------
// Invitations, leaving and the start

void NetworkRequests::RequestFriendAttackInviteBattle(std::int32_t uid) {
  auto request = std::make_shared<R_FriendAttackInvitationByUid>(&NetworkRequests::RequestFriendAttackInviteBattleBack);
  request->cfuid = std::to_string(uid);
  AddGameRequest(std::move(request));
}

void NetworkRequests::RequestFriendAttackInviteBattleBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackInvitationByUid&>(req);
  FriendManager& friends = FriendManager::Instance();
  if (answer.sstatus != 1) {
    TellRoomView(ClientScreens::CreateRoomOnChangeItemStatus, IdOf(answer.cfuid), answer.sstatus);
    return;
  }
  // The first invitation gave the player his room.
  if (friends.RoomId == 0) TellRoomView(ClientScreens::CreateRoomSetChatInfo);
  friends.RoomId = answer.sroomId;
  RequestFriendAttackGetSeatInfo(friends.RoomId);
  TellRoomView(ClientScreens::CreateRoomResetStatusTime);
}

void NetworkRequests::RequestFriendAttackAgreeBattle(std::int32_t roomId) {
  if (roomId == 0) return;
  AddGameRequest(WithRoomId<R_FriendAttackAgreeInvitation>(std::to_string(roomId), &NetworkRequests::RequestFriendAttackAgreeBattleBack));
}

// In: the invite list's answer opens the room view.
void NetworkRequests::RequestFriendAttackAgreeBattleBack(VastelRequest& req) {
  if (static_cast<R_FriendAttackAgreeInvitation&>(req).sstatus == 1) RequestFriendAttackGetInvitationList();
}

void NetworkRequests::RequestFriendAttackRefuseBattle(std::int32_t roomId) {
  if (roomId == 0) return;
  AddGameRequest(WithRoomId<R_FriendAttackRefuseInvitation>(std::to_string(roomId)));
}

void NetworkRequests::RequestFriendAttacQuitRoom(std::int32_t) {
  AddGameRequest(std::make_shared<R_FriendAttackQuitRoom>(&NetworkRequests::RequestFriendAttacQuitRoomBack));
}

void NetworkRequests::RequestFriendAttacQuitRoomBack(VastelRequest& req) {
  if (static_cast<R_FriendAttackQuitRoom&>(req).sstatus != 1) return;
  FriendManager::Instance().Reset();
  ClientScreens::Call(ClientScreens::CloseCreateRoom);
}

void NetworkRequests::RequestFriendAttackStart() {
  AddGameRequest(std::make_shared<R_FriendAttackStart>(&NetworkRequests::FriendAttackStartBack));
}

// The next chat poll, which brings the server's battle-start line, goes at once.
void NetworkRequests::FriendAttackStartBack(VastelRequest& req) {
  if (static_cast<R_FriendAttackStart&>(req).sstatus == 1) TellRoomView(ClientScreens::CreateRoomResetChatTimeCd);
}

// ---------------------------------------------------------------------------------------------
// The chat of the friend room and of the lobby

void NetworkRequests::RequestFriendAttacChatInfo(std::int32_t roomId, std::int32_t startId) {
  AddGameRequest(ChatRequest(roomId, startId, &NetworkRequests::RequestFriendAttacChatInfoBack));
}

void NetworkRequests::RequestFriendAttacChatInfoBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackGetChatInfo&>(req);
  FriendManager& friends = FriendManager::Instance();
  // A request from line 1 on asks for the room's history; any other brings new lines.
  const bool history = IdOf(answer.cstartId) == 1;
  AppendLines(answer, history ? friends.m_FriendMessageData : friends.m_FriendNewMessageData);
  TellRoomView(ClientScreens::CreateRoomSetMessageView, history);
}

void NetworkRequests::RequestFriendAttacSentChat(std::int32_t roomId, const std::string& msg) {
  AddGameRequest(SentChatRequest(roomId, msg, &NetworkRequests::RequestFriendAttacSentChatBack));
}

void NetworkRequests::RequestFriendAttacSentChatBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackSentChat&>(req);
  if (answer.sstatus == 1) TellRoomView(ClientScreens::CreateRoomOnResetChatCd, answer.cmsg);
}

void NetworkRequests::RequestPvpChatInfo(std::int32_t roomId, std::int32_t startId) {
  AddGameRequest(ChatRequest(roomId, startId, &NetworkRequests::RequestPvpChatInfoBack));
}

void NetworkRequests::RequestPvpChatInfoBack(VastelRequest& req) {
  AppendLines(static_cast<R_FriendAttackGetChatInfo&>(req), FriendManager::Instance().m_FriendNewMessageData);
  if (ClientScreens::Query(ClientScreens::IsMatchMakingOpen)) ClientScreens::Call(ClientScreens::MatchMakingSetMessageView);
}

void NetworkRequests::RequestPvpSentChat(std::int32_t roomId, const std::string& msg) {
  AddGameRequest(SentChatRequest(roomId, msg, &NetworkRequests::RequestPvpSentChatBack));
}

void NetworkRequests::RequestPvpSentChatBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackSentChat&>(req);
  if (answer.sstatus == 1 && ClientScreens::Query(ClientScreens::IsMatchMakingOpen))
    Tell(ClientScreens::MatchMakingOnResetChatCd, answer.cmsg);
}

// ---------------------------------------------------------------------------------------------
// The invitation poll

void NetworkRequests::RequestLoopFriendlyInvite() {
  // The server has the player in no room: a room view still open lets go of it.
  FriendManager& friends = FriendManager::Instance();
  const std::int32_t me = CommonManager::Instance().Uid();
  if (RoomViewOpen() && friends.RoomId > 0) {
    ClientScreens::Call(ClientScreens::CloseCreateRoom);
    if (!friends.m_FriendRoomSeat.empty() && HostUid(friends) != me) handlers::OopsBox(TextIdx::MsgBox_CreatorClosed);
    friends.Reset();
  }
  if (friends.RoomId > 0 && (friends.m_FriendRoomSeat.empty() || HostUid(friends) != me)) friends.Reset();
  AddGameRequest(std::make_shared<R_FriendAttackInvite>(&NetworkRequests::LoopFriendlyInviteBack));
}

void NetworkRequests::LoopFriendlyInviteBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendAttackInvite&>(req);
  if (answer.isData && answer.sroom_id > 0) {
    FriendManager& friends = FriendManager::Instance();
    friends.InviteRoomId = answer.sroom_id;
    friends.InviteUid = answer.sfrom_uid;
    RequestFriendAttackGetSeatInfo(answer.sroom_id);
    return;
  }
  // The invitation is gone.
  if (UIMgr::Instance() && ClientScreens::Query(ClientScreens::IsInvitationOpen)) ClientScreens::Call(ClientScreens::CloseInvitation);
}

// ---------------------------------------------------------------------------------------------
// Rooms of random matches

void NetworkRequests::RequestGetRoomStatus(const std::string& roomId) {
  AddGameRequest(WithRoomId<R_GetRoomStatus>(roomId, &NetworkRequests::GetRoomStatusBack));
}

void NetworkRequests::GetRoomStatusBack(VastelRequest& req) {
  if (static_cast<R_GetRoomStatus&>(req).sstatus == 0) RequestGetRoomType();
}

void NetworkRequests::RequestGetRoomType() { AddGameRequest(std::make_shared<R_GetRoomBattleTYpe>(VastelRequest::CallbackFunc{})); }

void NetworkRequests::CreatePvpRoom() { AddGameRequest(std::make_shared<R_BattlePvpCreateRoom>(&NetworkRequests::CreatePvpRoomBack)); }

// The room service's room "p" + id, open to other players once the player's first battle is
// done.
void NetworkRequests::CreatePvpRoomBack(VastelRequest& req) {
  const auto& answer = static_cast<R_BattlePvpCreateRoom&>(req);
  if (answer.sroomId > 0) Tell(ClientScreens::CreatePvpRoom, std::to_string(answer.sroomId), CommonManager::Instance().IsFirstBattleInPlayer());
}

void NetworkRequests::JoinPvpRoom(std::int32_t roomId) { AddGameRequest(WithRoomId<R_BattlePvpJionRoom>(std::to_string(roomId))); }

void NetworkRequests::BattlePvpStartFight(const std::vector<std::int32_t>& uid) {
  auto request = std::make_shared<R_BattlePvpStart>(VastelRequest::CallbackFunc{});
  for (std::size_t i = 0; i < uid.size(); ++i) {
    if (i > 0) request->cplayers += ',';
    request->cplayers += std::to_string(uid[i]);
  }
  AddGameRequest(std::move(request));
}

void NetworkRequests::BattlePvpSynchResult(const std::string& idList) {
  auto request = std::make_shared<R_BattleSyncPvp>(VastelRequest::CallbackFunc{});
  request->cdata = idList;
  AddGameRequest(std::move(request));
}

void NetworkRequests::BattleFinishPvpFight(const std::string& roomId) { AddGameRequest(WithRoomId<R_FinishPvpFight>(roomId)); }
