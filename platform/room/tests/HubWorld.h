// The scenario world of the in-process hub: clients on one deterministic scheduler, virtual time.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/tests/RoomTestKit.h"

namespace roomtest {

// Runs room clients in one process against a shared scheduler, on a clock that moves only through
// Advance or direct use of Time(). New clients join the pumped list; each frame steps the clock,
// runs due network work, then pumps the clients in creation order. The world owns the clients, so
// references from NewClient end with Kill or the world.
class HubWorld final : public RoomTestWorld {
public:
    static constexpr std::int64_t kFrameTicks = 10 * kTicksPerMillisecond;

    // `base` applies to every client whose own faults are all zero.
    explicit HubWorld(std::uint64_t seed = 1, RoomLinkFaults base = {}, std::uint32_t clockStartMs = 0)
        : m_Network(RoomHubSettings{&m_Clock, clockStartMs, true}, seed), m_Base(std::move(base)) {}

    RoomService& NewClient(const std::string& userId, const RoomLinkFaults& faults = {}) override {
        const bool none = faults.m_LatencySeconds == 0 && faults.m_JitterSeconds == 0 &&
                          faults.m_UnbufferedCallDropRate == 0 && !faults.m_DropIncomingCall;
        auto client = std::make_unique<HubRoomService>(m_Network, none ? m_Base : faults, RoomClientSettings{&m_Clock, 0});
        Introduce(*client, userId);
        m_Clients.push_back(std::move(client));
        return *m_Clients.back();
    }

    void Kill(RoomService& client) override {
        // Destroys the client without calling LeaveRoom first; later clients move down one index
        // in Client().
        std::erase_if(m_Clients, [&](const std::unique_ptr<HubRoomService>& c) { return c.get() == &client; });
    }

    void Advance(double seconds) override {
        // Rounds to whole 10 ms frames, at least one: 0.5 s gives 50 frames, 0.004 s still gives
        // one.
        const auto frames = std::max<std::int64_t>(1, std::llround(seconds * kTicksPerSecond / kFrameTicks));
        for (std::int64_t f = 0; f < frames; ++f) {
            m_Clock.Advance(kFrameTicks);
            m_Network.RunDue();  // also for raw endpoints when no client pumps
            for (auto& c : m_Clients) c->Pump();
        }
    }

    HubRoomService& Client(std::size_t i) { return *m_Clients.at(i); }
    RoomHubScheduler& Network() { return m_Network; }
    ManualClock& Time() { return m_Clock; }

private:
    ManualClock m_Clock;
    RoomHubScheduler m_Network;
    RoomLinkFaults m_Base;
    // Declared last so clients are destroyed before the scheduler and clock they were given.
    std::vector<std::unique_ptr<HubRoomService>> m_Clients;
};

}  // namespace roomtest
