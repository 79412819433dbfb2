// The first steps of a fresh deployment: connect once (so that the server sets the game account
// up before players arrive all at once) and make the room service's buckets.
#pragma once

#include <string>

#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/nats/NatsClient.h"

namespace plat {

struct RoomBuckets {
    std::unique_ptr<natsio::Bucket> m_Directory, m_Lease, m_Clock;
};
// Opens the three buckets of the room service on `connection`, making the missing ones; all
// three are null when one of them fails (`error` says why).
RoomBuckets OpenRoomBuckets(natsio::Connection& connection, std::string& error);

// Connects with `credentials` and opens (making them when missing) the directory, lease and
// clock buckets; false with `error` set on failure.
bool SetUpNatsRoomService(const std::string& url, const NatsUserCredentials& credentials, std::string& error);

}  // namespace plat
