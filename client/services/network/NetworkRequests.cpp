// Queueing, the heartbeat and its answer, and the bug report.
#include "client/services/network/NetworkRequests.h"

#include <limits>

#include "client/services/data/DateTime.h"
#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/VastelProtocol.h"

using namespace VastelProtocol;

// Each sender makes a shared request bound to its answer handler and queues it on the logic
// server's pass, so nothing is sent within the call itself. The heartbeat's answer then drives the
// periodic work: it sets the game clock from the server, reschedules the daily notification, and
// passes invitations, friend applications and maintenance to whichever hooks are filled.
void NetworkRequests::AddGameRequest(std::shared_ptr<VastelRequest> request) {
  NetworkEngine::instance().AddGameRequest(std::move(request), true, GameConstants::eLogicServer);
}

void NetworkRequests::HeartBeatGame() {
  auto request = std::make_shared<R_HeartBeatGame>(&NetworkRequests::ResponseHeartBeatGame);
  request->csid = NetworkHooks::CurrentIdentity().m_SessionId;
  NetworkEngine::instance().AddGameRequest(std::move(request), true, GameConstants::eLogicServer);
}

std::string NetworkRequests::DailyResetText(std::int64_t unixSeconds) {
  const DateTime date = DateTime::FromUnixSeconds(unixSeconds);
  return std::to_string(date.Year()) + std::to_string(date.Month()) + std::to_string(date.Day());
}

void NetworkRequests::ResponseHeartBeatGame(VastelRequest& req) {
  // The cast is unchecked: it holds because HeartBeatGame binds this handler to an
  // R_HeartBeatGame.
  auto& answer = static_cast<R_HeartBeatGame&>(req);
  if (answer.sstatus == -9) {
    if (NetworkHooks::OnStatus) NetworkHooks::OnStatus(answer.sstatus);
    return;
  }
  if (answer.sstatus != 1) return;

  const bool homeOpen = NetworkHooks::IsHomeViewOpen && NetworkHooks::IsHomeViewOpen();
  const bool pve = NetworkHooks::CurrentBattleType && NetworkHooks::CurrentBattleType() == BattleType::Pve;
  // Polls for invitations only while the player is in no room and is either on the home view or in
  // a Pve battle.
  if (answer.sroomId == 0 && (homeOpen || pve) && NetworkHooks::RequestLoopFriendlyInvite)
    NetworkHooks::RequestLoopFriendlyInvite();

  // A time that does not parse counts as 0, the start of 1970.
  const std::int64_t serverSeconds =
      AnswerField::ParseDecimal(answer.stime, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()).value_or(0);
  GameTime::SetServerTime(serverSeconds);

  // The daily notice: scheduled again once per UTC day, for the next UTC midnight.
  const std::string day = DailyResetText(serverSeconds);
  auto& prefs = PlayerPrefsManager::Instance();
  if (day != prefs.GetString(PlayerPrefsManager::DAILY_RESET)) {
    prefs.SetString(PlayerPrefsManager::DAILY_RESET, day);
    if (NetworkHooks::CancelNotification) NetworkHooks::CancelNotification(kDailyNotificationId);
    // The second modulo keeps the result within 0 to 86399 even for a negative time: -1 gives
    // 86399.
    const std::int64_t intoDay = ((serverSeconds % 86400) + 86400) % 86400;
    LocalNotification notice;
    notice.m_Id = kDailyNotificationId;
    // At 23:00 intoDay is 82800, so the delay is 3,600,000 ms; exactly at midnight it is a full
    // day, never zero.
    notice.m_DelayMs = (86400 - intoDay) * 1000;
    const auto text = [](std::string_view key) { return NetworkHooks::TextByKey ? NetworkHooks::TextByKey(key) : std::string(key); };
    notice.m_Title = text("Push_Title");
    notice.m_Message = text("Push_GemReset_Desc");
    notice.m_Colour = {255, 68, 68, 255};
    if (NetworkHooks::ScheduleNotification) NetworkHooks::ScheduleNotification(notice);
  }

  // Zero is passed on as a valid count, while a negative value leaves the hint as it was.
  if (answer.sfriendApply >= 0 && homeOpen && NetworkHooks::SetSocialHint) NetworkHooks::SetSocialHint(answer.sfriendApply);
  if (answer.smaintainLeftTime > 0 && NetworkHooks::OnServerMaintainTime) NetworkHooks::OnServerMaintainTime(answer.smaintainLeftTime);
}

void NetworkRequests::ReportBug(const std::string& log) {
  if (NetworkHooks::CurrentIdentity().m_SessionId.empty()) return;
  auto request = std::make_shared<R_ReportBug>(&NetworkRequests::ReportBugBack);
  request->cbug = log;
  AddGameRequest(std::move(request));
}
