// Senders and answer handlers of the season leaderboard and of mail. The answers change the mail
// manager first and then, while the home view is open, its badge, mail page and social page.
#include "client/services/data/CommonManager.h"
#include "client/services/data/MailManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/HandlerSupport.h"
#include "client/services/protocol/MailProtocol.h"

using namespace VastelProtocol;
using handlers::HomeOpen;
using handlers::Tell;

namespace {
template <class R>
void SendMailId(std::int32_t id, VastelRequest::CallbackFunc back) {
  auto request = std::make_shared<R>(std::move(back));
  request->cid = id;
  NetworkRequests::AddGameRequest(std::move(request));
}

// The server's candy balance after a collection is the player's.
void TakeCandy(const CandyStatusRequest& answer) {
  if (answer.scandy) CommonManager::Instance().SetCandy(*answer.scandy);
}

void SetEventHint(std::int32_t count) {
  if (HomeOpen()) Tell(ClientScreens::HomeSetEventHint, count);
}
}  // namespace

void NetworkRequests::GetLeaderBoard() { AddGameRequest(std::make_shared<R_GetLeaderBoard>(&NetworkRequests::GetLeaderBoardBack)); }

void NetworkRequests::GetLeaderBoardBack(VastelRequest& req) {
  const auto& answer = static_cast<R_GetLeaderBoard&>(req);
  MsgBox::CloseLoading();
  if (!HomeOpen()) return;
  ClientScreens::Call(ClientScreens::SocialHideNoFriendTips);
  Tell(ClientScreens::LeaderBoardSetData, answer);
}

void NetworkRequests::GetMails() { AddGameRequest(std::make_shared<R_GetMails>(&NetworkRequests::ResponseGetMails)); }

void NetworkRequests::ResponseGetMails(VastelRequest& req) {
  MailManager::Instance().ParseMailDataFromServer(static_cast<R_GetMails&>(req).slist);
  SetEventHint(0);
}

void NetworkRequests::ReadMail(std::int32_t id) { SendMailId<R_ReadMail>(id, &NetworkRequests::ResponseReadMail); }

void NetworkRequests::ResponseReadMail(VastelRequest& req) {
  const auto& answer = static_cast<R_ReadMail&>(req);
  if (answer.sstatus == 1) MailManager::Instance().OnSetReadForMailListById(answer.cid);
}

void NetworkRequests::GetMailReward(std::int32_t id) { SendMailId<R_ClaimReardMail>(id, &NetworkRequests::ResponseGetMailReward); }

void NetworkRequests::ResponseGetMailReward(VastelRequest& req) {
  const auto& answer = static_cast<R_ClaimReardMail&>(req);
  TakeCandy(answer);
  if (answer.sstatus == 1) MailManager::Instance().OnSetReceivedForMailListById(answer.cid);
}

void NetworkRequests::DeleteMail(std::int32_t id) { SendMailId<R_DeleteMail>(id, &NetworkRequests::ResponseDeleteMail); }

void NetworkRequests::ResponseDeleteMail(VastelRequest& req) {
  if (static_cast<R_DeleteMail&>(req).sstatus == 1) GetMails();
}

void NetworkRequests::DelReadMails() { AddGameRequest(std::make_shared<R_DeleteReadMails>(&NetworkRequests::ResponseDelMails)); }

void NetworkRequests::ResponseDelMails(VastelRequest& req) {
  if (static_cast<R_DeleteReadMails&>(req).sstatus != 1) return;
  GetMails();
  handlers::OopsBox(TextIdx::MailUI_Delete_Success);
}

void NetworkRequests::GetAllRewardMails() {
  AddGameRequest(std::make_shared<R_GetAllRewardMail>(&NetworkRequests::ResponseGetAllRewardMails));
}

// Only a collection the server made counts: the reward view shows the candy of the mails held
// before the answer, and the balance is the server's.
void NetworkRequests::ResponseGetAllRewardMails(VastelRequest& req) {
  const auto& answer = static_cast<R_GetAllRewardMail&>(req);
  TakeCandy(answer);
  if (answer.sstatus != 1) return;
  const std::int32_t sum = MailManager::Instance().OnGetAllReardInMail();
  if (sum <= 0) return;
  Tell(ClientScreens::OpenGainReward, sum);
  GetMails();
}

void NetworkRequests::GetMailNotice() { AddGameRequest(std::make_shared<R_GetEmailNotice>(&NetworkRequests::GetMailNoticeBack)); }

void NetworkRequests::GetMailNoticeBack(VastelRequest& req) {
  SetEventHint(static_cast<R_GetEmailNotice&>(req).sstatus > 0 ? 1 : 0);
}
