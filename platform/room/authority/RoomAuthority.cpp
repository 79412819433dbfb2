// The room authority on nats-server: connections, subscriptions and the worker thread.
#include "platform/room/authority/RoomAuthority.h"

#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/NatsClient.h"

namespace plat {

using namespace roomnats;

namespace {
constexpr std::int64_t kDirectoryMaxAgeNs = 24ll * 3600 * 1000000000;  // a room entry unused for a day goes
// In nanoseconds, as are the other two ages: 120 seconds. An instance's sign of life lapses by
// itself after that, so the interval in m_Timings.m_LeaseMs has to stay well below it.
constexpr std::int64_t kLeaseMaxAgeNs = 120ll * 1000000000;
constexpr std::int64_t kStreamMaxAgeNs = 24ll * 3600 * 1000000000;
// Serves twice in Run(): as the longest wait on an empty mailbox and as the shortest time between
// two ticks of the core.
constexpr int kTickMs = 20;
// The core asks on the worker thread, so while one such request waits, no room is served.
// LiveConnections can spend this long on each page.
constexpr int kSystemRequestMs = 1000;

// If RAND_bytes fails, the value comes from the steady clock, multiplied so that nearby times give
// numbers far apart. Callers get a number either way and see no error.
std::uint64_t Random64() {
    std::uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
        v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    return v;
}

std::int64_t UnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A file that is missing or empty gives an empty string, not an exception. The caller learns of it
// only when a later step refuses the empty value.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A view, not a copy: the string must outlive every use of the span. That is why callers keep
// their query in a named local across the request.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
}  // namespace

// Reads the four key files, then signs both users with the current time. Whatever the signing
// throws becomes `error`, with the folder's name in front.
std::optional<RoomAuthoritySettings> RoomAuthorityFromDeployment(const std::filesystem::path& dir,
                                                                 const std::string& url, std::string& error) {
    try {
        RoomAuthoritySettings s;
        s.m_Url = url;
        s.m_AccountPublicKey = FirstLine(dir / "account.pub");
        const std::string systemAccount = FirstLine(dir / "system.pub");
        const std::string authoritySeed = FirstLine(dir / "authority-signer.seed");
        const std::int64_t nowS = UnixMs() / 1000;
        s.m_Credentials = IssueAuthorityUser(authoritySeed, s.m_AccountPublicKey, "qel-authority", nowS);
        s.m_SystemCredentials = IssueAuthoritySystemUser(FirstLine(dir / "system-signer.seed"), systemAccount,
                                                         s.m_AccountPublicKey, "qel-authority", nowS);
        // The seed that signed the authority's own user is kept, since Start() builds the renewer
        // of player credentials from it.
        s.m_RenewalSignerSeed = authoritySeed;
        return s;
    } catch (const std::exception& e) {
        error = "no room authority keys in " + dir.string() + ": " + e.what();
        return std::nullopt;
    }
}

// The one crossing point between the client library's callbacks and the worker thread. Callbacks
// hold it by shared_ptr, so one that runs late still pushes into a live object, even when the
// Worker is gone.
struct AuthorityMailbox {
    enum class Kind { Lobby, Room, Ack, Disconnect, Entry, Lease, Reconnected };
    // Ack fills only m_Ack and Reconnected fills neither payload; the other kinds carry m_Message.
    struct Item {
        Kind m_Kind = Kind::Lobby;
        natsio::Message m_Message;
        natsio::PublishAck m_Ack;
    };
    // Players' messages beyond what the worker holds are dropped (an honest client sends again);
    // the server's and the streams' never are.
    void Push(Item item) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The size counts only what came in since the worker last swapped the queue out, not
            // the batch it is working on. With 200000 items waiting, a Room message is counted and
            // dropped while an Ack is still appended, so the queue can grow past the limit.
            if ((item.m_Kind == Kind::Lobby || item.m_Kind == Kind::Room) && m_Items.size() >= kMaxItems) {
                ++m_Dropped;
                return;
            }
            m_Items.push_back(std::move(item));
        }
        // Notified after the lock is released, so the woken worker does not run straight into a
        // mutex that is still held.
        m_Wake.notify_one();
    }
    static constexpr std::size_t kMaxItems = 200000;
    std::size_t m_Dropped = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Item> m_Items;
    bool m_Stop = false;
};

// The backend the core calls out through. Callbacks only push into the mailbox; Run() takes the
// items out on its own thread and calls the core, which calls back into the overrides below on
// that same thread. The core, the buckets and m_Served therefore need no lock, provided nobody
// else touches them between the thread's start in Start() and its join in Stop().
class RoomAuthority::Worker final : public RoomAuthorityBackend {
public:
    explicit Worker(RoomAuthoritySettings settings) : m_Settings(std::move(settings)) {
        if (m_Settings.m_Instance.empty()) {
            static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
            std::uint64_t v = Random64();
            m_Settings.m_Instance = "a";
            // Writes v in base 36, lowest digit first: 37 gives "a11" followed by ten zeros. 36^12
            // is below 2^64, so twelve digits use most of the random range, and the 13 characters
            // fit the limits Start() checks.
            for (int i = 0; i < 12; ++i, v /= 36) m_Settings.m_Instance.push_back(kDigits[v % 36]);
        }
    }

    bool Start(std::string& error);
    void Stop(bool orderly);
    const std::string& Instance() const { return m_Settings.m_Instance; }
    std::size_t OwnedRooms() const { return m_Owned.load(); }

    // --- RoomAuthorityBackend
    void Publish(const std::string& subject, std::vector<std::uint8_t> bytes) override { m_Conn->Publish(subject, bytes); }
    void Write(LogLevel level, const std::string& text) override { Log::Write(level, text + " [" + Instance() + "]"); }
    // Makes the stream and stores its first record as one step for the caller. That record must
    // get sequence 1, because ReadRoom reads from 1; if it does not, the stream is deleted again
    // and no half-made room stays behind.
    bool CreateRoomStream(const std::string& inc, const std::string& subject, std::vector<std::uint8_t> first,
                          std::string& error) override {
        natsio::StreamSpec spec;
        spec.m_Name = StreamName(inc);
        spec.m_Subjects = {LogSubjects(inc), ServiceSubject(inc)};
        spec.m_MaxAgeNs = kStreamMaxAgeNs;
        spec.m_MaxMessages = RoomLimits::kMaxRecords;
        spec.m_MaxMessageBytes = 2 * kPlayerMaxPayload + (RoomLimits::kMaxPropertyBytes * 2);
        if (!m_Conn->AddStream(spec, error)) return false;
        std::uint64_t seq = 0;
        if (m_Conn->JsPublish(subject, first, &seq) != natsio::Connection::PublishResult::Ok || seq != 1) {
            error = "its first record was not stored: " + natsio::LastError();
            m_Conn->DeleteStream(spec.m_Name);
            return false;
        }
        return true;
    }
    void DeleteRoomStream(const std::string& inc) override { m_Conn->DeleteStream(StreamName(inc)); }
    // Does not wait for the server. The outcome comes back later as an Ack item and reaches the
    // core through Stored(), so the worker can go on with other rooms meanwhile.
    bool Store(const std::string& subject, std::vector<std::uint8_t> bytes, std::uint64_t expectLast) override {
        return m_Conn->PublishAsync(subject, bytes, expectLast);
    }
    // Appends to `out` only once the whole read has succeeded; on failure the caller's vector is
    // left as it was.
    bool ReadRoom(const std::string& inc, std::vector<StoredMessage>& out) override {
        std::vector<natsio::Message> messages;
        if (!m_Conn->ReadStream(StreamName(inc), 1, messages, 3000)) return false;
        for (natsio::Message& m : messages) out.push_back(StoredMessage{m.m_Subject, std::move(m.m_Data), m.m_StreamSequence});
        return true;
    }
    bool OpenDelivery(const std::string& inc, int actor, const std::string& subject, std::uint64_t from,
                      bool replace) override {
        natsio::ConsumerSpec spec;
        spec.m_Stream = StreamName(inc);
        // Actor 7 gets the consumer "m7" in the room's stream. CloseDelivery builds the name the
        // same way, and the two must stay alike or consumers would not be found for deletion.
        spec.m_Name = std::string("m") + std::to_string(actor);
        spec.m_DeliverSubject = subject;
        spec.m_StartSequence = from;
        // 60 seconds: a consumer nobody listens to is removed by the server after that, even when
        // CloseDelivery is never called.
        spec.m_InactiveNs = 60ll * 1000000000;
        std::string error;
        // A consumer of that name stays as it is when asked for again: an earlier one goes first.
        if (replace) m_Conn->DeleteConsumer(spec.m_Stream, spec.m_Name);
        if (m_Conn->AddConsumer(spec, error)) return true;
        // A leftover consumer of this name with other settings can make the first try fail, so it
        // is removed and the call repeated once. Only the second failure is logged and returned.
        m_Conn->DeleteConsumer(spec.m_Stream, spec.m_Name);
        if (m_Conn->AddConsumer(spec, error)) return true;
        Write(LogLevel::Warning, "room authority: no consumer for room " + inc + ": " + error);
        return false;
    }
    void CloseDelivery(const std::string& inc, int actor) override {
        m_Conn->DeleteConsumer(StreamName(inc), std::string("m") + std::to_string(actor));
    }
    // Conflict means another writer already made the entry, Failed that the outcome is not a clear
    // answer about the key. The core needs the two apart to tell a lost race from trouble with the
    // server.
    Put CreateEntry(const std::string& key, const std::string& value, std::uint64_t& revision) override {
        const auto s = m_Directory->Create(key, value, &revision);
        return s == natsio::Bucket::Status::Ok ? Put::Ok : s == natsio::Bucket::Status::Exists ? Put::Conflict : Put::Failed;
    }
    // Writes only if the entry is still at revision `last`, so of two instances that update from
    // the same revision just one gets Ok and the other Conflict.
    Put UpdateEntry(const std::string& key, const std::string& value, std::uint64_t last, std::uint64_t& revision) override {
        const auto s = m_Directory->Update(key, value, last, &revision);
        return s == natsio::Bucket::Status::Ok ? Put::Ok : s == natsio::Bucket::Status::Conflict ? Put::Conflict : Put::Failed;
    }
    void DeleteEntry(const std::string& key) override { m_Directory->Delete(key); }
    void Serve(const std::string& inc) override {
        auto mailbox = m_Mailbox;
        auto sub = m_Conn->Subscribe(RoomInSubjects(inc), [mailbox](natsio::Message&& m) {
            mailbox->Push(AuthorityMailbox::Item{AuthorityMailbox::Kind::Room, std::move(m), {}});
        });
        if (sub) m_Served[inc] = std::move(sub);
        else Write(LogLevel::Error, "room authority: cannot serve room " + inc);
        // Waits up to a second for the server to have taken in the subscription, so that messages
        // sent to the room after this call find a listener.
        m_Conn->Flush(1000);
    }
    void StopServing(const std::string& inc) override { m_Served.erase(inc); }
    std::optional<std::string> UserOfConnection(const RoomConnectionRef& c) override {
        // The id becomes part of a request subject, so it must first prove to be a server's public
        // key; a dot or wildcard in it would address something else.
        if (NKeyPublicType(c.m_ServerId) != NKeyType::Server || c.m_ClientId == 0) return std::nullopt;
        const std::string query = nlohmann::json{{"cid", c.m_ClientId}, {"auth", true}}.dump();
        const auto reply = m_Sys->Request("$SYS.REQ.SERVER." + c.m_ServerId + ".CONNZ", Bytes(query), kSystemRequestMs);
        if (!reply || reply->m_NoResponders) return std::nullopt;
        const std::optional<ConnectionList> list =
            ParseConnectionList(std::string(reply->m_Data.begin(), reply->m_Data.end()));
        if (!list) return std::nullopt;
        const auto it = list->m_Users.find(c.m_ClientId);
        // nullopt covers every case without a definite user: a bad reference, no answer, an
        // unreadable list, or a connection that is no longer open.
        if (it == list->m_Users.end()) return std::nullopt;
        return it->second;
    }
    // The two empty-looking results differ. nullopt means the question could not be answered and
    // nothing may be concluded; an empty set means that no connection of that server is alive.
    std::optional<std::set<std::uint64_t>> LiveConnections(const std::string& serverId) override {
        std::set<std::uint64_t> live;
        if (NKeyPublicType(serverId) != NKeyType::Server) return live;
        for (std::uint64_t offset = 0;;) {
            const std::string query =
                nlohmann::json{{"acc", m_Settings.m_AccountPublicKey}, {"offset", offset}, {"limit", 4096}}.dump();
            const auto reply = m_Sys->Request("$SYS.REQ.SERVER." + serverId + ".CONNZ", Bytes(query), kSystemRequestMs);
            if (!reply) return std::nullopt;         // cut off from the servers, or no answer in time
            if (reply->m_NoResponders) return std::set<std::uint64_t>{};  // that server is gone (it restarted, or ended), and all its connections
            const std::optional<ConnectionList> list =
                ParseConnectionList(std::string(reply->m_Data.begin(), reply->m_Data.end()));
            if (!list) return std::nullopt;
            for (const auto& [cid, user] : list->m_Users) live.insert(cid);
            // Pages through the list: with 10000 connections and full pages the offset goes 4096,
            // 8192, 10000 and the loop ends. The test for an empty page ends it too when
            // connections close between requests and the total is never reached.
            offset += list->m_Users.size();
            if (list->m_Users.empty() || offset >= list->m_Total) break;
        }
        return live;
    }

private:
    void Run();
    // Unix time shifted by how far the room clock is ahead of the system clock. A test clock moved
    // on by 90 seconds adds 90000, so lifetimes and grace periods run out early while stamps made
    // with UnixMs() stay real.
    std::int64_t RoomNowMs() const {
        const WallClock& clock = m_Settings.m_Clock ? *m_Settings.m_Clock : Clock();
        const std::int64_t skew = (clock.MonotonicTicks() - SystemClock().MonotonicTicks()) / kTicksPerMillisecond;
        return UnixMs() + skew;
    }

    RoomAuthoritySettings m_Settings;
    std::shared_ptr<AuthorityMailbox> m_Mailbox = std::make_shared<AuthorityMailbox>();
    std::unique_ptr<natsio::Connection> m_Conn, m_Sys;
    std::unique_ptr<natsio::Bucket> m_Directory, m_Lease;
    std::unique_ptr<natsio::Subscription> m_Lobby, m_Disconnects, m_DirectoryWatch, m_LeaseWatch;
    std::map<std::string, std::unique_ptr<natsio::Subscription>> m_Served;
    std::unique_ptr<RoomAuthorityCore> m_Core;
    std::thread m_Thread;
    // Atomic because OwnedRooms() may be called from other threads while the worker updates it
    // after each pass.
    std::atomic<std::size_t> m_Owned{0};
    // Plain bool: Stop() writes it before setting m_Stop under the mailbox mutex, and the worker
    // reads it only after seeing m_Stop under that mutex.
    bool m_Orderly = false;
};

// Builds everything the worker needs and starts the thread last. On failure it returns at once and
// leaves what is already open to Stop(), which copes with a partly built state.
bool RoomAuthority::Worker::Start(std::string& error) {
    if (!IsValidInstanceName(m_Settings.m_Instance)) {
        error = "\"" + m_Settings.m_Instance + "\" cannot name an instance ([a-z0-9-], 1 to 32)";
        return false;
    }
    auto mailbox = m_Mailbox;
    natsio::Connection::Options o;
    o.m_Url = m_Settings.m_Url;
    o.m_Credentials = m_Settings.m_Credentials;
    o.m_Name = "qel-authority-" + m_Settings.m_Instance;
    // Its calls are awaited on the one thread that serves every room: none waits long.
    o.m_RequestTimeoutMs = 2000;
    o.m_Reconnect = true;
    o.m_ReconnectMinMs = 50;
    o.m_ReconnectMaxMs = 2000;
    o.m_OnReconnected = [mailbox] { mailbox->Push(AuthorityMailbox::Item{AuthorityMailbox::Kind::Reconnected, {}, {}}); };
    o.m_OnPublishAck = [mailbox](natsio::PublishAck&& ack) {
        mailbox->Push(AuthorityMailbox::Item{AuthorityMailbox::Kind::Ack, {}, std::move(ack)});
    };
    o.m_OnError = [instance = m_Settings.m_Instance](const std::string& e) {
        Log::Warning("room authority: the server refused a message: " + e + " [" + instance + "]");
    };
    natsio::ConnectOutcome outcome = natsio::ConnectOutcome::Failed;
    m_Conn = natsio::Connection::Open(o, outcome, error);
    if (!m_Conn) return false;
    // Same address and timeouts, other user. The reconnect callback is cleared so that only the
    // game account's connection makes the core run Reconnected().
    natsio::Connection::Options so = o;
    so.m_Credentials = m_Settings.m_SystemCredentials;
    so.m_Name = "qel-authority-sys-" + m_Settings.m_Instance;
    so.m_OnReconnected = nullptr;
    so.m_OnPublishAck = nullptr;
    m_Sys = natsio::Connection::Open(so, outcome, error);
    if (!m_Sys) {
        error = "system account: " + error;
        return false;
    }
    m_Directory = m_Conn->OpenBucket(kDirectoryBucket, kDirectoryMaxAgeNs, error);
    if (m_Directory) m_Lease = m_Conn->OpenBucket(kLeaseBucket, kLeaseMaxAgeNs, error);
    // m_Lease is opened only if the directory was, so this one test catches a failure of either
    // bucket.
    if (!m_Lease) {
        error = "the room buckets cannot be opened: " + error;
        return false;
    }
    RoomAuthorityCore::Settings cs;
    cs.m_Instance = m_Settings.m_Instance;
    cs.m_Timings = m_Settings.m_Timings;
    if (!m_Settings.m_RenewalSignerSeed.empty()) {
        try {
            cs.m_Renewer.emplace(m_Settings.m_RenewalSignerSeed, m_Settings.m_AccountPublicKey);
        } catch (const NKeyError& e) {
            error = std::string("the renewal signer: ") + e.what();
            return false;
        }
    }
    m_Core = std::make_unique<RoomAuthorityCore>(*this, std::move(cs), Random64());
    auto push = [mailbox](AuthorityMailbox::Kind kind) {
        return [mailbox, kind](natsio::Message&& m) { mailbox->Push(AuthorityMailbox::Item{kind, std::move(m), {}}); };
    };
    // From here on items may arrive, but they wait in the mailbox until the thread runs. The lobby
    // comes last, after the subscriptions that tell the core about rooms and instances.
    m_Disconnects = m_Sys->Subscribe("$SYS.ACCOUNT." + m_Settings.m_AccountPublicKey + ".DISCONNECT",
                                     push(AuthorityMailbox::Kind::Disconnect));
    m_DirectoryWatch = m_Conn->SubscribeOrdered(std::string("KV_") + kDirectoryBucket, std::string("$KV.") + kDirectoryBucket + ".>",
                                                push(AuthorityMailbox::Kind::Entry), true);
    m_LeaseWatch = m_Conn->SubscribeOrdered(std::string("KV_") + kLeaseBucket, std::string("$KV.") + kLeaseBucket + ".>",
                                            push(AuthorityMailbox::Kind::Lease), true);
    m_Lobby = m_Conn->QueueSubscribe(kLobbySubjects, kLobbyQueue, push(AuthorityMailbox::Kind::Lobby));
    // A subscription counts only once the server knows it, so both connections are flushed before
    // the instance announces itself.
    if (!m_Disconnects || !m_DirectoryWatch || !m_LeaseWatch || !m_Lobby || !m_Sys->Flush(5000) || !m_Conn->Flush(5000)) {
        error = "cannot subscribe: " + natsio::LastError();
        return false;
    }
    m_Lease->Put(InstanceKey(m_Settings.m_Instance), std::to_string(UnixMs()));
    Write(LogLevel::Info, "room authority: serving");
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void RoomAuthority::Worker::Run() {
    const std::string directoryPrefix = std::string("$KV.") + kDirectoryBucket + ".";
    const std::string leasePrefix = std::string("$KV.") + kLeaseBucket + ".";
    std::int64_t nextTick = 0, nextLease = 0, nextDropReport = 0;
    std::size_t dropped = 0;
    for (;;) {
        std::deque<AuthorityMailbox::Item> items;
        {
            std::unique_lock<std::mutex> lock(m_Mailbox->m_Mutex);
            m_Mailbox->m_Wake.wait_for(lock, std::chrono::milliseconds(kTickMs),
                                       [&] { return m_Mailbox->m_Stop || !m_Mailbox->m_Items.empty(); });
            // Checked before the swap: items still queued when a stop is asked for are not
            // handled.
            if (m_Mailbox->m_Stop) break;
            // Takes the whole queue in one move, so the callbacks are held up only briefly and not
            // while the core works through the batch.
            items.swap(m_Mailbox->m_Items);
            dropped += std::exchange(m_Mailbox->m_Dropped, 0);
        }
        // Drops add up between reports and are logged at most once in ten seconds, so an
        // overloaded instance does not also flood its log.
        if (dropped > 0 && RoomNowMs() >= nextDropReport) {
            Write(LogLevel::Warning, "room authority: " + std::to_string(dropped) + " players' messages dropped: the instance is behind");
            dropped = 0;
            nextDropReport = RoomNowMs() + 10000;
        }
        const std::int64_t now = RoomNowMs();
        for (AuthorityMailbox::Item& item : items) {
            natsio::Message& m = item.m_Message;
            switch (item.m_Kind) {
                case AuthorityMailbox::Kind::Lobby: m_Core->Lobby(m.m_Subject, m.m_Data, now, UnixMs()); break;
                case AuthorityMailbox::Kind::Room: m_Core->InRoom(m.m_Subject, m.m_Data, now, UnixMs() / 1000); break;
                case AuthorityMailbox::Kind::Ack:
                    m_Core->Stored(item.m_Ack.m_Subject, item.m_Ack.m_Ok, item.m_Ack.m_Sequence,
                                   item.m_Ack.m_WrongLastSequence, item.m_Ack.m_Error, now);
                    break;
                case AuthorityMailbox::Kind::Disconnect:
                    if (auto ref = ParseDisconnectEvent(std::string(m.m_Data.begin(), m.m_Data.end())))
                        m_Core->ConnectionClosed(*ref, now);
                    break;
                case AuthorityMailbox::Kind::Entry:
                    if (m.m_Subject.rfind(directoryPrefix, 0) == 0) {
                        // A deletion arrives as a message with an operation set. The core is told
                        // with an empty value, along with the sequence that orders it among the
                        // other changes.
                        const bool gone = !m.m_KvOperation.empty();
                        m_Core->EntryChanged(m.m_Subject.substr(directoryPrefix.size()),
                                             gone ? std::string() : std::string(m.m_Data.begin(), m.m_Data.end()),
                                             m.m_StreamSequence, now);
                    }
                    break;
                case AuthorityMailbox::Kind::Lease:
                    // Only keys that begin with "n." name instances; the name is what follows, so
                    // "n.a1" is reported as "a1". Other keys in the bucket are passed over.
                    if (m.m_Subject.rfind(leasePrefix + "n.", 0) == 0)
                        m_Core->InstanceSeen(m.m_Subject.substr(leasePrefix.size() + 2), !m.m_KvOperation.empty(), now);
                    break;
                case AuthorityMailbox::Kind::Reconnected:
                    Write(LogLevel::Info, "room authority: connected again");
                    m_Core->Reconnected(now);
                    break;
            }
        }
        // Starts at 0, so the first pass renews at once. Renewal shares the thread with the
        // messages: a batch that takes long also delays the sign of life.
        if (now >= nextLease) {
            nextLease = now + m_Settings.m_Timings.m_LeaseMs;
            m_Lease->Put(InstanceKey(m_Settings.m_Instance), std::to_string(UnixMs()));
        }
        if (now >= nextTick) {
            // Counted from this pass, not from the last due time: after a slow batch there is one
            // tick, not a burst to catch up.
            nextTick = now + kTickMs;
            m_Core->Tick(now);
        }
        m_Owned = m_Core->OwnedRooms();
    }
    // Runs here, on the worker thread, while the connections are still open. The rooms are given
    // up before the sign of life goes, and the flush gives both time to reach the server before
    // Stop() closes the connection.
    if (m_Orderly) {
        m_Core->Release();
        m_Lease->Delete(InstanceKey(m_Settings.m_Instance));
        m_Conn->Flush(1000);
    }
}

void RoomAuthority::Worker::Stop(bool orderly) {
    m_Orderly = orderly;
    {
        std::lock_guard<std::mutex> lock(m_Mailbox->m_Mutex);
        m_Mailbox->m_Stop = true;
    }
    m_Mailbox->m_Wake.notify_one();
    // Not joinable when Start() failed or an earlier Stop() has already joined; the resets below
    // then do no harm either.
    if (m_Thread.joinable()) m_Thread.join();
    // Nothing is taken down before the join, since the worker uses all of it. Then users go before
    // what they use: subscriptions and core first, the buckets next, the connections last.
    m_Served.clear();
    m_Lobby.reset();
    m_Disconnects.reset();
    m_DirectoryWatch.reset();
    m_LeaseWatch.reset();
    m_Core.reset();
    m_Directory.reset();
    m_Lease.reset();
    m_Sys.reset();
    m_Conn.reset();
}

RoomAuthority::RoomAuthority(RoomAuthoritySettings settings) : m_Worker(std::make_unique<Worker>(std::move(settings))) {}
// After Crash() this sends nothing: the thread that would have released the rooms has already
// ended.
RoomAuthority::~RoomAuthority() { Stop(); }
bool RoomAuthority::Start(std::string& error) { return m_Worker->Start(error); }
void RoomAuthority::Stop() {
    if (m_Worker) m_Worker->Stop(true);
}
void RoomAuthority::Crash() {
    if (m_Worker) m_Worker->Stop(false);
}
const std::string& RoomAuthority::Instance() const { return m_Worker->Instance(); }
std::size_t RoomAuthority::OwnedRooms() const { return m_Worker->OwnedRooms(); }

}  // namespace plat
