// The deterministic in-process network of the room hub.
#include "platform/room/RoomHubScheduler.h"

#include <cmath>

namespace plat {

// Joins one room hub to its clients inside one process. Both directions share one queue keyed by
// due tick and then send order: SendToHub and the hub's SendToConnection stamp a message through
// DeliveryTime, and RunDue later takes what is due and hands it to the hub or to the client's
// endpoint. Calls to the hub may be dropped when sent, calls to a client when delivered. Attach
// comes first, since a message for a connection without a link is discarded.
RoomHubScheduler::RoomHubScheduler(RoomHubSettings hubSettings, std::uint64_t seed)
    : m_Settings(hubSettings), m_Seed(seed), m_Hub(std::make_unique<RoomHub>(static_cast<RoomHubOutput&>(*this), hubSettings)) {}

RoomHubScheduler::~RoomHubScheduler() = default;

std::int64_t RoomHubScheduler::NowTicks() const {
    const WallClock& clock = m_Settings.m_Clock ? *m_Settings.m_Clock : Clock();
    return clock.MonotonicTicks();
}

std::uint64_t RoomHubScheduler::NextRandom(std::uint64_t& state) {
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

bool RoomHubScheduler::Chance(std::uint64_t& state, double rate) {
    if (rate <= 0) return false;
    // The top 53 bits fit a double exactly and give a value in [0, 1), so a rate of 1 always
    // passes. A rate of 0 returns earlier without using up a draw.
    return static_cast<double>(NextRandom(state) >> 11) * 0x1.0p-53 < rate;
}

RoomConnectionId RoomHubScheduler::Attach(RoomHubEndpoint& endpoint, RoomLinkFaults faults) {
    const RoomConnectionId id = m_Hub->Open();
    Link& link = m_Links[id];
    // Kept as a bare pointer: the endpoint must outlive the link, until Detach or Cut.
    link.m_Endpoint = &endpoint;
    link.m_Faults = std::move(faults);
    // Each link draws from its own stream, so one client's traffic never shifts another's faults.
    link.m_Random = m_Seed ^ (id * 0xD1B54A32D192ED03ULL);
    return id;
}

void RoomHubScheduler::Detach(RoomConnectionId connection) {
    // Erased before Close, so whatever the hub sends this connection while closing finds no link.
    if (m_Links.erase(connection) == 0) return;
    m_Hub->Close(connection);
}

void RoomHubScheduler::Cut(RoomConnectionId connection) {
    auto it = m_Links.find(connection);
    if (it == m_Links.end()) return;
    RoomHubEndpoint* endpoint = it->second.m_Endpoint;
    m_Links.erase(it);
    m_Hub->Close(connection);
    endpoint->LinkLost();
}

std::int64_t RoomHubScheduler::DeliveryTime(Link& link, std::int64_t& last) {
    const RoomLinkFaults& f = link.m_Faults;
    std::int64_t delay = static_cast<std::int64_t>(std::llround(f.m_LatencySeconds * kTicksPerSecond));
    const auto jitter = static_cast<std::int64_t>(std::llround(f.m_JitterSeconds * kTicksPerSecond));
    if (jitter > 0) delay += static_cast<std::int64_t>(NextRandom(link.m_Random) % static_cast<std::uint64_t>(jitter + 1));
    std::int64_t at = NowTicks() + (delay > 0 ? delay : 0);
    // Keeps the order within one direction: with last at 500, a message due at 450 moves to 500,
    // and the send order in the queue key settles the tie.
    if (at < last) at = last;
    last = at;
    return at;
}

void RoomHubScheduler::SendToHub(RoomConnectionId connection, std::vector<std::uint8_t> bytes) {
    auto it = m_Links.find(connection);
    if (it == m_Links.end()) return;
    Link& link = it->second;
    if (link.m_Faults.m_UnbufferedCallDropRate > 0) {
        try {
            const RoomOp op = DecodeRoomOp(bytes);
            const auto* rpc = std::get_if<RoomOpRpc>(&op);
            // The draw comes last in the condition, so it is spent on droppable calls alone.
            if (rpc && rpc->m_Target != RoomRpcTarget::AllBufferedViaServer &&
                Chance(link.m_Random, link.m_Faults.m_UnbufferedCallDropRate)) {
                ++m_Dropped;
                return;
            }
        } catch (const RoomWireError&) {
            // The hub reports malformed messages itself.
        }
    }
    const std::int64_t at = DeliveryTime(link, link.m_LastUp);
    m_Queue.emplace(std::make_pair(at, m_NextOrder++), Message{connection, true, std::move(bytes)});
}

void RoomHubScheduler::SendToConnection(RoomConnectionId connection, std::vector<std::uint8_t> bytes) {
    auto it = m_Links.find(connection);
    if (it == m_Links.end()) return;
    Link& link = it->second;
    const std::int64_t at = DeliveryTime(link, link.m_LastDown);
    m_Queue.emplace(std::make_pair(at, m_NextOrder++), Message{connection, false, std::move(bytes)});
}

void RoomHubScheduler::RunDue() {
    // An endpoint may call RunDue while it is being served; the outer loop then delivers the rest.
    if (m_Running) return;
    m_Running = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_Running};
    m_Hub->Tick();
    const std::int64_t now = NowTicks();
    while (!m_Queue.empty() && m_Queue.begin()->first.first <= now) {
        // Taken out of the queue before it is handled, because handling it can queue more
        // messages.
        Message msg = std::move(m_Queue.begin()->second);
        m_Queue.erase(m_Queue.begin());
        auto it = m_Links.find(msg.m_Connection);
        if (it == m_Links.end()) continue;  // the link is gone, and its messages with it
        if (msg.m_ToHub) {
            m_Hub->Receive(msg.m_Connection, msg.m_Bytes);
            continue;
        }
        if (it->second.m_Faults.m_DropIncomingCall) {
            try {
                const RoomEvent ev = DecodeRoomEvent(msg.m_Bytes);
                const auto* call = std::get_if<RoomEvCall>(&ev);
                if (call && it->second.m_Faults.m_DropIncomingCall(*call)) {
                    ++m_Dropped;
                    continue;
                }
            } catch (const RoomWireError&) {
                // The client reports malformed messages itself.
            }
        }
        // The endpoint may detach itself here, which destroys the link, so the iterator is not
        // used afterwards.
        it->second.m_Endpoint->ReceiveFromHub(std::move(msg.m_Bytes));
    }
}

}  // namespace plat
