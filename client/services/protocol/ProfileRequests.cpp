// Senders and answer handlers of the profile commands: bought avatars, the avatar shown, the
// name, player records, the avatar draw and the server-side language.
#include "client/services/data/CommonManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/HandlerSupport.h"
#include "client/services/protocol/ProfileProtocol.h"

using namespace VastelProtocol;
using handlers::HomeOpen;
using handlers::Tell;

void NetworkRequests::GetBoughtAvatar() { AddGameRequest(std::make_shared<R_GetBoughtAvatar>(&NetworkRequests::GetBoughtAvatarBack)); }

void NetworkRequests::GetBoughtAvatarBack(VastelRequest& req) {
  const auto& answer = static_cast<R_GetBoughtAvatar&>(req);
  auto& owned = CommonManager::Instance().BoughtAvatarId;
  // Emptied before the check below, so an answer whose "info" is no list leaves no avatars held
  // instead of keeping the ones from an earlier answer.
  owned.clear();
  if (!answer.sinfo) return;
  // The texts are wrapped as JSON strings because the field converter works on a JSON value; "4"
  // goes into the list as the number 4.
  for (const std::string& avatar : *answer.sinfo) owned.push_back(AnswerField::ToInt32(nlohmann::json(avatar), "info"));
}

void NetworkRequests::ChangeAvatar(std::int32_t idx) {
  auto request = std::make_shared<R_ChangeAvatar>(&NetworkRequests::ChangeAvatarBack);
  request->cavatar = std::to_string(idx);
  AddGameRequest(std::move(request));
}

void NetworkRequests::ChangeAvatarBack(VastelRequest& req) {
  // The answer is read into the object that was sent, so cavatar is still the index given to
  // ChangeAvatar. The server returns only a status, and this field is how the handler knows which
  // avatar was accepted.
  const auto& answer = static_cast<R_ChangeAvatar&>(req);
  // With a status other than 1 the held avatar stays as it was, and no analytics event is sent.
  if (answer.sstatus != 1) return;
  CommonManager::Instance().Avatar = answer.cavatar;
  AnalyticsManager::instance().ChangeAvatar(answer.cavatar);
}

void NetworkRequests::ChangeName(const std::string& name) {
  auto request = std::make_shared<R_ChangeName>(&NetworkRequests::ChangeNameBack);
  request->cname = name;
  AddGameRequest(std::move(request));
}

void NetworkRequests::ChangeNameBack(VastelRequest& req) {
  const auto& answer = static_cast<R_ChangeName&>(req);
  if (answer.sstatus != 1) return;
  CommonManager& common = CommonManager::Instance();
  common.NickName = answer.cname;
  // There may be no account manager, in which case only CommonManager takes the new name.
  if (AccountManager* account = AccountManager::Instance()) account->AccountInfo.SetNickName(answer.cname);
  // The home view shows the new name and, in its gem text, the candy count.
  if (HomeOpen()) Tell(ClientScreens::HomeSetNickNameAndGem, answer.cname, std::to_string(common.Candy()));
}

void NetworkRequests::GetUserRecord(std::int32_t uid) {
  auto request = std::make_shared<R_GetUserRecord>(&NetworkRequests::GetUserRecordBack);
  request->ctoUid = uid;
  AddGameRequest(std::move(request));
}

void NetworkRequests::GetUserRecordBack(VastelRequest& req) {
  const auto& record = static_cast<R_GetUserRecord&>(req);
  CommonManager& common = CommonManager::Instance();
  // The uid that was asked for decides whose record this is, not the suid in the answer. Another
  // player's record goes straight to his profile page and must not reach SetUserRecord, which
  // holds the player's own data.
  if (record.ctoUid != common.Uid()) {
    Tell(ClientScreens::OpenOtherPlayerProfile, record);
    return;
  }
  // Stored before the views are told: HomeRefreshExp is handed no record, unlike the profile page,
  // so it has to find the new values already in place.
  common.SetUserRecord(record);
  if (ClientScreens::Query(ClientScreens::IsPlayerProfileOpen)) Tell(ClientScreens::PlayerProfileSetData, record);
  if (HomeOpen()) ClientScreens::Call(ClientScreens::HomeRefreshExp);
}

void NetworkRequests::ScrapeAvatar() { AddGameRequest(std::make_shared<R_ScrapeAvatar>(&NetworkRequests::ResponseScrapeAvatar)); }

void NetworkRequests::ResponseScrapeAvatar(VastelRequest& req) {
  const auto& answer = static_cast<R_ScrapeAvatar&>(req);
  // One draw fewer whatever the status; the next own record brings the server's count.
  CommonManager& common = CommonManager::Instance();
  // Counted down from the held number, so 3 draws left become 2 without another request for the
  // record.
  common.SetScrapeTimes(common.ScrapeTimes() - 1);
  if (ClientScreens::Query(ClientScreens::IsPlayerProfileOpen)) Tell(ClientScreens::PlayerProfileSetScrapeResult, answer.savatar);
}

void NetworkRequests::ChangeLanguage(std::int32_t iIdx) {
  auto request = std::make_shared<R_SetLanguage>(&NetworkRequests::ResponseOnChangeLanguage);
  request->clan = iIdx;
  AddGameRequest(std::move(request));
}

// The client starts again in the new language, whatever the status.
void NetworkRequests::ResponseOnChangeLanguage(VastelRequest&) { Tell(NetworkHooks::Restart); }
