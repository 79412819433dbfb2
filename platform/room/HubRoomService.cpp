// The in-process hub's client.
#include "platform/room/HubRoomService.h"

namespace plat {

// Connects a room client to an in-process scheduler, holding at most one connection id at a time.
// Closing detaches it; a lost link only forgets the id and queues the disconnect event.
HubRoomService::HubRoomService(RoomHubScheduler& network, RoomLinkFaults faults, RoomClientSettings settings)
    : RoomClient(settings), m_Network(network), m_Faults(std::move(faults)) {}

HubRoomService::~HubRoomService() { OnlineClose(); }

bool HubRoomService::OnlineOpen() {
    // Detaches an id still held, which Attach's result would otherwise overwrite.
    OnlineClose();
    m_Connection = m_Network.Attach(*this, m_Faults);
    return true;
}

void HubRoomService::OnlineSend(std::vector<std::uint8_t> op) {
    if (m_Connection) m_Network.SendToHub(*m_Connection, std::move(op));
}

void HubRoomService::OnlineClose() {
    if (!m_Connection) return;
    m_Network.Detach(*m_Connection);
    m_Connection.reset();
}

void HubRoomService::LinkLost() {
    m_Connection.reset();
    ConnectionLost();
}

}  // namespace plat
