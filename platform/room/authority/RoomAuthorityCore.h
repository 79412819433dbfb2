// The room authority's logic, apart from the NATS connections that carry it (RoomAuthority feeds
// it from its worker thread; tests and fuzzers feed it through a backend of their own): the only
// party that creates, writes and deletes the rooms' streams and their directory entries.
//
// It answers lobby requests (create, find, random, clock), admits members to the rooms it owns
// by the rooms' rules, stamps every operation with its sender and stores it (or relays a direct
// call), confirms each member's numbered operations exactly once, opens for each member the
// consumer that delivers the room's records to that member's own subject, records members gone
// when the server reports their connections closed (and they do not come back within the grace),
// closes rooms whose time to live is over, renews the credentials of members, limits each user's
// rate, and takes over the rooms of an instance that stopped renewing its sign of life.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/authority/RoomDirectory.h"
#include "platform/room/nats/RoomProtocol.h"
#include "platform/room/nats/RoomReplica.h"

namespace plat {

struct RoomAuthorityTimings {
    int m_GraceMs = 5000;         // a member whose connection closed is recorded gone after this
    int m_LeaseMs = 1000;         // the instance renews its sign of life this often
    int m_StaleMs = 4000;         // an instance silent this long has stopped: its rooms are taken over
    int m_AuditMs = 10000;        // every member's connection checked against the servers' lists
    int m_StoreTimeoutMs = 10000; // a record not acknowledged by then: the room is read again
    std::int64_t m_RenewalSeconds = 7200;  // lifetime of renewed credentials
    // Per user: room operations and lobby requests, sustained rate and burst.
    double m_OpsPerSecond = 200, m_OpBurst = 1000;
    double m_OpBytesPerSecond = 256 << 10, m_OpByteBurst = 1 << 20;
    double m_LobbyPerSecond = 5, m_LobbyBurst = 20;
    double m_CreatesPerSecond = 0.2, m_CreateBurst = 3;  // rooms made (each holds a stream for its time to live)
};

// What the core asks of the servers. Calls other than Store are awaited.
class RoomAuthorityBackend {
public:
    virtual ~RoomAuthorityBackend() = default;
    virtual void Publish(const std::string& subject, std::vector<std::uint8_t> bytes) = 0;
    virtual void Write(LogLevel level, const std::string& text) = 0;

    // The room's stream; its first record (the creation) is stored and awaited with it.
    virtual bool CreateRoomStream(const std::string& inc, const std::string& subject, std::vector<std::uint8_t> first,
                                  std::string& error) = 0;
    virtual void DeleteRoomStream(const std::string& inc) = 0;
    // Stored unless the stream's last sequence is not `expectLast`; the outcome comes back
    // through RoomAuthorityCore::Stored, in order. False when it cannot even be sent.
    virtual bool Store(const std::string& subject, std::vector<std::uint8_t> bytes, std::uint64_t expectLast) = 0;
    struct StoredMessage {
        std::string m_Subject;
        std::vector<std::uint8_t> m_Data;
        std::uint64_t m_Sequence = 0;
    };
    // The whole stream, in order; false when it cannot be read.
    virtual bool ReadRoom(const std::string& inc, std::vector<StoredMessage>& out) = 0;
    // The consumer "m<actor>" delivering the stream from `from` onto `subject`; `replace`: an
    // earlier one of that name goes first (else one that exists is kept as it is).
    virtual bool OpenDelivery(const std::string& inc, int actor, const std::string& subject, std::uint64_t from,
                              bool replace) = 0;
    virtual void CloseDelivery(const std::string& inc, int actor) = 0;

    // The directory bucket, compare-and-set on revisions.
    enum class Put { Ok, Conflict, Failed };
    virtual Put CreateEntry(const std::string& key, const std::string& value, std::uint64_t& revision) = 0;
    virtual Put UpdateEntry(const std::string& key, const std::string& value, std::uint64_t last,
                            std::uint64_t& revision) = 0;
    virtual void DeleteEntry(const std::string& key) = 0;

    // The room's messages (qel.in.<inc>.*) come to this instance, or no longer.
    virtual void Serve(const std::string& inc) = 0;
    virtual void StopServing(const std::string& inc) = 0;

    // The user whose JWT signed the connection in, when the server knows it as live.
    virtual std::optional<std::string> UserOfConnection(const RoomConnectionRef& connection) = 0;
    // The live connections of the game account on one server (none when no such server answers:
    // it is gone, and so are they); nullopt when the server could not be asked (this instance is
    // cut off from it).
    virtual std::optional<std::set<std::uint64_t>> LiveConnections(const std::string& serverId) = 0;
};

class RoomAuthorityCore {
public:
    struct Settings {
        std::string m_Instance;             // this instance's name (IsValidInstanceName)
        std::optional<NatsUserSigner> m_Renewer;  // renews members' credentials; none: refused
        RoomAuthorityTimings m_Timings;
    };

    RoomAuthorityCore(RoomAuthorityBackend& backend, Settings settings, std::uint64_t seed);
    ~RoomAuthorityCore();

    // What arrives. `nowMs` is the room clock (Unix ms, the injected clock), `unixMs` the real
    // wall clock the clock answers give, `unixS` the wall clock for credentials.
    void Lobby(const std::string& subject, std::span<const std::uint8_t> bytes, std::int64_t nowMs, std::int64_t unixMs);
    void InRoom(const std::string& subject, std::span<const std::uint8_t> bytes, std::int64_t nowMs, std::int64_t unixS);
    void Stored(const std::string& subject, bool ok, std::uint64_t sequence, bool wrongLastSequence,
                const std::string& error, std::int64_t nowMs);
    void ConnectionClosed(const RoomConnectionRef& connection, std::int64_t nowMs);
    // The directory's and the lease bucket's changes (an empty value: deleted).
    void EntryChanged(const std::string& key, const std::string& value, std::uint64_t revision, std::int64_t nowMs);
    void InstanceSeen(const std::string& instance, bool gone, std::int64_t nowMs);
    // The own connection came back after a loss: every member's connection is checked again.
    void Reconnected(std::int64_t nowMs);
    void Tick(std::int64_t nowMs);
    // Gives up every room without a word (for an orderly stop the next instance takes them).
    void Release();

    std::size_t OwnedRooms() const { return m_Rooms.size(); }
    bool Owns(const std::string& inc) const { return m_Rooms.count(inc) != 0; }

    struct Room;

private:
    struct UserRate;
    struct Entry {
        RoomEntry m_Entry;
        std::uint64_t m_Revision = 0;
    };

    // Lobby
    void Create(const std::string& uid, const LobbyRequest& q, const LobbyCreate& c, std::int64_t nowMs);
    void Find(const std::string& uid, const LobbyRequest& q, const LobbyFind& f, std::int64_t nowMs);
    void FindRandom(const std::string& uid, const LobbyRequest& q, std::int64_t nowMs);
    void Answer(const std::string& uid, const std::string& link, const RoomAnswer& answer);
    void Fail(const std::string& uid, const std::string& link, std::uint32_t id, std::int16_t code, const std::string& why);

    // Rooms
    void Enter(Room& room, const std::string& uid, const RoomMessage& m, const RoomEnter& e, std::int64_t nowMs);
    void Resume(Room& room, const std::string& uid, const RoomMessage& m, const RoomResume& r, std::int64_t nowMs);
    void Send(Room& room, const std::string& uid, const RoomMessage& m, const RoomSend& s, std::size_t bytes,
              std::int64_t nowMs);
    void Renew(Room& room, const std::string& uid, const RoomMessage& m, const RoomRenew& r, std::int64_t unixS);
    bool StoreRecord(Room& room, const std::string& sender, std::uint32_t opSeq, const RoomRecord& record);
    void AfterMembership(Room& room, std::int64_t nowMs);
    bool WriteEntry(Room& room, std::int64_t nowMs);
    void Gone(Room& room, const std::vector<int>& actors, std::int64_t nowMs);
    void Close(const std::string& inc);
    void Drop(const std::string& inc, const std::string& why);
    bool Adopt(const std::string& key, const Entry& entry, std::int64_t nowMs);
    bool Rebuild(Room& room, std::int64_t nowMs);
    void Audit(std::int64_t nowMs);
    bool Allow(const std::string& uid, bool lobby, std::size_t bytes, std::int64_t nowMs);
    std::string NewIncarnation();

    RoomAuthorityBackend& m_Backend;
    Settings m_Settings;
    std::uint64_t m_Random;
    std::map<std::string, std::unique_ptr<Room>> m_Rooms;  // by incarnation
    std::map<std::string, Entry> m_Directory;              // the bucket as last seen, by key
    std::map<std::string, std::int64_t> m_Instances;       // instance -> when its sign of life was last seen
    std::map<std::string, UserRate> m_Rates;
    std::int64_t m_StartMs = -1;
    std::int64_t m_NextAuditMs = 0;
    std::int64_t m_NextRateSweepMs = 0;
};

}  // namespace plat
