// Sender and answer handler of the champions' mastery, which the login asks for with the
// user's data.
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/GauntletProtocol.h"

using namespace VastelProtocol;

void NetworkRequests::GetMasteryInfo() { AddGameRequest(std::make_shared<R_GetMasteryInfo>(&NetworkRequests::GetMasteryInfoBack)); }

void NetworkRequests::GetMasteryInfoBack(VastelRequest& req) {
  CommonManager::Instance().SetMasteryInfo(static_cast<R_GetMasteryInfo&>(req));
}
