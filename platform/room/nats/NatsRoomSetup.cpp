// The room service's buckets, and the set-up of a fresh deployment.
#include "platform/room/nats/NatsRoomSetup.h"

#include "platform/room/auth/RoomSubjects.h"

namespace plat {

namespace {
// Opens the room service's three buckets over one connection, each with its own maximum age in
// nanoseconds, and offers a one-time set-up that connects, opens them and lets go of everything
// again.
constexpr std::int64_t kDirectoryMaxAgeNs = 24ll * 3600 * 1000000000;  // a room entry unused for a day goes
constexpr std::int64_t kLeaseMaxAgeNs = 3600ll * 1000000000;
constexpr std::int64_t kClockMaxAgeNs = 3600ll * 1000000000;
}  // namespace

RoomBuckets OpenRoomBuckets(natsio::Connection& connection, std::string& error) {
    RoomBuckets b;
    b.m_Directory = connection.OpenBucket(roomnats::kDirectoryBucket, kDirectoryMaxAgeNs, error);
    // Each bucket is tried only if the one before it opened, so a clock bucket proves all three,
    // and the first failure's error text survives.
    if (b.m_Directory) b.m_Lease = connection.OpenBucket(roomnats::kLeaseBucket, kLeaseMaxAgeNs, error);
    if (b.m_Lease) b.m_Clock = connection.OpenBucket(roomnats::kClockBucket, kClockMaxAgeNs, error);
    if (!b.m_Clock) return {};
    return b;
}

bool SetUpNatsRoomService(const std::string& url, const NatsUserCredentials& credentials, std::string& error) {
    natsio::Connection::Options options;
    options.m_Url = url;
    options.m_Credentials = credentials;
    natsio::ConnectOutcome outcome = natsio::ConnectOutcome::Failed;
    std::unique_ptr<natsio::Connection> c = natsio::Connection::Open(options, outcome, error);
    if (!c) {
        error = "cannot connect to " + url + ": " + error;
        return false;
    }
    // The handles are dropped at once; set-up needs only the buckets to exist.
    if (!OpenRoomBuckets(*c, error).m_Clock) {
        error = "cannot make the room buckets: " + error;
        return false;
    }
    return true;
}

}  // namespace plat
