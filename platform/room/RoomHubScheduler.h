// A deterministic in-process network between one RoomHub and its clients: per-client latency,
// jitter and drops drawn from a seeded generator, the order of messages on each link kept, time
// read from an injectable clock, so that multi-client runs are exact and fast.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/room/RoomHub.h"

namespace plat {

// The faults of one client's link, each way.
struct RoomLinkFaults {
    double m_LatencySeconds = 0;
    // Plus a uniform draw in [0, jitter] per message; a message never overtakes an earlier one.
    double m_JitterSeconds = 0;
    // Chance that a call this client sends without buffering never reaches the hub.
    double m_UnbufferedCallDropRate = 0;
    // Calls on their way to this client that are lost (a targeted fault).
    std::function<bool(const RoomEvCall&)> m_DropIncomingCall;
};

// The client end of a link.
class RoomHubEndpoint {
public:
    virtual ~RoomHubEndpoint() = default;
    virtual void ReceiveFromHub(std::vector<std::uint8_t> bytes) = 0;
    // The link broke; nothing more comes from it.
    virtual void LinkLost() = 0;
};

class RoomHubScheduler final : private RoomHubOutput {
public:
    explicit RoomHubScheduler(RoomHubSettings hubSettings = {}, std::uint64_t seed = 1);
    ~RoomHubScheduler() override;
    RoomHubScheduler(const RoomHubScheduler&) = delete;
    RoomHubScheduler& operator=(const RoomHubScheduler&) = delete;

    RoomHub& Hub() { return *m_Hub; }

    RoomConnectionId Attach(RoomHubEndpoint& endpoint, RoomLinkFaults faults = {});
    // The client is gone (its process ended): the hub closes the connection; nobody is told.
    void Detach(RoomConnectionId connection);
    // The link breaks: the hub closes the connection and the client learns it lost it.
    void Cut(RoomConnectionId connection);
    void SendToHub(RoomConnectionId connection, std::vector<std::uint8_t> bytes);

    // Delivers, in time order, every message due by now, including those they cause.
    void RunDue();

    std::uint32_t ServerTimeMs() const { return m_Hub->ServerTimeMs(); }
    std::size_t InFlight() const { return m_Queue.size(); }
    std::uint64_t Dropped() const { return m_Dropped; }

private:
    struct Link {
        RoomHubEndpoint* m_Endpoint = nullptr;
        RoomLinkFaults m_Faults;
        std::uint64_t m_Random = 0;
        std::int64_t m_LastUp = 0;
        std::int64_t m_LastDown = 0;
    };
    struct Message {
        RoomConnectionId m_Connection = 0;
        bool m_ToHub = false;
        std::vector<std::uint8_t> m_Bytes;
    };

    void SendToConnection(RoomConnectionId connection, std::vector<std::uint8_t> bytes) override;
    std::int64_t NowTicks() const;
    std::int64_t DeliveryTime(Link& link, std::int64_t& last);
    static std::uint64_t NextRandom(std::uint64_t& state);
    static bool Chance(std::uint64_t& state, double rate);

    RoomHubSettings m_Settings;
    std::uint64_t m_Seed;
    std::unique_ptr<RoomHub> m_Hub;
    std::map<RoomConnectionId, Link> m_Links;
    std::map<std::pair<std::int64_t, std::uint64_t>, Message> m_Queue;  // (due tick, send order)
    std::uint64_t m_NextOrder = 0;
    std::uint64_t m_Dropped = 0;
    bool m_Running = false;
};

}  // namespace plat
