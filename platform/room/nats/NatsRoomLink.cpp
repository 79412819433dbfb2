// The worker of the NATS room service. Every NATS call is made here, one operation at a time;
// the client's threads only queue what arrives. See docs/ARCHITECTURE.md ("Room service on
// NATS") for the layout of buckets, streams and subjects this follows.
#include "platform/room/nats/NatsRoomLink.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/room/RoomWire.h"
#include "platform/room/auth/NatsJwt.h"
#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/NatsClient.h"
#include "platform/room/nats/NatsRoomSetup.h"
#include "platform/room/nats/RoomRecords.h"
#include "platform/room/nats/RoomReplica.h"

namespace plat {

using namespace roomnats;

struct NatsRoomMailbox {
    struct Op {
        std::vector<std::uint8_t> m_Bytes;
    };
    enum class Kind { Log, Direct, PingReply };
    struct Incoming {
        std::uint64_t m_Generation = 0;
        Kind m_Kind = Kind::Log;
        natsio::Message m_Message;
    };
    struct Closed {
        std::uint64_t m_Connection = 0;
    };
    using Item = std::variant<Op, Incoming, Closed>;

    // A worker that is busy looks at the queue again before it waits: only an idle one is woken.
    void Push(Item item) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Items.push_back(std::move(item));
            wake = !m_Busy;
        }
        if (wake) m_Wake.notify_one();
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Item> m_Items;
    bool m_Stop = false;
    bool m_Busy = false;
    bool m_AwaitingEchoes = false;  // own records published that have not come back yet
    std::vector<NatsRoomLink::Output> m_Out;
    std::optional<std::int64_t> m_OffsetMs;
};

namespace {
constexpr std::int64_t kStreamMaxAgeNs = 24ll * 3600 * 1000000000;
// A room's history: at most this many records (a whole match of eight players sending every
// input it can stays far below), of at most a message each; no byte size, which the server
// would reserve for every room.
constexpr std::int64_t kStreamMaxRecords = 500000;
constexpr std::size_t kMaxRoomNameBytes = 256;
constexpr int kMaxPlayersLimit = 255;
constexpr int kCasAttempts = 10;
constexpr int kClockSamples = 8;

std::int64_t SteadyMs() { return SystemClock().MonotonicTicks() / kTicksPerMillisecond; }

std::uint64_t Random64() {
    std::uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) {
        v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    }
    return v;
}

std::string NewIncarnation() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t v = Random64();
    std::string s = "i";
    for (int i = 0; i < 16; ++i, v >>= 4) s.push_back(kHex[v & 15]);
    return s;
}

// The room name inside a directory key ("v<hex>.r<hex>"), or nullopt.
std::optional<std::string> NameOfKey(const std::string& key) {
    const std::size_t dot = key.find(".r");
    if (dot == std::string::npos) return std::nullopt;
    const std::string hex = key.substr(dot + 2);
    if (hex.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// A room's entry in the directory.
struct RoomEntry {
    std::string m_Incarnation;
    int m_MaxPlayers = 0;
    bool m_Open = true;
    bool m_Visible = true;
    int m_TtlMs = 0;
    std::vector<std::string> m_Members;  // user ids in order of admission
    std::int64_t m_EmptySinceMs = 0;     // room clock, 0 while anyone is in it
    std::int64_t m_CreatedMs = 0;
    bool m_Closed = false;

    bool Lists(const std::string& userId) const {
        return std::find(m_Members.begin(), m_Members.end(), userId) != m_Members.end();
    }
    bool Full() const { return m_MaxPlayers > 0 && static_cast<int>(m_Members.size()) >= m_MaxPlayers; }
    // Closed for good: marked so, or empty for its time to live.
    bool Over(std::int64_t roomNowMs) const {
        return m_Closed || (m_Members.empty() && (m_TtlMs <= 0 || roomNowMs - m_EmptySinceMs >= m_TtlMs));
    }
};

std::string Dump(const RoomEntry& e) {
    return nlohmann::json{{"inc", e.m_Incarnation},    {"max", e.m_MaxPlayers},         {"open", e.m_Open},
                          {"visible", e.m_Visible},    {"ttl", e.m_TtlMs},              {"members", e.m_Members},
                          {"empty_since", e.m_EmptySinceMs}, {"created", e.m_CreatedMs}, {"closed", e.m_Closed}}
        .dump();
}

std::optional<RoomEntry> ParseEntry(const std::string& text) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        RoomEntry e;
        e.m_Incarnation = j.at("inc").get<std::string>();
        e.m_MaxPlayers = j.at("max").get<int>();
        e.m_Open = j.at("open").get<bool>();
        e.m_Visible = j.at("visible").get<bool>();
        e.m_TtlMs = j.at("ttl").get<int>();
        e.m_Members = j.at("members").get<std::vector<std::string>>();
        e.m_EmptySinceMs = j.at("empty_since").get<std::int64_t>();
        e.m_CreatedMs = j.at("created").get<std::int64_t>();
        e.m_Closed = j.at("closed").get<bool>();
        if (!IsValidIncarnation(e.m_Incarnation) || e.m_MaxPlayers < 0 || e.m_MaxPlayers > kMaxPlayersLimit ||
            e.m_TtlMs < 0)
            return std::nullopt;
        for (const std::string& m : e.m_Members)
            if (!IsValidUserToken(m)) return std::nullopt;
        return e;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
}  // namespace

class NatsRoomLink::Worker {
public:
    Worker(std::shared_ptr<NatsRoomMailbox> mailbox, std::string url, NatsUserCredentials credentials,
           NatsRoomTimings timings, const std::atomic<std::int64_t>& skew)
        : m_Mailbox(std::move(mailbox)),
          m_Url(std::move(url)),
          m_Credentials(std::move(credentials)),
          m_Timings(timings),
          m_Skew(skew) {}

    void Run();

private:
    struct Session {
        std::uint64_t m_Generation = 0;
        std::string m_Name, m_Key, m_Incarnation;
        RoomFailedOp m_EnterOp = RoomFailedOp::JoinRoom;
        std::int64_t m_EnterDeadlineMs = 0;
        bool m_Joined = false;
        int m_AwaitedEchoes = 0;  // own records stored and not yet read back from the stream
        std::unique_ptr<RoomReplica> m_Replica;
        std::unique_ptr<natsio::Subscription> m_Answer, m_Direct, m_PingReplies, m_Log;
        std::string m_PingInbox;
        // Liveness of the other members, by actor.
        struct Peer {
            int m_Misses = 0;
            bool m_NoResponders = false;
        };
        std::map<int, Peer> m_Peers;
        std::map<std::uint64_t, std::pair<int, std::int64_t>> m_PendingPings;  // id -> (actor, sent)
        std::uint64_t m_LastPing = 0;
        std::set<int> m_ReportedGone;
        // The master lease.
        bool m_HoldsLease = false;
        bool m_LeaseSeen = false;
        std::uint64_t m_LeaseRevision = 0;
        std::int64_t m_LeaseChangedMs = 0;
    };

    // Output
    void Emit(const RoomEvent& event);
    void Write(LogLevel level, const std::string& text);
    void Fail(RoomFailedOp op, std::int16_t code, const std::string& message) { Emit(RoomEvOpFailed{op, code, message}); }

    // Clocks
    std::int64_t RoomNowMs() const;
    void SampleClock();

    // Operations
    void Handle(RoomOp& op);
    void Connect(const RoomOpConnect& op);
    void CloseConnection();
    void Create(const std::string& name, const RoomOptions& options);
    std::optional<std::int16_t> Join(const std::string& name, RoomFailedOp op);
    void JoinRandom();
    bool Enter(const std::string& name, const std::string& key, const std::string& incarnation, std::uint64_t token,
               RoomFailedOp op, bool publishJoin);
    void AbandonEntry(std::int16_t code, const std::string& message);
    void LeaveNow();
    bool Publish(const RoomRecord& record);
    bool SessionAlive(const std::string& incarnation, const std::string& userId);
    bool AllGone(const RoomEntry& entry);
    template <typename F>
    natsio::Bucket::Status ModifyEntry(const std::string& key, F&& change);

    // Arrivals
    void Handle(NatsRoomMailbox::Incoming& in);
    void Tick();
    void LeaseStep(std::int64_t now);
    bool Dead(int actor) const;
    bool Eligible() const;
    void ReportGone();

    std::shared_ptr<NatsRoomMailbox> m_Mailbox;
    std::string m_Url;
    NatsUserCredentials m_Credentials;
    NatsRoomTimings m_Timings;
    const std::atomic<std::int64_t>& m_Skew;

    std::unique_ptr<natsio::Connection> m_Conn;
    std::uint64_t m_ConnectionId = 0;
    std::unique_ptr<natsio::Bucket> m_Directory, m_Lease, m_ClockBucket;
    std::string m_UserId, m_NickName, m_GameVersion;
    bool m_InLobby = false;
    std::unique_ptr<Session> m_Session;
    std::uint64_t m_Generation = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_ClockSamples;  // (round trip, offset)
    std::int64_t m_NextTickMs = 0;
    std::int64_t m_NextClockMs = 0;
};

// --- Output and clocks

void NatsRoomLink::Worker::Emit(const RoomEvent& event) {
    std::vector<std::uint8_t> bytes = EncodeRoomEvent(event);
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    m_Mailbox->m_Out.emplace_back(std::move(bytes));
}

void NatsRoomLink::Worker::Write(LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    m_Mailbox->m_Out.emplace_back(LogLine{level, text});
}

std::int64_t NatsRoomLink::Worker::RoomNowMs() const {
    std::optional<std::int64_t> offset;
    {
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        offset = m_Mailbox->m_OffsetMs;
    }
    if (!offset) {
        using namespace std::chrono;
        offset = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() - SteadyMs();
    }
    return SteadyMs() + m_Skew.load() + *offset;
}

// One reading of the server's clock: the time it stored our clock key at, between our send and
// its answer. The answer with the shortest round trip of the last few is the one kept.
void NatsRoomLink::Worker::SampleClock() {
    if (!m_ClockBucket) return;
    const std::int64_t t0 = SteadyMs();
    std::uint64_t revision = 0;
    if (m_ClockBucket->Put(m_UserId, "t", &revision) != natsio::Bucket::Status::Ok) return;
    const std::int64_t t1 = SteadyMs();
    natsio::Bucket::Entry e;
    if (m_ClockBucket->Get(m_UserId, e) != natsio::Bucket::Status::Ok || e.m_Revision != revision) return;
    const std::int64_t serverMs = e.m_CreatedNs / 1000000;
    m_ClockSamples.emplace_back(t1 - t0, serverMs - (t0 + t1) / 2);
    if (m_ClockSamples.size() > kClockSamples) m_ClockSamples.erase(m_ClockSamples.begin());
    const auto best = std::min_element(m_ClockSamples.begin(), m_ClockSamples.end());
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    m_Mailbox->m_OffsetMs = best->second;
}

// --- The loop

void NatsRoomLink::Worker::Run() {
    for (;;) {
        std::optional<NatsRoomMailbox::Item> item;
        {
            std::unique_lock<std::mutex> lock(m_Mailbox->m_Mutex);
            // Until something arrives or the next timer is due.
            std::int64_t next = std::min(m_NextTickMs, m_NextClockMs);
            if (m_Session && !m_Session->m_Joined) next = std::min(next, m_Session->m_EnterDeadlineMs);
            const std::int64_t wait = m_Conn ? std::clamp<std::int64_t>(next - SteadyMs(), 0, 1000) : 1000;
            m_Mailbox->m_Busy = false;
            m_Mailbox->m_AwaitingEchoes = m_Session && m_Session->m_AwaitedEchoes > 0;
            m_Mailbox->m_Wake.wait_for(lock, std::chrono::milliseconds(wait),
                                       [&] { return m_Mailbox->m_Stop || !m_Mailbox->m_Items.empty(); });
            if (m_Mailbox->m_Stop) break;
            if (!m_Mailbox->m_Items.empty()) {
                item = std::move(m_Mailbox->m_Items.front());
                m_Mailbox->m_Items.pop_front();
            }
            m_Mailbox->m_Busy = true;
        }
        try {
            if (item) {
                if (auto* op = std::get_if<NatsRoomMailbox::Op>(&*item)) {
                    RoomOp decoded = DecodeRoomOp(op->m_Bytes);
                    Handle(decoded);
                } else if (auto* in = std::get_if<NatsRoomMailbox::Incoming>(&*item)) {
                    Handle(*in);
                } else if (auto* closed = std::get_if<NatsRoomMailbox::Closed>(&*item)) {
                    if (m_Conn && closed->m_Connection == m_ConnectionId) {
                        Write(LogLevel::Warning, "room service: the connection to the room service was lost");
                        m_Session.reset();
                        CloseConnection();
                        Emit(RoomEvDisconnected{RoomDisconnectCause::ConnectionLost});
                    }
                }
            }
            const std::int64_t now = SteadyMs();
            if (m_Conn && now >= m_NextClockMs) {
                SampleClock();
                m_NextClockMs = now + m_Timings.m_ClockSampleIntervalMs;
            }
            if (m_Conn && now >= m_NextTickMs) {
                m_NextTickMs = now + m_Timings.m_PingIntervalMs;
                Tick();
            }
            if (m_Session && !m_Session->m_Joined && now >= m_Session->m_EnterDeadlineMs)
                AbandonEntry(RoomErrorCode::RoomNotFound, "the room did not answer");
        } catch (const std::exception& e) {
            Write(LogLevel::Error, std::string("room service: ") + e.what());
        }
    }
    m_Session.reset();
    CloseConnection();
}

// --- Operations

void NatsRoomLink::Worker::Handle(RoomOp& op) {
    if (auto* o = std::get_if<RoomOpConnect>(&op)) return Connect(*o);
    if (!m_Conn) return;  // the connection is gone; its end has been reported
    if (std::holds_alternative<RoomOpDisconnect>(op)) {
        LeaveNow();
        CloseConnection();
        Emit(RoomEvDisconnected{RoomDisconnectCause::ClientLogic});
        return;
    }
    if (std::holds_alternative<RoomOpJoinLobby>(op)) {
        if (m_Session || m_InLobby) return;
        m_InLobby = true;
        Emit(RoomEvJoinedLobby{});
        return;
    }
    if (auto* o = std::get_if<RoomOpCreateRoom>(&op)) {
        if (m_Session) return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "already in a room");
        const RoomOptions& x = o->m_Options;
        if (o->m_Name.empty() || o->m_Name.size() > kMaxRoomNameBytes || x.m_MaxPlayers < 0 ||
            x.m_MaxPlayers > kMaxPlayersLimit || x.m_EmptyRoomTtlMs < 0 || x.m_PlayerTtlMs < 0)
            return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "invalid room name or options");
        return Create(o->m_Name, x);
    }
    if (auto* o = std::get_if<RoomOpJoinRoom>(&op)) {
        if (m_Session) return Fail(RoomFailedOp::JoinRoom, RoomErrorCode::InvalidRequest, "already in a room");
        if (const std::optional<std::int16_t> code = Join(o->m_Name, RoomFailedOp::JoinRoom))
            Fail(RoomFailedOp::JoinRoom, *code, *code == RoomErrorCode::RoomNotFound ? "no room of that name"
                                                : *code == RoomErrorCode::RoomFull   ? "the room is full"
                                                : *code == RoomErrorCode::RoomClosed ? "the room is closed"
                                                : *code == RoomErrorCode::UserAlreadyInRoom ? "that user is in the room"
                                                                                             : "the room service failed");
        return;
    }
    if (std::holds_alternative<RoomOpJoinRandom>(op)) {
        if (m_Session) return Fail(RoomFailedOp::JoinRandom, RoomErrorCode::InvalidRequest, "already in a room");
        return JoinRandom();
    }
    if (std::holds_alternative<RoomOpLeaveRoom>(op)) {
        if (!m_Session) return;
        LeaveNow();
        Emit(RoomEvLeftRoom{});
        return;
    }
    // The rest act inside the current room.
    if (!m_Session || !m_Session->m_Joined) {
        Write(LogLevel::Warning, "room service: a room operation outside a room was dropped");
        return;
    }
    const bool master = m_Session->m_Replica->LocalIsMaster();
    auto refused = [&](const char* what) {
        if (master) return false;
        Write(LogLevel::Warning, std::string("room service: ") + what + " from a member who is not the master was refused");
        return true;
    };
    if (auto* o = std::get_if<RoomOpSetProperty>(&op)) {
        if (!refused("a property write")) Publish(*o);
        return;
    }
    if (auto* o = std::get_if<RoomOpSetVisible>(&op)) {
        if (refused("a visibility change")) return;
        Publish(*o);
        const bool visible = o->m_Visible;
        ModifyEntry(m_Session->m_Key, [&](RoomEntry& e) {
            e.m_Visible = visible;
            return true;
        });
        return;
    }
    if (auto* o = std::get_if<RoomOpInstantiate>(&op)) {
        if (!refused("a room object asked for")) Publish(*o);
        return;
    }
    if (std::holds_alternative<RoomOpSetSeats>(op)) {
        // The directory is written by every member alike here; only a room authority can keep
        // a started room to its seats.
        Write(LogLevel::Warning, "room service: this service does not limit a started room to its seats");
        return;
    }
    if (auto* o = std::get_if<RoomOpRpc>(&op)) {
        if (o->m_Target == RoomRpcTarget::AllBufferedViaServer || o->m_Target == RoomRpcTarget::AllViaServer) {
            Publish(*o);
        } else {
            const std::vector<std::uint8_t> bytes = EncodeRoomRecord(*o);
            if (!m_Conn->Publish(DirectSubject(m_Session->m_Incarnation, m_UserId), bytes))
                Write(LogLevel::Warning, "room service: a direct call of \"" + o->m_Method + "\" was not sent");
        }
    }
}

void NatsRoomLink::Worker::Connect(const RoomOpConnect& op) {
    if (m_Conn) return;
    m_UserId = op.m_UserId;
    m_NickName = op.m_NickName;
    m_GameVersion = op.m_GameVersion;
    // The credentials must be this user's: the server binds every subject to the name inside them.
    const std::optional<nlohmann::json> claims = VerifyNatsJwt(m_Credentials.m_Jwt);
    if (!IsValidUserToken(m_UserId) || !claims || claims->value("name", "") != m_UserId) {
        Write(LogLevel::Error, "room service: the credentials are not those of user \"" + m_UserId + "\"");
        Emit(RoomEvDisconnected{RoomDisconnectCause::InvalidAuthentication});
        return;
    }
    natsio::Connection::Options options;
    options.m_Url = m_Url;
    options.m_Credentials = m_Credentials;
    options.m_TimeoutMs = m_Timings.m_ConnectTimeoutMs;
    options.m_RequestTimeoutMs = m_Timings.m_RequestTimeoutMs;
    const std::uint64_t id = ++m_ConnectionId;
    std::weak_ptr<NatsRoomMailbox> mailbox = m_Mailbox;
    options.m_OnClosed = [mailbox, id] {
        if (auto m = mailbox.lock()) m->Push(NatsRoomMailbox::Closed{id});
    };
    options.m_OnError = [mailbox](const std::string& error) {
        if (auto m = mailbox.lock()) {
            std::lock_guard<std::mutex> lock(m->m_Mutex);
            m->m_Out.emplace_back(LogLine{LogLevel::Warning, "room service: the server refused a message: " + error});
        }
    };
    natsio::ConnectOutcome outcome = natsio::ConnectOutcome::Failed;
    std::string error;
    m_Conn = natsio::Connection::Open(options, outcome, error);
    if (!m_Conn) {
        Write(LogLevel::Warning, "room service: cannot connect to " + m_Url + ": " + error);
        Emit(RoomEvDisconnected{outcome == natsio::ConnectOutcome::AuthenticationFailed
                                    ? RoomDisconnectCause::InvalidAuthentication
                                    : RoomDisconnectCause::ConnectionLost});
        return;
    }
    RoomBuckets buckets = OpenRoomBuckets(*m_Conn, error);
    m_Directory = std::move(buckets.m_Directory);
    m_Lease = std::move(buckets.m_Lease);
    m_ClockBucket = std::move(buckets.m_Clock);
    if (!m_ClockBucket) {
        Write(LogLevel::Error, "room service: the room buckets cannot be opened: " + error);
        CloseConnection();
        Emit(RoomEvDisconnected{RoomDisconnectCause::ServerLogic});
        return;
    }
    for (int i = 0; i < 3; ++i) SampleClock();
    m_NextClockMs = SteadyMs() + m_Timings.m_ClockSampleIntervalMs;
    m_NextTickMs = SteadyMs() + m_Timings.m_PingIntervalMs;
    Emit(RoomEvConnected{});
    Emit(RoomEvConnectedToMaster{});
}

void NatsRoomLink::Worker::CloseConnection() {
    m_Session.reset();
    m_Directory.reset();
    m_Lease.reset();
    m_ClockBucket.reset();
    m_InLobby = false;
    ++m_ConnectionId;  // its closing is ours, not a loss
    m_Conn.reset();
}

bool NatsRoomLink::Worker::Publish(const RoomRecord& record) {
    const std::vector<std::uint8_t> bytes = EncodeRoomRecord(record);
    const auto r = m_Conn->JsPublish(LogSubject(m_Session->m_Incarnation, m_UserId), bytes);
    if (r == natsio::Connection::PublishResult::Ok) {
        ++m_Session->m_AwaitedEchoes;
        return true;
    }
    Write(LogLevel::Warning, "room service: a record for room \"" + m_Session->m_Name + "\" was not stored: " +
                                 natsio::LastError());
    return false;
}

template <typename F>
natsio::Bucket::Status NatsRoomLink::Worker::ModifyEntry(const std::string& key, F&& change) {
    for (int attempt = 0; attempt < kCasAttempts; ++attempt) {
        natsio::Bucket::Entry raw;
        const auto got = m_Directory->Get(key, raw);
        if (got != natsio::Bucket::Status::Ok) return got;
        std::optional<RoomEntry> e = ParseEntry(raw.m_Value);
        if (!e) return natsio::Bucket::Status::NotFound;
        if (!change(*e)) return natsio::Bucket::Status::Ok;
        const auto put = m_Directory->Update(key, Dump(*e), raw.m_Revision);
        if (put != natsio::Bucket::Status::Conflict) return put;
    }
    return natsio::Bucket::Status::Conflict;
}

bool NatsRoomLink::Worker::SessionAlive(const std::string& incarnation, const std::string& userId) {
    // The answer may come on the client's thread after we stop waiting: it writes only here.
    struct Answer {
        std::mutex m_Mutex;
        std::condition_variable m_Done;
        std::optional<bool> m_Alive;
    };
    auto answer = std::make_shared<Answer>();
    const std::string inbox = m_Conn->NewInbox();
    auto sub = m_Conn->Subscribe(inbox, [answer](natsio::Message&& msg) {
        std::lock_guard<std::mutex> lock(answer->m_Mutex);
        if (!answer->m_Alive) answer->m_Alive = !msg.m_NoResponders;
        answer->m_Done.notify_one();
    });
    if (!sub) return false;
    m_Conn->Publish(PingSubject(incarnation, m_UserId, userId), {}, inbox);
    std::unique_lock<std::mutex> lock(answer->m_Mutex);
    answer->m_Done.wait_for(lock, std::chrono::milliseconds(m_Timings.m_PingIntervalMs),
                            [&] { return answer->m_Alive.has_value(); });
    return answer->m_Alive.value_or(false);
}

// Members are listed but none of them answers: every process in the room vanished.
bool NatsRoomLink::Worker::AllGone(const RoomEntry& entry) {
    if (entry.m_Members.empty()) return false;  // an empty room keeps its time to live
    for (const std::string& member : entry.m_Members)
        if (SessionAlive(entry.m_Incarnation, member)) return false;
    return true;
}

void NatsRoomLink::Worker::Create(const std::string& name, const RoomOptions& options) {
    const std::string key = DirectoryKey(m_GameVersion, name);
    const std::string inc = NewIncarnation();
    const std::uint64_t token = Random64();
    natsio::StreamSpec spec;
    spec.m_Name = StreamName(inc);
    spec.m_Subjects = {LogSubjects(inc)};
    spec.m_MaxAgeNs = kStreamMaxAgeNs;
    spec.m_MaxMessages = kStreamMaxRecords;
    spec.m_MaxMessageBytes = static_cast<std::int32_t>(kRoomMaxMessageBytes + 1024);
    std::string error;
    if (!m_Conn->AddStream(spec, error)) {
        Write(LogLevel::Error, "room service: cannot make the stream of room \"" + name + "\": " + error);
        return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "the room service cannot make the room");
    }
    // The stream's name is new and unknown to anyone, so the creation is its first record.
    if (m_Conn->JsPublish(LogSubject(inc, m_UserId), EncodeRoomRecord(RoomRecCreate{options, m_NickName, token})) !=
        natsio::Connection::PublishResult::Ok) {
        m_Conn->DeleteStream(spec.m_Name);
        return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "the room service cannot make the room");
    }
    RoomEntry entry;
    entry.m_Incarnation = inc;
    entry.m_MaxPlayers = options.m_MaxPlayers;
    entry.m_Open = options.m_IsOpen;
    entry.m_Visible = options.m_IsVisible;
    entry.m_TtlMs = options.m_EmptyRoomTtlMs;
    entry.m_Members = {m_UserId};
    entry.m_CreatedMs = RoomNowMs();
    auto status = m_Directory->Create(key, Dump(entry));
    std::string replaced;
    for (int attempt = 0; status == natsio::Bucket::Status::Exists && attempt < kCasAttempts; ++attempt) {
        // A room of that name exists: it may be taken over only when it is over, or everyone in it is gone.
        natsio::Bucket::Entry raw;
        const auto got = m_Directory->Get(key, raw);
        if (got == natsio::Bucket::Status::NotFound) {
            status = m_Directory->Create(key, Dump(entry));
            continue;
        }
        if (got != natsio::Bucket::Status::Ok) {
            status = got;
            break;
        }
        const std::optional<RoomEntry> old = ParseEntry(raw.m_Value);
        if (old && !old->Over(RoomNowMs()) && !AllGone(*old)) break;
        status = m_Directory->Update(key, Dump(entry), raw.m_Revision);
        if (status == natsio::Bucket::Status::Ok && old) replaced = old->m_Incarnation;
        if (status == natsio::Bucket::Status::Conflict) status = natsio::Bucket::Status::Exists;
    }
    if (status != natsio::Bucket::Status::Ok) {
        m_Conn->DeleteStream(spec.m_Name);
        if (status == natsio::Bucket::Status::Exists)
            return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::RoomNameTaken, "a room of that name exists");
        return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "the room service cannot make the room");
    }
    if (!replaced.empty()) m_Conn->DeleteStream(StreamName(replaced));
    if (m_InLobby) {
        m_InLobby = false;
        Emit(RoomEvLeftLobby{});
    }
    Emit(RoomEvCreatedRoom{});
    Enter(name, key, inc, token, RoomFailedOp::CreateRoom, false);
    if (m_Session) ++m_Session->m_AwaitedEchoes;  // the creation record
}

std::optional<std::int16_t> NatsRoomLink::Worker::Join(const std::string& name, RoomFailedOp op) {
    const std::string key = DirectoryKey(m_GameVersion, name);
    std::string inc;
    bool admitted = false;
    for (int attempt = 0; attempt < kCasAttempts && !admitted; ++attempt) {
        natsio::Bucket::Entry raw;
        const auto got = m_Directory->Get(key, raw);
        if (got == natsio::Bucket::Status::NotFound) return RoomErrorCode::RoomNotFound;
        if (got != natsio::Bucket::Status::Ok) return RoomErrorCode::InvalidRequest;
        std::optional<RoomEntry> e = ParseEntry(raw.m_Value);
        if (!e || e->Over(RoomNowMs())) return RoomErrorCode::RoomNotFound;
        if (!e->m_Open) return RoomErrorCode::RoomClosed;
        if (e->Lists(m_UserId)) {
            // The same user again: refused while its earlier session lives, else this one replaces it.
            if (SessionAlive(e->m_Incarnation, m_UserId)) return RoomErrorCode::UserAlreadyInRoom;
        } else if (e->Full()) {
            return RoomErrorCode::RoomFull;
        } else {
            e->m_Members.push_back(m_UserId);
        }
        e->m_EmptySinceMs = 0;
        const auto put = m_Directory->Update(key, Dump(*e), raw.m_Revision);
        if (put == natsio::Bucket::Status::Ok) {
            admitted = true;
            inc = e->m_Incarnation;
        } else if (put != natsio::Bucket::Status::Conflict) {
            return RoomErrorCode::InvalidRequest;
        }
    }
    if (!admitted) return RoomErrorCode::InvalidRequest;
    if (m_InLobby) {
        m_InLobby = false;
        Emit(RoomEvLeftLobby{});
    }
    if (!Enter(name, key, inc, Random64(), op, true)) return RoomErrorCode::RoomNotFound;
    return std::nullopt;
}

void NatsRoomLink::Worker::JoinRandom() {
    std::vector<natsio::Bucket::Entry> listed;
    if (m_Directory->List(DirectoryPrefix(m_GameVersion), listed) != natsio::Bucket::Status::Ok)
        return Fail(RoomFailedOp::JoinRandom, RoomErrorCode::InvalidRequest, "the room directory cannot be read");
    struct Candidate {
        std::int64_t m_Created;
        std::string m_Key;
        std::string m_Name;
    };
    std::vector<Candidate> candidates;
    const std::int64_t now = RoomNowMs();
    for (const natsio::Bucket::Entry& raw : listed) {
        const std::optional<RoomEntry> e = ParseEntry(raw.m_Value);
        const std::optional<std::string> name = NameOfKey(raw.m_Key);
        if (!e || !name || e->Over(now) || !e->m_Open || !e->m_Visible || e->Full() || e->Lists(m_UserId)) continue;
        candidates.push_back({e->m_CreatedMs, raw.m_Key, *name});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return std::tie(a.m_Created, a.m_Key) < std::tie(b.m_Created, b.m_Key); });
    for (const Candidate& c : candidates) {
        const std::optional<std::int16_t> code = Join(c.m_Name, RoomFailedOp::JoinRandom);
        if (!code) return;
        if (*code == RoomErrorCode::InvalidRequest) break;
    }
    Fail(RoomFailedOp::JoinRandom, RoomErrorCode::NoRandomMatchFound, "No match found");
}

bool NatsRoomLink::Worker::Enter(const std::string& name, const std::string& key, const std::string& inc,
                                 std::uint64_t token, RoomFailedOp op, bool publishJoin) {
    auto s = std::make_unique<Session>();
    s->m_Generation = ++m_Generation;
    s->m_Name = name;
    s->m_Key = key;
    s->m_Incarnation = inc;
    s->m_EnterOp = op;
    s->m_EnterDeadlineMs = SteadyMs() + m_Timings.m_RequestTimeoutMs;
    std::weak_ptr<NatsRoomMailbox> weak = m_Mailbox;
    s->m_Replica = std::make_unique<RoomReplica>(name, m_UserId, token, [weak](const std::string& line) {
        if (auto m = weak.lock()) {
            std::lock_guard<std::mutex> lock(m->m_Mutex);
            m->m_Out.emplace_back(LogLine{LogLevel::Warning, line});
        }
    });
    auto forward = [weak, gen = s->m_Generation](NatsRoomMailbox::Kind kind) {
        return [weak, gen, kind](natsio::Message&& msg) {
            if (auto m = weak.lock()) m->Push(NatsRoomMailbox::Incoming{gen, kind, std::move(msg)});
        };
    };
    s->m_PingInbox = m_Conn->NewInbox();
    s->m_Answer = m_Conn->Answer(PingsTo(inc, m_UserId));
    s->m_Direct = m_Conn->Subscribe(DirectSubjects(inc), forward(NatsRoomMailbox::Kind::Direct));
    s->m_PingReplies = m_Conn->Subscribe(s->m_PingInbox + ".*", forward(NatsRoomMailbox::Kind::PingReply));
    m_Session = std::move(s);
    if (!m_Session->m_Answer || !m_Session->m_Direct || !m_Session->m_PingReplies ||
        !m_Conn->Flush(m_Timings.m_RequestTimeoutMs)) {
        AbandonEntry(RoomErrorCode::InvalidRequest, "the room service cannot be subscribed to");
        return true;  // reported already
    }
    if (publishJoin && !Publish(RoomRecJoin{m_NickName, token})) {
        m_Session->m_Joined = false;
        ModifyEntry(key, [&](RoomEntry& e) {
            std::erase(e.m_Members, m_UserId);
            return true;
        });
        m_Session.reset();
        return false;
    }
    m_Session->m_Log = m_Conn->SubscribeOrdered(StreamName(inc), LogSubjects(inc), forward(NatsRoomMailbox::Kind::Log));
    if (!m_Session->m_Log) AbandonEntry(RoomErrorCode::RoomNotFound, "the room's history cannot be read");
    return true;
}

// The room never took us in (or cannot be read): undo the admission and report the failure.
void NatsRoomLink::Worker::AbandonEntry(std::int16_t code, const std::string& message) {
    if (!m_Session) return;
    const RoomFailedOp op = m_Session->m_EnterOp;
    const std::string key = m_Session->m_Key;
    m_Session.reset();
    ModifyEntry(key, [&](RoomEntry& e) {
        if (!e.Lists(m_UserId)) return false;
        std::erase(e.m_Members, m_UserId);
        if (e.m_Members.empty()) e.m_EmptySinceMs = RoomNowMs();
        return true;
    });
    Fail(op, code, message);
}

void NatsRoomLink::Worker::LeaveNow() {
    if (!m_Session) return;
    Session& s = *m_Session;
    const bool member = s.m_Joined && s.m_Replica->GetStage() == RoomReplica::Stage::Joined;
    if (member) {
        Publish(RoomRecLeave{});
        if (s.m_HoldsLease) m_Lease->Update(s.m_Incarnation, "free", s.m_LeaseRevision);
        bool closed = false;
        ModifyEntry(s.m_Key, [&](RoomEntry& e) {
            if (!e.Lists(m_UserId)) return false;
            std::erase(e.m_Members, m_UserId);
            if (e.m_Members.empty()) {
                e.m_EmptySinceMs = RoomNowMs();
                e.m_Closed = e.m_TtlMs <= 0;
            }
            closed = e.m_Closed;
            return true;
        });
        if (closed) m_Conn->DeleteStream(StreamName(s.m_Incarnation));
    }
    m_Session.reset();
}

// --- Arrivals

void NatsRoomLink::Worker::Handle(NatsRoomMailbox::Incoming& in) {
    if (!m_Session || in.m_Generation != m_Session->m_Generation) return;  // an earlier room's
    Session& s = *m_Session;
    const natsio::Message& msg = in.m_Message;
    if (in.m_Kind == NatsRoomMailbox::Kind::PingReply) {
        const std::size_t dot = msg.m_Subject.rfind('.');
        const std::uint64_t id = dot == std::string::npos ? 0 : std::strtoull(msg.m_Subject.c_str() + dot + 1, nullptr, 10);
        auto it = s.m_PendingPings.find(id);
        if (it == s.m_PendingPings.end()) return;
        Session::Peer& peer = s.m_Peers[it->second.first];
        if (msg.m_NoResponders) peer.m_NoResponders = true;
        else peer = Session::Peer{};
        s.m_PendingPings.erase(it);
        return;
    }
    // What members publish themselves carries no headers; a copy the server made from another
    // stream (a republish or a source) does, and could bear any member's subject.
    if (msg.m_HasHeaders) {
        Write(LogLevel::Warning, "room service: dropped a message of room \"" + s.m_Name +
                                     "\" that its sender did not publish itself");
        return;
    }
    const std::string sender =
        SenderOfSubject(msg.m_Subject, s.m_Incarnation, in.m_Kind == NatsRoomMailbox::Kind::Log ? "log" : "direct");
    if (sender.empty()) return;
    if (in.m_Kind == NatsRoomMailbox::Kind::Direct) {
        if (std::optional<RoomEvCall> call = s.m_Replica->Direct(sender, msg.m_Data)) Emit(*call);
        return;
    }
    if (sender == m_UserId && s.m_AwaitedEchoes > 0) --s.m_AwaitedEchoes;
    std::vector<RoomEvent> events;
    s.m_Replica->Apply(sender, msg.m_Data, events);
    for (const RoomEvent& e : events) Emit(e);
    const RoomReplica::Stage stage = s.m_Replica->GetStage();
    if (!s.m_Joined && stage == RoomReplica::Stage::Joined) s.m_Joined = true;
    if (s.m_Joined && stage == RoomReplica::Stage::Left) m_Session.reset();  // the room let us go
}

bool NatsRoomLink::Worker::Dead(int actor) const {
    auto it = m_Session->m_Peers.find(actor);
    return it != m_Session->m_Peers.end() &&
           (it->second.m_NoResponders || it->second.m_Misses >= m_Timings.m_MissedPingsForGone);
}

// May take the lease: the master, or a member below whom every member is gone.
bool NatsRoomLink::Worker::Eligible() const {
    const RoomReplica& r = *m_Session->m_Replica;
    if (r.LocalIsMaster()) return true;
    for (const RoomReplica::Member& m : r.Members())
        if (m.m_Actor < r.LocalActor() && !Dead(m.m_Actor)) return false;
    return true;
}

void NatsRoomLink::Worker::Tick() {
    if (!m_Session || !m_Session->m_Joined) return;
    Session& s = *m_Session;
    const std::int64_t now = SteadyMs();
    for (auto it = s.m_PendingPings.begin(); it != s.m_PendingPings.end();) {
        if (now - it->second.second >= m_Timings.m_PingIntervalMs) {
            ++s.m_Peers[it->second.first].m_Misses;
            it = s.m_PendingPings.erase(it);
        } else {
            ++it;
        }
    }
    LeaseStep(now);
    if (!m_Session) return;
    // Questions go to whoever could matter: every member from the lease holder, else the
    // members below us and the holder.
    const RoomReplica& r = *s.m_Replica;
    for (const RoomReplica::Member& m : r.Members()) {
        if (m.m_Actor == r.LocalActor()) continue;
        if (!s.m_HoldsLease && m.m_Actor > r.LocalActor()) continue;
        const std::uint64_t id = ++s.m_LastPing;
        s.m_PendingPings[id] = {m.m_Actor, now};
        m_Conn->Publish(PingSubject(s.m_Incarnation, m_UserId, m.m_UserId), {}, s.m_PingInbox + "." + std::to_string(id));
    }
    if (s.m_HoldsLease) ReportGone();
}

void NatsRoomLink::Worker::LeaseStep(std::int64_t now) {
    Session& s = *m_Session;
    const RoomReplica& r = *s.m_Replica;
    const std::string mine = std::to_string(r.LocalActor()) + " " + m_UserId;
    if (s.m_HoldsLease) {
        std::uint64_t revision = 0;
        if (m_Lease->Update(s.m_Incarnation, mine, s.m_LeaseRevision, &revision) == natsio::Bucket::Status::Ok) {
            s.m_LeaseRevision = revision;
        } else {
            s.m_HoldsLease = false;
            s.m_LeaseSeen = false;
        }
        return;
    }
    natsio::Bucket::Entry e;
    const auto got = m_Lease->Get(s.m_Incarnation, e);
    if (got == natsio::Bucket::Status::Failed) return;
    const std::uint64_t revision = got == natsio::Bucket::Status::Ok ? e.m_Revision : 0;
    if (!s.m_LeaseSeen || revision != s.m_LeaseRevision) {
        s.m_LeaseSeen = true;
        s.m_LeaseRevision = revision;
        s.m_LeaseChangedMs = now;
    }
    // The holder named in the lease, if it is a member still.
    const RoomReplica::Member* holder = nullptr;
    if (got == natsio::Bucket::Status::Ok) {
        const std::size_t space = e.m_Value.find(' ');
        if (space != std::string::npos) {
            const int actor = std::atoi(e.m_Value.substr(0, space).c_str());
            holder = r.MemberOfActor(actor);
            if (holder && holder->m_UserId != e.m_Value.substr(space + 1)) holder = nullptr;
        }
    }
    const bool stale = !holder || holder->m_Actor == r.LocalActor() || Dead(holder->m_Actor) ||
                       now - s.m_LeaseChangedMs >= static_cast<std::int64_t>(m_Timings.m_PingIntervalMs) *
                                                       m_Timings.m_MissedPingsForGone;
    if (!stale || !Eligible()) return;
    std::uint64_t taken = 0;
    const auto put = got == natsio::Bucket::Status::NotFound ? m_Lease->Create(s.m_Incarnation, mine, &taken)
                                                              : m_Lease->Update(s.m_Incarnation, mine, revision, &taken);
    if (put == natsio::Bucket::Status::Ok) {
        s.m_HoldsLease = true;
        s.m_LeaseRevision = taken;
    }
}

// The lease holder records the members whose connections are gone, and drops them from the directory.
void NatsRoomLink::Worker::ReportGone() {
    Session& s = *m_Session;
    RoomRecGone gone;
    std::vector<std::string> users;
    for (const RoomReplica::Member& m : s.m_Replica->Members()) {
        if (m.m_Actor == s.m_Replica->LocalActor() || s.m_ReportedGone.count(m.m_Actor) || !Dead(m.m_Actor)) continue;
        gone.m_Actors.push_back(m.m_Actor);
        users.push_back(m.m_UserId);
    }
    if (gone.m_Actors.empty()) return;
    if (!Publish(gone)) return;
    s.m_ReportedGone.insert(gone.m_Actors.begin(), gone.m_Actors.end());
    ModifyEntry(s.m_Key, [&](RoomEntry& e) {
        for (const std::string& u : users) std::erase(e.m_Members, u);
        return true;
    });
}

// --- The link

NatsRoomLink::NatsRoomLink(std::string url, NatsUserCredentials credentials, NatsRoomTimings timings)
    : m_Mailbox(std::make_shared<NatsRoomMailbox>()),
      m_Worker(std::make_unique<Worker>(m_Mailbox, std::move(url), std::move(credentials), timings, m_SkewMs)) {
    m_Thread = std::thread([w = m_Worker.get()] { w->Run(); });
}

NatsRoomLink::~NatsRoomLink() {
    {
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        m_Mailbox->m_Stop = true;
    }
    m_Mailbox->m_Wake.notify_one();
    if (m_Thread.joinable()) m_Thread.join();
}

void NatsRoomLink::Send(std::vector<std::uint8_t> op) { m_Mailbox->Push(NatsRoomMailbox::Op{std::move(op)}); }

std::vector<NatsRoomLink::Output> NatsRoomLink::Take() {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    return std::exchange(m_Mailbox->m_Out, {});
}

std::optional<std::int64_t> NatsRoomLink::ServerOffsetMs() const {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    return m_Mailbox->m_OffsetMs;
}

bool NatsRoomLink::Idle() const {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    return m_Mailbox->m_Items.empty() && !m_Mailbox->m_Busy && !m_Mailbox->m_AwaitingEchoes &&
           m_Mailbox->m_Out.empty();
}

}  // namespace plat
