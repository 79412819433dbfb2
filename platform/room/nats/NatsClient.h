// A small C++ face of the NATS C client for the room service: a connection that signs in with a
// user JWT and nkey, core publish and subscribe, ordered JetStream consumers, JetStream publish
// with its acknowledgement, streams, and key-value buckets with compare-and-set. Message
// handlers run on the client's threads and may outlive nothing but what they capture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/room/auth/NatsDeployment.h"

namespace plat::natsio {

struct Message {
    std::string m_Subject;
    std::string m_Reply;
    std::vector<std::uint8_t> m_Data;
    bool m_HasHeaders = false;    // any header at all (the room's own messages carry none)
    bool m_NoResponders = false;  // the answer to a request nobody listens to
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

private:
    friend class Connection;
    explicit Subscription(void* sub) : m_Sub(sub) {}
    void* m_Sub;  // natsSubscription
};

struct StreamSpec {
    std::string m_Name;
    std::vector<std::string> m_Subjects;
    std::int64_t m_MaxAgeNs = 0;
    std::int64_t m_MaxMessages = -1;
    std::int64_t m_MaxBytes = -1;  // reserved from the server's storage when set
    std::int32_t m_MaxMessageBytes = -1;
    bool m_FileStorage = true;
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

class Connection {
public:
    struct Options {
        std::string m_Url;
        NatsUserCredentials m_Credentials;
        int m_TimeoutMs = 5000;
        int m_RequestTimeoutMs = 5000;  // JetStream requests and acknowledgements
        // The connection is over (closed, or lost: it does not reconnect). Runs on a client thread.
        std::function<void()> m_OnClosed;
        // The server refused something after the fact (a permission violation). Client thread.
        std::function<void(const std::string&)> m_OnError;
    };

    // Connects and signs in; null with `outcome` and `error` set when that fails.
    static std::unique_ptr<Connection> Open(const Options& options, ConnectOutcome& outcome, std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Publish(const std::string& subject, std::span<const std::uint8_t> data, const std::string& reply = {});
    std::unique_ptr<Subscription> Subscribe(const std::string& subject, MessageHandler handler);
    // Answers every request on `subject` at once with an empty reply (a sign of life).
    std::unique_ptr<Subscription> Answer(const std::string& subject);
    // Every message of `stream` on `subject` from its first, in order, without acknowledgements.
    std::unique_ptr<Subscription> SubscribeOrdered(const std::string& stream, const std::string& subject,
                                                   MessageHandler handler);
    std::string NewInbox();
    // The C client's connection, for what this face does not offer (tests).
    void* NativeHandle() const { return m_Nc; }
    // Sends everything buffered and waits for the server's answer.
    bool Flush(int timeoutMs);

    enum class PublishResult { Ok, NoStream, Failed };
    PublishResult JsPublish(const std::string& subject, std::span<const std::uint8_t> data,
                            std::uint64_t* sequence = nullptr);
    bool AddStream(const StreamSpec& spec, std::string& error);
    bool DeleteStream(const std::string& name);
    // Opens the bucket, making it when it does not exist yet.
    std::unique_ptr<Bucket> OpenBucket(const std::string& name, std::int64_t maxAgeNs, std::string& error);

private:
    Connection() = default;
    void* m_Nc = nullptr;  // natsConnection
    void* m_Js = nullptr;  // jsCtx
    std::unique_ptr<NatsUserCredentials> m_Credentials;  // read by the client while it signs in
    int m_RequestTimeoutMs = 5000;
};

// The last error text of the NATS client on this thread.
std::string LastError();

}  // namespace plat::natsio
