// Senders and answer handlers of the friend commands: recommendations, search by uid, friend
// applications, the friend list, removing a friend, the applications received, refusing and
// agreeing. The answers fill the friend manager and then refresh the home view's social page
// while the home view is open.
#include <algorithm>

#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/FriendProtocol.h"
#include "client/services/protocol/HandlerSupport.h"

using namespace VastelProtocol;
using handlers::HomeOpen;
using handlers::IdOf;
using handlers::Tell;

namespace {
// Engine real time: seconds since the application started.
float RealTime() { return static_cast<float>(NetworkEngine::Clock()); }

// Handlers store their results in the friend manager before calling this, so an answer that
// arrives while the home view is closed is kept and only the page refresh is dropped.
void CallSocial(const std::function<void()>& slot) {
  if (HomeOpen()) ClientScreens::Call(slot);
}

// Appends a player's row unless the list holds that player already (from the answer to an
// earlier request that overlapped this one).
void AddOnce(std::vector<std::shared_ptr<FriendData>>& rows, const std::shared_ptr<FriendData>& row) {
  // Null entries already in the list are tolerated, but row itself is dereferenced and must not be
  // null.
  const auto held = [&row](const auto& r) { return r && r->uid == row->uid; };
  if (std::none_of(rows.begin(), rows.end(), held)) rows.push_back(row);
}

// Clears the search results before a new search.
void ClearSearch() {
  // Both kinds of search clear both results, so a uid search leaves no earlier recommendations
  // behind and the other way round.
  FriendManager& friends = FriendManager::Instance();
  friends.m_FriendSearchData.clear();
  friends.m_FriendSearchByUid.reset();
}
}  // namespace

// Clearing happens on sending, not on the answer. Two quick calls therefore clear twice and then
// append two answers to the same list, which is why the handler adds rows through AddOnce.
void NetworkRequests::GetFriendRecommendtion() {
  ClearSearch();
  AddGameRequest(std::make_shared<R_Recommendation>(&NetworkRequests::GetFriendRecommendtionBack));
}

void NetworkRequests::GetFriendRecommendtionBack(VastelRequest& req) {
  // The cast is unchecked; it holds because the sender registers this handler on an
  // R_Recommendation. The other handlers here rely on the same pairing, so a handler and its
  // request type must change together.
  const auto& answer = static_cast<R_Recommendation&>(req);
  MsgBox::CloseLoading();
  FriendManager& friends = FriendManager::Instance();
  // The player himself and his friends are left out.
  for (const auto& row : answer.slist)
    if (row->uid > 0 && !friends.IsMyFriendBy(row->uid)) AddOnce(friends.m_FriendSearchData, row);
  // Runs even when no row passed the filter, so the page also learns of an empty result.
  CallSocial(ClientScreens::SocialSetSearchListData);
}

void NetworkRequests::FriendResearchPlayerByUid(const std::string& uid) {
  ClearSearch();
  auto request = std::make_shared<R_FindPlayerByUid>(&NetworkRequests::FriendResearchPlayerByUidBack);
  request->ctoUid = uid;
  AddGameRequest(std::move(request));
}

void NetworkRequests::FriendResearchPlayerByUidBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FindPlayerByUid&>(req);
  // A uid of 0 or less means nobody was found: the result stays reset from ClearSearch, and the
  // page is still told that the search has ended. Of the fields answered, only these four are
  // copied; the room and status of the row keep their defaults.
  if (answer.suid > 0) {
    auto found = std::make_shared<FriendData>();
    found->uid = answer.suid;
    found->name = answer.sname;
    found->avatar = answer.savatar;
    found->trophy = answer.strophy;
    FriendManager::Instance().m_FriendSearchByUid = std::move(found);
  }
  CallSocial(ClientScreens::SocialOnSearchBack);
}

// One application may be under way at a time: IsAddFriendBack is false from sending until the
// answer, and calls in between are dropped without a message. The uid is still text here, so a
// negative id is recognised by its leading minus sign; "-7" is dropped while "305" is sent.
void NetworkRequests::RequestApplyAddFriend(const std::string& uid) {
  // Built-in bot players have negative ids.
  if (!IsAddFriendBack || uid.rfind('-', 0) == 0) return;
  IsAddFriendBack = false;
  auto request = std::make_shared<R_ApplyToAddFriend>(&NetworkRequests::RequestApplyAddFriendBack);
  request->ctoUid = uid;
  AddGameRequest(std::move(request));
}

void NetworkRequests::RequestApplyAddFriendBack(VastelRequest& req) {
  const auto& answer = static_cast<R_ApplyToAddFriend&>(req);
  // Set before the status is checked, so that a refused application also allows the next one.
  IsAddFriendBack = true;
  if (answer.sstatus != 1) {
    handlers::OopsBox(TextIdx::Add_friends_failed);
    return;
  }
  handlers::OopsBox(TextIdx::Add_friends_request);
  // The handler takes the uid from the request's own parameter, which still holds what was sent.
  if (HomeOpen()) Tell(ClientScreens::SocialOnRemoveReseachItem, IdOf(answer.ctoUid));
}

// Empties the list at once, so readers of m_FriendData see no friends until the answer arrives.
// The refresh time is set here and again when the application list that follows is answered.
void NetworkRequests::RequestGetFriendList() {
  FriendManager& friends = FriendManager::Instance();
  friends.FriendRefreshTime = RealTime();
  friends.m_FriendData.clear();
  AddGameRequest(std::make_shared<R_GetFriendList>(&NetworkRequests::RequestRequestGetFriendListBack));
}

void NetworkRequests::RequestRequestGetFriendListBack(VastelRequest& req) {
  const auto& answer = static_cast<R_GetFriendList&>(req);
  FriendManager& friends = FriendManager::Instance();
  // Counted from the rows of this answer, not from the manager's list: a friend already held from
  // an overlapping answer is not added again but still counts as online.
  std::int32_t online = 0;
  for (const auto& row : answer.slist) {
    AddOnce(friends.m_FriendData, row);
    if (row->online == 1) ++online;
  }
  // With the home view closed the friends are stored, but OnLineNum keeps its old value and the
  // application list is not requested.
  if (!HomeOpen()) return;
  // The hint receives the new count as an argument; while it runs, OnLineNum still holds the
  // previous one.
  Tell(ClientScreens::HomeFriendOnlineHint, online);
  friends.OnLineNum = online;
  // Chained here, so refreshing the friend list also refreshes the applications, in that order.
  RequestGetFriendApplyList();
}

void NetworkRequests::RequestDeleteFriendByUid(std::int32_t uid) {
  auto request = std::make_shared<R_DeleteFriendByUid>(&NetworkRequests::RequestDeleteFriendByUidBack);
  // The protocol carries the uid as decimal text, 305 as "305"; the answer handler turns it back
  // into a number with IdOf.
  request->cfuid = std::to_string(uid);
  AddGameRequest(std::move(request));
}

void NetworkRequests::RequestDeleteFriendByUidBack(VastelRequest& req) {
  const auto& answer = static_cast<R_DeleteFriendByUid&>(req);
  // Any status but 1 leaves both the manager and the page as they were.
  if (answer.sstatus != 1) return;
  const std::int32_t uid = IdOf(answer.cfuid);
  // The manager is updated whether or not the home view is open; only the page item depends on it.
  FriendManager::Instance().RemoveFriendByFriendUid(uid);
  if (HomeOpen()) Tell(ClientScreens::SocialOnRemoveItem, uid, false);
}

void NetworkRequests::RequestGetFriendApplyList() {
  // Applications held so far disappear on sending, so the list is empty until the answer fills it.
  FriendManager::Instance().m_FriendRequestData.clear();
  AddGameRequest(std::make_shared<R_FriendApplyList>(&NetworkRequests::GetFriendApplyListBack));
}

void NetworkRequests::GetFriendApplyListBack(VastelRequest& req) {
  const auto& answer = static_cast<R_FriendApplyList&>(req);
  FriendManager& friends = FriendManager::Instance();
  for (const auto& row : answer.slist) AddOnce(friends.m_FriendRequestData, row);
  // Moves the refresh time from the sending of the friend list to the end of the whole chain.
  friends.FriendRefreshTime = RealTime();
  CallSocial(ClientScreens::SocialOnShowRequest);
}

void NetworkRequests::RequestDeleteFriendApplyByUid(std::int32_t uid) {
  auto request = std::make_shared<R_DeleteApplyByUid>(&NetworkRequests::RequestDeleteFriendApplyByUidBack);
  request->cfromUid = std::to_string(uid);
  AddGameRequest(std::move(request));
}

// The refused application stays in the manager until the next application list.
void NetworkRequests::RequestDeleteFriendApplyByUidBack(VastelRequest& req) {
  const auto& answer = static_cast<R_DeleteApplyByUid&>(req);
  // The uid is read back from the request to find the page item to remove.
  if (answer.sstatus == 1 && HomeOpen()) Tell(ClientScreens::SocialOnRemoveItem, IdOf(answer.cfromUid), false);
}

void NetworkRequests::RequestAgreeFriendApplyByUid(std::int32_t uid) {
  auto request = std::make_shared<R_AgreeApplyByUid>(&NetworkRequests::RequestAgreeFriendApplyByUidBack);
  request->cfromUid = std::to_string(uid);
  AddGameRequest(std::move(request));
}

// Follows the same pattern as removing a friend: status 1 is required, the manager changes first,
// then the open page drops the item. The last argument is true here and false after a removal or
// refusal, so the page can tell an accepted application apart.
void NetworkRequests::RequestAgreeFriendApplyByUidBack(VastelRequest& req) {
  const auto& answer = static_cast<R_AgreeApplyByUid&>(req);
  if (answer.sstatus != 1) return;
  const std::int32_t uid = IdOf(answer.cfromUid);
  FriendManager::Instance().AddFriendByRequestUid(uid);
  if (HomeOpen()) Tell(ClientScreens::SocialOnRemoveItem, uid, true);
}
