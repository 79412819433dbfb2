// The worker of the NATS room service: every NATS call is made here; the client's library
// threads only queue what arrives. See docs/ARCHITECTURE.md ("Room service on NATS").
#include "platform/room/nats/NatsRoomLink.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/room/RoomWire.h"
#include "platform/room/auth/NatsJwt.h"
#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/NatsClient.h"

namespace plat {

using namespace roomnats;

namespace {
// What the worker keeps of arrivals it has not handled yet; beyond it they are dropped (the
// records come again on asking, answers are asked for again).
constexpr std::size_t kMaxIncomingItems = 200000;
// 64 MiB, or 67,108,864 bytes. Push compares the total before adding a message, so the last one
// accepted may carry the total past this limit by its own size.
constexpr std::size_t kMaxIncomingBytes = 64u << 20;

std::int64_t SteadyMs() { return SystemClock().MonotonicTicks() / kTicksPerMillisecond; }
std::int64_t UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Returns a value even when RAND_bytes fails: the steady clock's count is then multiplied by an
// odd constant, wrapping modulo 2^64.
std::uint64_t Random64() {
    std::uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
        v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    return v;
}

// Twenty base-36 digits, the least significant first, from two separate draws. Twelve is the most
// that one 64-bit draw can fill evenly enough (36^12 is about 4.7e18, 2^64 about 1.8e19). The
// digit counts are fixed, so small values are padded: a = 37 gives "11" and then ten zeros.
std::string NewLinkToken() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t a = Random64(), b = Random64();
    std::string s;
    for (int i = 0; i < 12; ++i, a /= 36) s.push_back(kDigits[a % 36]);
    for (int i = 0; i < 8; ++i, b /= 36) s.push_back(kDigits[b % 36]);
    return s;
}
}  // namespace

// What the link's callers, the worker and the NATS client's threads share, all of it guarded by
// m_Mutex. The client's callbacks hold it by weak_ptr, so one that runs after the link is gone
// finds nothing to push to and does nothing.
struct NatsRoomMailbox {
    struct Op {
        std::vector<std::uint8_t> m_Bytes;
    };
    struct Incoming {
        std::uint64_t m_Connection = 0;
        std::uint64_t m_Session = 0;  // 0: the answer subject
        natsio::Message m_Message;
    };
    struct Link {
        enum class What { Disconnected, Reconnected, Closed } m_What = What::Closed;
        std::uint64_t m_Connection = 0;
    };
    struct Credentials {
        NatsUserCredentials m_Credentials;
    };
    using Item = std::variant<Op, Incoming, Link, Credentials>;

    // A worker that is busy looks at the queue again before it waits: only an idle one is woken.
    void Push(Item item) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Only arrivals count against the limits. Operations, link changes and credentials are
            // queued however long the queue is, since nothing here would bring them back.
            if (auto* in = std::get_if<Incoming>(&item)) {
                if (m_IncomingItems >= kMaxIncomingItems || m_IncomingBytes >= kMaxIncomingBytes) {
                    // One warning for each batch: the flag is cleared when the worker next takes
                    // the queue.
                    if (!m_DroppedIncoming)
                        m_Out.emplace_back(NatsRoomLink::LogLine{
                            LogLevel::Warning, "room service: arrivals were dropped: the link is behind (they come again)"});
                    m_DroppedIncoming = true;
                    return;
                }
                ++m_IncomingItems;
                m_IncomingBytes += in->m_Message.m_Data.size();
            }
            m_Items.push_back(std::move(item));
            // Read under the lock that the worker holds when it clears m_Busy and tests the queue.
            // An item pushed during a batch is therefore found by that test before the worker
            // sleeps, and needs no notification.
            wake = !m_Busy;
        }
        if (wake) m_Wake.notify_one();
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Item> m_Items;
    std::size_t m_IncomingItems = 0, m_IncomingBytes = 0;
    bool m_DroppedIncoming = false;
    bool m_Stop = false;
    // True from the moment a batch is taken until the worker comes back for the next one.
    bool m_Busy = false;
    bool m_Quiet = true;  // the link's logic has nothing under way
    std::vector<NatsRoomLink::Output> m_Out;
    // Bytes of the events in m_Out; log lines are not counted.
    std::size_t m_OutBytes = 0;
    std::optional<std::int64_t> m_OffsetMs;
};

// Owns the connection and the room logic, and serves as that logic's way out to NATS and the
// mailbox. After construction its own members are used on the worker thread alone, so they have no
// lock; what other threads touch is the mailbox, the atomic counter and the credential source,
// which locks itself.
class NatsRoomLink::Worker final : public RoomLinkIo {
public:
    Worker(std::shared_ptr<NatsRoomMailbox> mailbox, std::shared_ptr<std::atomic<std::size_t>> unsettled, std::string url,
           NatsUserCredentials credentials, NatsRoomTimings timings)
        : m_Mailbox(std::move(mailbox)),
          m_Unsettled(std::move(unsettled)),
          m_Url(std::move(url)),
          m_Source(std::make_shared<natsio::CredentialSource>(std::move(credentials))),
          m_Timings(timings) {}

    void Run();

    // --- RoomLinkIo
    void Publish(const std::string& subject, std::vector<std::uint8_t> bytes) override {
        if (m_Conn && !subject.empty()) m_Conn->Publish(subject, bytes);
    }
    void Emit(std::vector<std::uint8_t> event) override {
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        m_Mailbox->m_OutBytes += event.size();
        m_Mailbox->m_Out.emplace_back(std::move(event));
    }
    void Write(LogLevel level, const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        m_Mailbox->m_Out.emplace_back(LogLine{level, text});
    }
    std::size_t Backlog() const override {
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        return m_Mailbox->m_OutBytes;
    }
    void SubscribeSession(std::uint64_t session, const std::string& subject) override {
        if (!m_Conn) return;
        std::weak_ptr<NatsRoomMailbox> weak = m_Mailbox;
        const std::uint64_t connection = m_ConnectionId;
        // The handler carries the connection's number so that Handle can tell a message of an
        // earlier connection from a current one.
        auto sub = m_Conn->Subscribe(subject, [weak, connection, session](natsio::Message&& msg) {
            if (auto m = weak.lock()) m->Push(NatsRoomMailbox::Incoming{connection, session, std::move(msg)});
        });
        if (!sub) Write(LogLevel::Error, "room service: the room's records cannot be subscribed to");
        else m_Sessions[session] = std::move(sub);
        // Waits for the server's answer, by which time it has processed the subscription; records
        // published after that reach it.
        m_Conn->Flush(m_Timings.m_RequestTimeoutMs);
    }
    // Destroying the subscription unsubscribes. Messages already in the mailbox are still passed
    // to the core under this session number.
    void UnsubscribeSession(std::uint64_t session) override { m_Sessions.erase(session); }
    // The open connection is left as it is; the new token is read at the next sign-in.
    void UseRenewedJwt(const std::string& jwt, std::int64_t expiresUnix) override { m_Source->SetJwt(jwt, expiresUnix); }
    void Settled(std::size_t n) override {
        std::size_t now = m_Unsettled->load();
        // Subtracts but stops at zero, as the unsigned count would otherwise wrap: 3 unsettled and
        // Settled(5) leave 0. A failed exchange reloads `now`, so the difference is worked out
        // again.
        while (!m_Unsettled->compare_exchange_weak(now, now >= n ? now - n : 0)) {
        }
    }
    // Only notes the wish. The core can call this from inside one of its own methods, and
    // CloseConnection destroys the core; Run does the closing once the core has returned.
    void Close() override { m_CloseWanted = true; }

private:
    void Handle(NatsRoomMailbox::Item& item);
    void Connect(const RoomOpConnect& op);
    void CloseConnection();
    // Needs an open connection. Asked afresh each time, because a reconnection can lead to another
    // server and another client id.
    RoomConnectionRef ConnectionRef() const { return RoomConnectionRef{m_Conn->ServerId(), m_Conn->ClientId()}; }

    std::shared_ptr<NatsRoomMailbox> m_Mailbox;
    std::shared_ptr<std::atomic<std::size_t>> m_Unsettled;
    std::string m_Url;
    std::shared_ptr<natsio::CredentialSource> m_Source;
    NatsRoomTimings m_Timings;

    std::unique_ptr<natsio::Connection> m_Conn;
    // Raised at each attempt to connect and at each close, so a callback's number matches only
    // while its connection is the current one. A first connection is 1, its close makes this 2,
    // and the next connection is 3.
    std::uint64_t m_ConnectionId = 0;
    std::unique_ptr<natsio::Subscription> m_Answers;
    std::map<std::uint64_t, std::unique_ptr<natsio::Subscription>> m_Sessions;
    std::unique_ptr<RoomLinkCore> m_Core;
    bool m_CloseWanted = false;
};

// --- The loop

void NatsRoomLink::Worker::Run() {
    for (;;) {
        std::deque<NatsRoomMailbox::Item> items;
        {
            std::unique_lock<std::mutex> lock(m_Mailbox->m_Mutex);
            m_Mailbox->m_Busy = false;
            // Quiet and NextDueMs run with the mailbox locked, so neither may call Emit, Write or
            // Backlog: the mutex is not recursive and the worker would block on itself.
            m_Mailbox->m_Quiet = !m_Core || m_Core->Quiet();
            const std::int64_t due = m_Core ? m_Core->NextDueMs() : INT64_MAX;
            // Sleeps until the core's next deadline, within 5 to 1000 ms: 40 ms ahead waits 40, an
            // overdue one waits 5, and no core at all waits 1000. A deadline of 0 is a case of its
            // own and waits 10.
            const std::int64_t wait = std::clamp<std::int64_t>(due - SteadyMs(), 5, 1000);
            m_Mailbox->m_Wake.wait_for(lock, std::chrono::milliseconds(due == 0 ? 10 : wait),
                                       [&] { return m_Mailbox->m_Stop || !m_Mailbox->m_Items.empty(); });
            // Stopping wins over queued items, which are left unhandled.
            if (m_Mailbox->m_Stop) break;
            // The batch is taken whole and handled without the lock, which the handlers need
            // themselves for Emit and Write and which Push needs on the client's threads.
            items.swap(m_Mailbox->m_Items);
            m_Mailbox->m_IncomingItems = 0;
            m_Mailbox->m_IncomingBytes = 0;
            m_Mailbox->m_DroppedIncoming = false;
            m_Mailbox->m_Busy = true;
        }
        for (NatsRoomMailbox::Item& item : items) Handle(item);
        if (m_Core) m_Core->Tick(SteadyMs(), SteadyMs(), UnixSeconds());
        if (m_CloseWanted) CloseConnection();
        // Asked again because the close above may have destroyed the core; the offset that
        // CloseConnection cleared then stays cleared.
        if (m_Core) {
            std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
            m_Mailbox->m_OffsetMs = m_Core->ClockOffsetMs();
        }
    }
    m_Sessions.clear();
    m_Answers.reset();
    m_Core.reset();
    ++m_ConnectionId;
    m_Conn.reset();
}

void NatsRoomLink::Worker::Handle(NatsRoomMailbox::Item& item) {
    if (auto* op = std::get_if<NatsRoomMailbox::Op>(&item)) {
        RoomOp decoded;
        try {
            decoded = DecodeRoomOp(op->m_Bytes);
        } catch (const RoomWireError& e) {
            // Send counted this operation. One that never reaches the core has to be settled here,
            // or Idle would stay false.
            Settled(1);
            return Write(LogLevel::Error, std::string("room service: a malformed operation was dropped: ") + e.what());
        }
        if (auto* c = std::get_if<RoomOpConnect>(&decoded)) {
            // Settled before the attempt, yet Idle does not turn true while Connect blocks, since
            // m_Busy is set for the whole batch.
            Settled(1);
            return Connect(*c);
        }
        if (!m_Core) {
            Settled(1);
            return;
        }
        m_Core->Handle(decoded, SteadyMs(), SteadyMs());
        if (std::holds_alternative<RoomOpDisconnect>(decoded)) {
            // Sends out what the core has just published on leaving, before the connection is
            // dropped.
            if (m_Conn) m_Conn->Flush(m_Timings.m_RequestTimeoutMs);
            CloseConnection();
            Emit(EncodeRoomEvent(RoomEvDisconnected{RoomDisconnectCause::ClientLogic}));
        }
        return;
    }
    if (auto* in = std::get_if<NatsRoomMailbox::Incoming>(&item)) {
        // Messages queued before a close or a new connection are dropped here.
        if (!m_Core || in->m_Connection != m_ConnectionId) return;
        if (in->m_Session == 0) m_Core->Answer(in->m_Message.m_Data, SteadyMs(), SteadyMs());
        else
            m_Core->Delivery(in->m_Session, in->m_Message.m_Subject, in->m_Message.m_Reply, in->m_Message.m_Data,
                             SteadyMs());
        return;
    }
    if (auto* link = std::get_if<NatsRoomMailbox::Link>(&item)) {
        if (!m_Core || link->m_Connection != m_ConnectionId) return;  // an earlier connection's
        switch (link->m_What) {
            case NatsRoomMailbox::Link::What::Disconnected: m_Core->Disconnected(SteadyMs()); break;
            // The core exists only while m_Conn does, which is what lets ConnectionRef use the
            // connection unchecked.
            case NatsRoomMailbox::Link::What::Reconnected: m_Core->Reconnected(ConnectionRef(), SteadyMs()); break;
            case NatsRoomMailbox::Link::What::Closed:
                // The core hears of the loss first, because the next call destroys it.
                m_Core->Lost(RoomDisconnectCause::ConnectionLost);
                CloseConnection();
                break;
        }
        return;
    }
    const NatsUserCredentials& c = std::get<NatsRoomMailbox::Credentials>(item).m_Credentials;
    // Stored even without a core, so that credentials given before connecting are the ones Connect
    // uses.
    m_Source->Set(c);
    if (!m_Core) return;
    const std::optional<nlohmann::json> claims = VerifyNatsJwt(c.m_Jwt);
    try {
        const std::int64_t iat = claims && claims->contains("iat") && (*claims)["iat"].is_number_integer()
                                     ? (*claims)["iat"].get<std::int64_t>()
                                     : 0;
        m_Core->NewCredentials(NKey::FromSeed(c.m_Seed).PublicKey(), iat, c.m_ExpiresUnix);
    } catch (const NKeyError&) {
        Write(LogLevel::Error, "room service: the new credentials hold no user key");
    }
}

void NatsRoomLink::Worker::Connect(const RoomOpConnect& op) {
    // A connect operation while a connection is open changes nothing and emits no event.
    if (m_Conn) return;
    const NatsUserCredentials creds = m_Source->Get();
    // The credentials must be this user's: the server binds every subject to the name inside them.
    const std::optional<nlohmann::json> claims = VerifyNatsJwt(creds.m_Jwt);
    std::string publicKey;
    try {
        publicKey = NKey::FromSeed(creds.m_Seed).PublicKey();
    } catch (const NKeyError&) {
    }
    // The token must name this user and belong to the key made from the seed. An unreadable seed
    // leaves publicKey empty, and a token without "sub" also reads as empty; the two would compare
    // equal, hence the separate test for an empty key.
    if (!IsValidUserToken(op.m_UserId) || !claims || claims->value("name", "") != op.m_UserId ||
        publicKey.empty() || claims->value("sub", "") != publicKey) {
        Write(LogLevel::Error, "room service: the credentials are not those of user \"" + op.m_UserId + "\"");
        Emit(EncodeRoomEvent(RoomEvDisconnected{RoomDisconnectCause::InvalidAuthentication}));
        return;
    }
    natsio::Connection::Options options;
    options.m_Url = m_Url;
    options.m_Source = m_Source;
    options.m_Name = "qel-" + op.m_UserId;
    options.m_TimeoutMs = m_Timings.m_ConnectTimeoutMs;
    options.m_RequestTimeoutMs = m_Timings.m_RequestTimeoutMs;
    options.m_Reconnect = true;
    options.m_ReconnectMinMs = m_Timings.m_ReconnectMinMs;
    options.m_ReconnectMaxMs = m_Timings.m_ReconnectMaxMs;
    // Taken before Open, so that callbacks which fire while it is still connecting already carry
    // the right number.
    const std::uint64_t id = ++m_ConnectionId;
    std::weak_ptr<NatsRoomMailbox> mailbox = m_Mailbox;
    auto link = [mailbox, id](NatsRoomMailbox::Link::What what) {
        return [mailbox, id, what] {
            if (auto m = mailbox.lock()) m->Push(NatsRoomMailbox::Link{what, id});
        };
    };
    options.m_OnClosed = link(NatsRoomMailbox::Link::What::Closed);
    options.m_OnDisconnected = link(NatsRoomMailbox::Link::What::Disconnected);
    options.m_OnReconnected = link(NatsRoomMailbox::Link::What::Reconnected);
    // Goes straight to the output, not through the queue, and takes the lock itself as it runs on
    // a client thread.
    options.m_OnError = [mailbox](const std::string& error) {
        if (auto m = mailbox.lock()) {
            std::lock_guard<std::mutex> lock(m->m_Mutex);
            m->m_Out.emplace_back(LogLine{LogLevel::Warning, "room service: the server refused a message: " + error});
        }
    };
    natsio::ConnectOutcome outcome = natsio::ConnectOutcome::Failed;
    std::string error;
    m_Conn = natsio::Connection::Open(options, outcome, error);
    // With m_Conn still null, a later connect operation can try again.
    if (!m_Conn) {
        Write(LogLevel::Warning, "room service: cannot connect to " + m_Url + ": " + error);
        Emit(EncodeRoomEvent(RoomEvDisconnected{outcome == natsio::ConnectOutcome::AuthenticationFailed
                                                                ? RoomDisconnectCause::InvalidAuthentication
                                                                : RoomDisconnectCause::ConnectionLost}));
        return;
    }
    RoomLinkCore::Identity identity;
    identity.m_UserId = op.m_UserId;
    identity.m_NickName = op.m_NickName;
    identity.m_GameVersion = op.m_GameVersion;
    // Made once for each connect operation and kept through automatic reconnections. It is part of
    // the answer subject, so each such connection listens on a subject of its own.
    identity.m_LinkToken = NewLinkToken();
    identity.m_PublicKey = publicKey;
    identity.m_IssuedUnix = claims->contains("iat") && (*claims)["iat"].is_number_integer() ? (*claims)["iat"].get<std::int64_t>() : 0;
    identity.m_ExpiresUnix = creds.m_ExpiresUnix;
    m_Answers = m_Conn->Subscribe(AnswerSubject(op.m_UserId, identity.m_LinkToken), [mailbox, id](natsio::Message&& msg) {
        if (auto m = mailbox.lock()) m->Push(NatsRoomMailbox::Incoming{id, 0, std::move(msg)});
    });
    // The answer subject must be known to the server before the core exists and can ask anything.
    // An answer that came this early would wait in the mailbox, as this same thread has to handle
    // it.
    if (!m_Answers || !m_Conn->Flush(m_Timings.m_RequestTimeoutMs)) {
        Write(LogLevel::Error, "room service: the answers of the room authority cannot be subscribed to");
        CloseConnection();
        Emit(EncodeRoomEvent(RoomEvDisconnected{RoomDisconnectCause::ServerLogic}));
        return;
    }
    m_Core = std::make_unique<RoomLinkCore>(*this, identity, m_Timings, Random64());
    m_Core->Opened(ConnectionRef(), SteadyMs(), SteadyMs());
}

// Must not be called from within the core, which it destroys. The connection is torn down before
// the mailbox is locked, since client threads may be waiting in Push for that lock. Events and log
// lines already in the output stay there for Take.
void NatsRoomLink::Worker::CloseConnection() {
    m_CloseWanted = false;
    m_Sessions.clear();
    m_Answers.reset();
    m_Core.reset();
    ++m_ConnectionId;  // its closing is ours, not a loss
    m_Conn.reset();
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    m_Mailbox->m_OffsetMs.reset();
}

// --- The link

NatsRoomLink::NatsRoomLink(std::string url, NatsUserCredentials credentials, NatsRoomTimings timings)
    : m_Mailbox(std::make_shared<NatsRoomMailbox>()),
      m_Unsettled(std::make_shared<std::atomic<std::size_t>>(0)),
      m_Worker(std::make_unique<Worker>(m_Mailbox, m_Unsettled, std::move(url), std::move(credentials), timings)) {
    // The thread uses a plain pointer to the worker; the destructor joins it before the worker is
    // destroyed.
    m_Thread = std::thread([w = m_Worker.get()] { w->Run(); });
}

NatsRoomLink::~NatsRoomLink() {
    {
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep. The join below then waits for the batch in hand, including any NATS call
        // that is blocking.
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        m_Mailbox->m_Stop = true;
    }
    m_Mailbox->m_Wake.notify_one();
    if (m_Thread.joinable()) m_Thread.join();
}

void NatsRoomLink::Send(std::vector<std::uint8_t> op) {
    // Counted before it is queued. The other way round, the worker could settle it first, stop at
    // zero, and the late increment would leave the count at 1 with nothing to settle.
    m_Unsettled->fetch_add(1);
    m_Mailbox->Push(NatsRoomMailbox::Op{std::move(op)});
}

void NatsRoomLink::SetCredentials(NatsUserCredentials credentials) {
    m_Mailbox->Push(NatsRoomMailbox::Credentials{std::move(credentials)});
}

// Hands over events and log lines in the order they were added and brings the core's Backlog back
// to zero.
std::vector<NatsRoomLink::Output> NatsRoomLink::Take() {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    m_Mailbox->m_OutBytes = 0;
    return std::exchange(m_Mailbox->m_Out, {});
}

std::optional<std::int64_t> NatsRoomLink::ServerOffsetMs() const {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    return m_Mailbox->m_OffsetMs;
}

// True only when nothing is queued, in hand, under way in the core, unsettled or waiting to be
// taken, so output that nobody takes keeps it false. The queue is emptied and m_Busy set under one
// lock, which leaves no moment where a batch in transit looks idle.
bool NatsRoomLink::Idle() const {
    std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
    return m_Mailbox->m_Items.empty() && !m_Mailbox->m_Busy && m_Mailbox->m_Quiet && m_Mailbox->m_Out.empty() &&
           m_Unsettled->load() == 0;
}

}  // namespace plat
