// The room scenarios against the NATS room service on a private nats-server.
#include "platform/room/nats/tests/NatsWorld.h"
#include "platform/room/tests/RoomScenarios.h"

namespace roomtest {

INSTANTIATE_TEST_SUITE_P(PlatRoomNats, RoomScenario,
                         testing::Values(RoomWorldFactory{"Server", [] { return std::make_unique<NatsWorld>(); }}),
                         WorldName);

}  // namespace roomtest
