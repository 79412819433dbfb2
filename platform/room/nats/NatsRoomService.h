// The room service on NATS: players on different machines meet in rooms kept by the room
// authority (docs/ARCHITECTURE.md, "Room service on NATS"), each connection signed in with the
// user's own credentials, so every delivery's sender is the server's and the authority's word.
// Offline mode works as in every room service.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/room/RoomClient.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/nats/NatsRoomLink.h"

namespace plat {

struct NatsRoomSettings {
    std::string m_Url;  // "nats://host:port", or several separated by commas; empty: no online side
    // The offline room's clock, and the local clock the room clock runs on (the process clock
    // when null).
    RoomClientSettings m_Client;
    NatsRoomTimings m_Timings;
};

class NatsRoomService final : public RoomClient {
public:
    explicit NatsRoomService(NatsRoomSettings settings);
    // Ends like a process that vanishes: the connection closes without leaving the room.
    ~NatsRoomService() override;

    // The user's credentials as the game server's login answer gives them ("roomJwt",
    // "roomSeed", "roomExpires"): needed before Connect, and handed over again after any later
    // login. While connected the service renews them itself a while before they expire (with the
    // owner of its room) and says so with OnServiceFault when it cannot.
    void SetCredentials(NatsUserCredentials credentials);
    // Nothing is queued or under way on the link and nothing waits for the next Pump (for tests).
    bool LinkIdle() const { return !m_Link || m_Link->Idle(); }

private:
    bool OnlineOpen() override;
    void OnlineSend(std::vector<std::uint8_t> op) override;
    void OnlineClose() override;
    void OnlinePoll() override;
    std::optional<std::uint32_t> OnlineServerTimeMs() const override;
    bool OnlineMaySend(std::string& why) const override;
    std::size_t OnlineMaxOpBytes() const override;
    std::int64_t LocalMs() const;

    NatsRoomSettings m_Settings;
    std::optional<NatsUserCredentials> m_Credentials;
    std::unique_ptr<NatsRoomLink> m_Link;
};

}  // namespace plat
