// The logic of one player's link to the room authority, apart from the NATS connection that
// carries it (NatsRoomLink feeds it from its worker thread; tests and fuzzers feed it directly):
// the client's operations turned into lobby requests and room messages, the authority's answers,
// the room's records delivered by the server (rebuilt by a RoomReplica into the client's events),
// the numbered operations kept and sent again until they are confirmed, catching up on records
// missed after a reconnection or a backlog, the room clock, and the renewal of credentials.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/room/RoomWire.h"
#include "platform/room/nats/RoomProtocol.h"
#include "platform/room/nats/RoomReplica.h"

namespace plat {

struct NatsRoomTimings {
    int m_ConnectTimeoutMs = 5000;
    int m_RequestTimeoutMs = 5000;     // an answer of the authority, an entry seen in the records
    int m_ResendMs = 1000;             // an unconfirmed operation or request is sent again this often
    int m_ClockSampleIntervalMs = 10000;
    int m_ReconnectMinMs = 100;        // back-off of the reconnection attempts, doubling up to the most
    int m_ReconnectMaxMs = 4000;
    int m_MaxOutageMs = 60000;         // a connection lost for longer ends ("disconnected")
    std::size_t m_MaxPendingOps = 1024;          // operations sent and not yet confirmed
    std::size_t m_MaxBacklogBytes = 16u << 20;   // events waiting for the client's Pump
};

// The stream and position of a record the server delivered, read from its reply subject.
struct DeliveryInfo {
    std::string m_Stream;
    std::uint64_t m_StreamSequence = 0;
    std::int64_t m_TimestampNs = 0;
};
std::optional<DeliveryInfo> ParseDeliveryReply(std::string_view reply);

// What the core asks of the connection around it.
class RoomLinkIo {
public:
    virtual ~RoomLinkIo() = default;
    virtual void Publish(const std::string& subject, std::vector<std::uint8_t> bytes) = 0;
    virtual void Emit(std::vector<std::uint8_t> event) = 0;  // an encoded RoomEvent for the next Pump
    virtual void Write(LogLevel level, const std::string& text) = 0;
    virtual std::size_t Backlog() const = 0;  // bytes of events not yet taken by the client
    // The deliveries of one room session arrive on `subject`, tagged with `session`.
    virtual void SubscribeSession(std::uint64_t session, const std::string& subject) = 0;
    virtual void UnsubscribeSession(std::uint64_t session) = 0;
    // Credentials the authority renewed: used from the next (re)connection on.
    virtual void UseRenewedJwt(const std::string& jwt, std::int64_t expiresUnix) = 0;
    // `n` of the operations handed to the link are settled (confirmed, refused or dropped).
    virtual void Settled(std::size_t n) = 0;
    // The link cannot go on: close the connection (the core has emitted what the client needs).
    virtual void Close() = 0;
};

class RoomLinkCore {
public:
    struct Identity {
        std::string m_UserId, m_NickName, m_GameVersion;
        std::string m_LinkToken;     // [a-z0-9], 1 to 32
        std::string m_PublicKey;     // the user key of the credentials
        std::int64_t m_IssuedUnix = 0, m_ExpiresUnix = 0;  // of the credentials (0: no expiry)
    };

    RoomLinkCore(RoomLinkIo& io, Identity identity, NatsRoomTimings timings, std::uint64_t seed);
    ~RoomLinkCore();

    // The connection is open (first time): the answer subject is subscribed. `nowMs` is the
    // process's monotonic clock, `clientMs` the client's (the room clock runs on it), `unixS` the
    // wall clock for credentials.
    void Opened(const RoomConnectionRef& connection, std::int64_t nowMs, std::int64_t clientMs);
    void Reconnected(const RoomConnectionRef& connection, std::int64_t nowMs);
    void Disconnected(std::int64_t nowMs);
    // The connection ended for good without the client asking: the client hears "left room"
    // (when in one) and "disconnected".
    void Lost(RoomDisconnectCause cause);

    // One operation of the client (RoomOpConnect is the NatsRoomLink's own business).
    void Handle(const RoomOp& op, std::int64_t nowMs, std::int64_t clientMs);
    // Something on the answer subject, or a delivery of session `session`.
    void Answer(std::span<const std::uint8_t> bytes, std::int64_t nowMs, std::int64_t clientMs);
    void Delivery(std::uint64_t session, const std::string& subject, const std::string& reply,
                  std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    // Timers; `unixS` reads the wall clock for the credentials' expiry.
    void Tick(std::int64_t nowMs, std::int64_t clientMs, std::int64_t unixS);
    // New credentials from the client (a fresh login).
    void NewCredentials(const std::string& publicKey, std::int64_t issuedUnix, std::int64_t expiresUnix);

    // When the next timer is due (monotonic ms).
    std::int64_t NextDueMs() const;
    // Nothing is waiting: no request, operation or entry under way.
    bool Quiet() const;
    // The server's Unix time minus the client's clock (ms), once sampled.
    std::optional<std::int64_t> ClockOffsetMs() const { return m_ClockOffset; }
    bool Ready() const { return m_Ready; }

    class Session;

private:
    struct Request {
        enum class Kind { Clock, Create, Find, FindRandom } m_Kind = Kind::Clock;
        LobbyRequest m_Request;
        std::int64_t m_FirstSentMs = 0, m_LastSentMs = 0, m_ClientSentMs = 0;
        bool m_Abandoned = false;  // the client left the room it was for
    };
    struct Zombie;  // a left session whose leave is not yet confirmed

    void Emit(const RoomEvent& event);
    void Fail(RoomFailedOp op, std::int16_t code, const std::string& message);
    void SendLobby(Request& request, std::int64_t nowMs);
    std::uint32_t StartRequest(Request::Kind kind, LobbyBody body, std::int64_t nowMs, std::int64_t clientMs);
    void StartSession(const std::string& name, RoomFailedOp op, std::int64_t nowMs);
    void EndSession(bool emitLeft);
    void LeaveSession(std::int64_t nowMs);
    void Settle(std::size_t n) { m_Io.Settled(n); }
    void SendPending(Session& s, std::size_t index, std::int64_t nowMs);
    std::int64_t ResendMs() const;
    std::int64_t RenewFromUnix() const;

    RoomLinkIo& m_Io;
    Identity m_Id;
    NatsRoomTimings m_Timings;
    std::uint64_t m_Random;
    RoomConnectionRef m_Connection;
    bool m_Open = false;
    bool m_Ready = false;        // the authority answered
    bool m_Down = false;         // the connection is re-establishing itself
    std::int64_t m_DownSinceMs = 0;
    std::int64_t m_HelloDeadlineMs = 0;
    bool m_InLobby = false;
    std::uint32_t m_NextRequest = 1;
    std::map<std::uint32_t, Request> m_Requests;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_ClockSamples;  // (round trip, offset)
    std::optional<std::int64_t> m_ClockOffset;
    std::int64_t m_NextClockMs = 0;
    std::unique_ptr<Session> m_Session;
    std::vector<std::unique_ptr<Zombie>> m_Zombies;
    std::uint64_t m_NextSession = 1;
    std::int64_t m_NextRenewMs = 0;
    bool m_ExpiringReported = false;
    std::int64_t m_EchoMs = 0;  // a smoothed time from an operation's sending to its record's coming
};

}  // namespace plat
