// The room scenarios against the in-process hub: with instant links, and with latency on every link.
#include "platform/room/tests/HubWorld.h"
#include "platform/room/tests/RoomScenarios.h"

namespace roomtest {

namespace {
RoomLinkFaults Latency(double seconds) {
    RoomLinkFaults f;
    f.m_LatencySeconds = seconds;
    return f;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    PlatRoomHub, RoomScenario,
    testing::Values(RoomWorldFactory{"Instant", [] { return std::make_unique<HubWorld>(); }},
                    RoomWorldFactory{"Latency20ms", [] { return std::make_unique<HubWorld>(7, Latency(0.02)); }}),
    WorldName);

}  // namespace roomtest
