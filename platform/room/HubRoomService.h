// The room service of a client of an in-process RoomHub, reached through the hub's deterministic
// scheduler (latency, jitter and drops per client). Offline mode works as in every room service.
#pragma once

#include <optional>

#include "platform/room/RoomClient.h"
#include "platform/room/RoomHubScheduler.h"

namespace plat {

class HubRoomService final : public RoomClient, private RoomHubEndpoint {
public:
    // The scheduler must outlive the service.
    explicit HubRoomService(RoomHubScheduler& network, RoomLinkFaults faults = {}, RoomClientSettings settings = {});
    // Ends like a process that vanishes: the hub drops the connection at once.
    ~HubRoomService() override;

    // The connection's id at the scheduler while one is open (for fault injection).
    std::optional<RoomConnectionId> Connection() const { return m_Connection; }

private:
    bool OnlineOpen() override;
    void OnlineSend(std::vector<std::uint8_t> op) override;
    void OnlineClose() override;
    void OnlinePoll() override { m_Network.RunDue(); }
    std::optional<std::uint32_t> OnlineServerTimeMs() const override { return m_Network.ServerTimeMs(); }
    void ReceiveFromHub(std::vector<std::uint8_t> bytes) override { ReceiveFromService(std::move(bytes)); }
    void LinkLost() override;

    RoomHubScheduler& m_Network;
    RoomLinkFaults m_Faults;
    std::optional<RoomConnectionId> m_Connection;
};

}  // namespace plat
