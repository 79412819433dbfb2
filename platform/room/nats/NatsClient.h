// A small C++ face of the NATS C client for the room service and its authority: a connection that
// signs in with a user JWT and nkey (re-read at every reconnection, so renewed credentials take
// effect), reconnects by itself with back-off when asked to, core publish, subscribe and request,
// JetStream publish (awaited, or asynchronous with an acknowledgement callback), streams and
// consumers, ordered reads of a stream, and key-value buckets with compare-and-set. Message
// handlers run on the client's threads and may outlive nothing but what they capture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/room/auth/NatsDeployment.h"

namespace plat::natsio {

struct Message {
    std::string m_Subject;
    std::string m_Reply;
    std::vector<std::uint8_t> m_Data;
    bool m_HasHeaders = false;    // any header at all
    bool m_NoResponders = false;  // the answer to a request nobody listens to
    std::string m_KvOperation;    // the "KV-Operation" header of a bucket's record ("DEL", "PURGE"), if any
    std::uint64_t m_StreamSequence = 0;
    std::int64_t m_TimestampNs = 0;  // when the stream stored it (Unix time of the server)
};
// Runs on a thread of the NATS client, one message at a time per subscription.
using MessageHandler = std::function<void(Message&&)>;

class Subscription {
public:
    ~Subscription();  // unsubscribes; the handler may still finish a message it has begun
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    explicit Subscription(void* sub) : m_Sub(sub) {}  // takes a natsSubscription

private:
    void* m_Sub;
};

struct StreamSpec {
    std::string m_Name;
    std::vector<std::string> m_Subjects;
    std::int64_t m_MaxAgeNs = 0;
    std::int64_t m_MaxMessages = -1;
    std::int64_t m_MaxBytes = -1;  // reserved from the account's storage when set
    std::int32_t m_MaxMessageBytes = -1;
    bool m_FileStorage = true;
};

struct StreamState {
    std::uint64_t m_LastSequence = 0;
    std::uint64_t m_Messages = 0;
    std::uint64_t m_Bytes = 0;
};

// A push consumer that delivers a stream from `m_StartSequence` onto `m_DeliverSubject`.
struct ConsumerSpec {
    std::string m_Stream;
    std::string m_Name;
    std::string m_DeliverSubject;
    std::uint64_t m_StartSequence = 1;
    std::int64_t m_InactiveNs = 0;  // deleted after this long without anyone listening (0: never)
};

class Bucket {
public:
    struct Entry {
        std::string m_Key;
        std::string m_Value;
        std::uint64_t m_Revision = 0;
        std::int64_t m_CreatedNs = 0;  // server time of this revision
    };
    enum class Status { Ok, NotFound, Exists, Conflict, Failed };

    ~Bucket();
    Bucket(const Bucket&) = delete;
    Bucket& operator=(const Bucket&) = delete;

    Status Get(const std::string& key, Entry& entry);
    // Only when the key has no value.
    Status Create(const std::string& key, const std::string& value, std::uint64_t* revision = nullptr);
    // Only when the key's latest revision is `last`.
    Status Update(const std::string& key, const std::string& value, std::uint64_t last,
                  std::uint64_t* revision = nullptr);
    Status Put(const std::string& key, const std::string& value, std::uint64_t* revision = nullptr);
    Status Delete(const std::string& key);
    // The current values of the keys under `prefix` (which ends with a dot).
    Status List(const std::string& prefix, std::vector<Entry>& entries);

private:
    friend class Connection;
    explicit Bucket(void* kv) : m_Kv(kv) {}
    void* m_Kv;  // kvStore
};

enum class ConnectOutcome { Connected, AuthenticationFailed, Failed };

// Credentials that may be replaced while a connection uses them (at its next sign-in).
class CredentialSource {
public:
    explicit CredentialSource(NatsUserCredentials c) : m_Credentials(std::move(c)) {}
    NatsUserCredentials Get() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Credentials;
    }
    void Set(NatsUserCredentials c) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Credentials = std::move(c);
    }
    void SetJwt(const std::string& jwt, std::int64_t expiresUnix) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Credentials.m_Jwt = jwt;
        m_Credentials.m_ExpiresUnix = expiresUnix;
    }

private:
    mutable std::mutex m_Mutex;
    NatsUserCredentials m_Credentials;
};

// What an asynchronous JetStream publish came to; runs on a client thread, in publishing order
// for one stream.
struct PublishAck {
    std::string m_Subject;
    bool m_Ok = false;
    std::uint64_t m_Sequence = 0;
    std::string m_Error;
    bool m_WrongLastSequence = false;  // another writer got there first
};
using PublishAckHandler = std::function<void(PublishAck&&)>;

class Connection {
public:
    struct Options {
        std::string m_Url;  // one address, or several separated by commas
        NatsUserCredentials m_Credentials;
        std::shared_ptr<CredentialSource> m_Source;  // when set, read at every sign-in instead
        std::string m_Name;  // shown in the server's connection lists
        int m_TimeoutMs = 5000;
        int m_RequestTimeoutMs = 5000;  // JetStream requests and acknowledgements
        // Reconnects by itself after a loss, waiting from the least to the most back-off.
        bool m_Reconnect = false;
        int m_ReconnectMinMs = 100;
        int m_ReconnectMaxMs = 4000;
        // The connection is over (closed, or lost for good). Runs on a client thread.
        std::function<void()> m_OnClosed;
        // Lost for now (reconnecting) and back again. Client threads.
        std::function<void()> m_OnDisconnected;
        std::function<void()> m_OnReconnected;
        // The server refused something after the fact (a permission violation). Client thread.
        std::function<void(const std::string&)> m_OnError;
        // Acknowledgements of PublishAsync.
        PublishAckHandler m_OnPublishAck;
        int m_MaxPendingPublishes = 65536;
    };

    // Connects and signs in; null with `outcome` and `error` set when that fails.
    static std::unique_ptr<Connection> Open(const Options& options, ConnectOutcome& outcome, std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Publish(const std::string& subject, std::span<const std::uint8_t> data, const std::string& reply = {});
    std::unique_ptr<Subscription> Subscribe(const std::string& subject, MessageHandler handler);
    // One member of `queue` gets each message.
    std::unique_ptr<Subscription> QueueSubscribe(const std::string& subject, const std::string& queue,
                                                 MessageHandler handler);
    // Answers every request on `subject` at once with an empty reply (a sign of life).
    std::unique_ptr<Subscription> Answer(const std::string& subject);
    // Every message of `stream` on `subject` from its first (or the last of each subject), in
    // order, without acknowledgements, following the stream as it grows.
    std::unique_ptr<Subscription> SubscribeOrdered(const std::string& stream, const std::string& subject,
                                                   MessageHandler handler, bool lastPerSubject = false);
    // A request and its answer; nullopt on a timeout (a "no responders" answer is returned).
    std::optional<Message> Request(const std::string& subject, std::span<const std::uint8_t> data, int timeoutMs);
    std::string NewInbox();
    // The C client's connection, for what this face does not offer (tests).
    void* NativeHandle() const { return m_Nc; }
    // Sends everything buffered and waits for the server's answer.
    bool Flush(int timeoutMs);
    // The connection as the server names it (its id among that server's clients, and the server).
    std::uint64_t ClientId() const;
    std::string ServerId() const;
    bool IsConnected() const;

    enum class PublishResult { Ok, NoStream, Failed };
    PublishResult JsPublish(const std::string& subject, std::span<const std::uint8_t> data,
                            std::uint64_t* sequence = nullptr);
    // Stored unless the stream's last sequence differs from `expectLastSequence` (when it is
    // set); the outcome goes to the options' acknowledgement handler. False when it cannot
    // even be sent.
    bool PublishAsync(const std::string& subject, std::span<const std::uint8_t> data,
                      std::optional<std::uint64_t> expectLastSequence);
    bool AddStream(const StreamSpec& spec, std::string& error);
    bool DeleteStream(const std::string& name);
    std::optional<StreamState> GetStreamState(const std::string& name);
    // Every message of `stream` with a sequence from `from` to the stream's last at the time of
    // asking, in order; false on a failure.
    bool ReadStream(const std::string& stream, std::uint64_t from, std::vector<Message>& out, int timeoutMs);
    bool AddConsumer(const ConsumerSpec& spec, std::string& error);
    bool DeleteConsumer(const std::string& stream, const std::string& name);
    // Opens the bucket, making it when it does not exist yet.
    std::unique_ptr<Bucket> OpenBucket(const std::string& name, std::int64_t maxAgeNs, std::string& error);

    struct Callbacks;  // the connection's closures, freed by its last callback

private:
    Connection() = default;
    void* m_Nc = nullptr;  // natsConnection
    void* m_Js = nullptr;  // jsCtx
    std::shared_ptr<CredentialSource> m_Source;  // read by the client while it signs in
    Callbacks* m_Callbacks = nullptr;
    int m_RequestTimeoutMs = 5000;
};

// The last error text of the NATS client on this thread.
std::string LastError();

}  // namespace plat::natsio
