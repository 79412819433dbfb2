// Senders and answer handlers of the gauntlet: the champions' mastery, which the login asks for
// with the user's data, and the two entries, whose answers go to the gauntlet's battle driver
// while it exists.
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/GauntletProtocol.h"
#include "client/services/protocol/MailProtocol.h"

using namespace VastelProtocol;

namespace {
void TellGachaFlow(std::int32_t status, std::int32_t winner, bool pay) {
  if (ClientScreens::Query(ClientScreens::IsGachaFlow) && ClientScreens::GachaFlowNetworkResponse)
    ClientScreens::GachaFlowNetworkResponse(status, winner, pay);
}
}  // namespace

void NetworkRequests::GetMasteryInfo() { AddGameRequest(std::make_shared<R_GetMasteryInfo>(&NetworkRequests::GetMasteryInfoBack)); }

void NetworkRequests::GetMasteryInfoBack(VastelRequest& req) {
  CommonManager::Instance().SetMasteryInfo(static_cast<R_GetMasteryInfo&>(req));
  if (ClientScreens::Query(ClientScreens::IsGachaFlow)) ClientScreens::Call(ClientScreens::GachaFlowRefresh);
}

void NetworkRequests::EnterGauntlet() { AddGameRequest(std::make_shared<R_CommonGauntlet>(&NetworkRequests::EnterGauntletBack)); }

void NetworkRequests::EnterGauntletBack(VastelRequest& req) {
  const auto& answer = static_cast<R_CommonGauntlet&>(req);
  TellGachaFlow(answer.sstatus, answer.sunit_id, true);
}

void NetworkRequests::FixFight(std::int32_t winner) {
  auto request = std::make_shared<R_SpecialGauntlet>(&NetworkRequests::FixFightBack);
  request->cunit_id = winner;
  AddGameRequest(std::move(request));
}

void NetworkRequests::FixFightBack(VastelRequest& req) {
  const auto& answer = static_cast<R_SpecialGauntlet&>(req);
  TellGachaFlow(answer.sstatus, answer.cunit_id, false);
}
