// The stand-in messenger: inputs go straight to the running match.
#include "client/session/NetworkRPC.h"

#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"

void NetworkRPC::Input(std::shared_ptr<QelInput> input) {
  if (!input || m_InputBlocked > 0) return;
  if (QelContext* context = QelVornLibInterface::Instance().ContextObj()) QelAILibInterface::Input(*context, std::move(input));
}

RoomnetLogic::LinkorPlayerDetail NetworkRPC::GetLinkorPlayerInfo(const std::string& userId) const {
  for (const RoomnetLogic::LinkorPlayerDetail& detail : m_PlayerDetailList)
    if (detail.userId == userId) return detail;
  return {};
}
