// The room service's use of the NATS C client. Every callback's closure is freed by the client's
// own "done with it" callback, never by us, because the client may call in after a close returns.
#include "platform/room/nats/NatsClient.h"

#include <nats/nats.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace plat::natsio {

namespace {
// The class holds its client handles as void pointers. These casts check nothing, so each may only
// be given the member its matching open call filled.
natsConnection* Nc(void* p) { return static_cast<natsConnection*>(p); }
jsCtx* Js(void* p) { return static_cast<jsCtx*>(p); }
kvStore* Kv(void* p) { return static_cast<kvStore*>(p); }

// Copies everything out of the client's message, so the result outlives m and the caller can
// destroy m at once. Missing parts leave the field at its default: no reply subject gives an empty
// m_Reply, no payload an empty m_Data.
Message ToMessage(natsMsg* m) {
    Message out;
    if (const char* s = natsMsg_GetSubject(m)) out.m_Subject = s;
    if (const char* r = natsMsg_GetReply(m)) out.m_Reply = r;
    const char* data = natsMsg_GetData(m);
    const int len = natsMsg_GetDataLength(m);
    if (data && len > 0) out.m_Data.assign(data, data + len);
    out.m_NoResponders = natsMsg_IsNoResponders(m);
    const char** keys = nullptr;
    int count = 0;
    // A message without headers makes this call fail, which leaves m_HasHeaders and m_KvOperation
    // untouched.
    if (natsMsgHeader_Keys(m, &keys, &count) == NATS_OK) {
        out.m_HasHeaders = count > 0;
        // Only the array of pointers is ours to free; the key strings it points to still belong to
        // the message.
        free(static_cast<void*>(keys));
        const char* op = nullptr;
        // Key-value buckets put this header on delete and purge markers and not on ordinary puts,
        // so an empty m_KvOperation means a plain value.
        if (natsMsgHeader_Get(m, "KV-Operation", &op) == NATS_OK && op) out.m_KvOperation = op;
    }
    // A message delivered by JetStream carries its stream position in a reply subject that starts
    // this way. Checking the prefix first avoids asking for metadata on core messages, whose
    // sequence and timestamp stay at their defaults. ReadStream relies on the sequence set here to
    // know where to stop.
    if (out.m_Reply.rfind("$JS.ACK.", 0) == 0) {
        jsMsgMetaData* meta = nullptr;
        if (natsMsg_GetMetaData(&meta, m) == NATS_OK && meta) {
            out.m_StreamSequence = meta->Sequence.Stream;
            out.m_TimestampNs = meta->Timestamp;
            jsMsgMetaData_Destroy(meta);
        }
    }
    return out;
}

// Runs on one of the client's delivery threads, with the heap-allocated handler as closure. The
// native message is copied and destroyed before the handler runs, so the handler owns a plain
// Message. A handler that blocks holds up other subscriptions served by the same thread.
void OnMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    Message m = ToMessage(msg);
    natsMsg_Destroy(msg);
    (*static_cast<MessageHandler*>(closure))(std::move(m));
}

// Answers a request with an empty payload, which tells the asker just that someone is there. A
// message without a reply subject is dropped, as there is nowhere to send the answer.
void OnRequest(natsConnection* nc, natsSubscription*, natsMsg* msg, void*) {
    if (const char* reply = natsMsg_GetReply(msg)) natsConnection_Publish(nc, reply, nullptr, 0);
    natsMsg_Destroy(msg);
}

// The client calls this once no more deliveries can reach the handler, which makes it the one
// place where a live subscription's closure may be deleted.
void OnSubscriptionDone(void* closure) { delete static_cast<MessageHandler*>(closure); }

// Called at every sign-in, reconnects included, so it asks the source afresh and a renewed token
// is picked up without reopening. The copy must come from the C allocator because the client frees
// it.
natsStatus OnUserJwt(char** jwt, char** /*errorText*/, void* closure) {
    *jwt = strdup(static_cast<CredentialSource*>(closure)->Get().m_Jwt.c_str());
    return *jwt ? NATS_OK : NATS_NO_MEMORY;
}

// Proves possession of the seed by signing the server's nonce. The seed is read from the source
// each time, so it follows a renewal just as the token in OnUserJwt does. Signature and error text
// are allocated with malloc and strdup, since the client releases them with free.
natsStatus OnSignNonce(char** errorText, unsigned char** signature, int* length, const char* nonce, void* closure) {
    // The caller is C code and cannot take a C++ exception, so a bad seed is turned into a status
    // and a text.
    try {
        const NKey key = NKey::FromSeed(static_cast<CredentialSource*>(closure)->Get().m_Seed);
        const Ed25519Signature sig = key.Sign(std::string_view(nonce));
        *signature = static_cast<unsigned char*>(malloc(sig.size()));
        if (!*signature) return NATS_NO_MEMORY;
        std::memcpy(*signature, sig.data(), sig.size());
        *length = static_cast<int>(sig.size());
        return NATS_OK;
    } catch (const NKeyError& e) {
        *errorText = strdup(e.what());
        return NATS_ERR;
    }
}
}  // namespace

// The single closure shared by the connection events, the reconnect delay and the publish acks. It
// is separate from Connection because the client may still call in after that object is gone;
// OnClosed deletes it. Open fills it by position, so the order of the fields here must match the
// initializer there.
struct Connection::Callbacks {
    std::function<void()> m_OnClosed, m_OnDisconnected, m_OnReconnected;
    std::function<void(const std::string&)> m_OnError;
    PublishAckHandler m_OnPublishAck;
    int m_ReconnectMinMs = 100, m_ReconnectMaxMs = 4000;
    std::shared_ptr<CredentialSource> m_Source;  // kept while the client may still sign in
};

namespace {
using Callbacks = Connection::Callbacks;

// The last callback of a connection: the closure goes with it.
void OnClosed(natsConnection*, void* closure) {
    auto* c = static_cast<Callbacks*>(closure);
    // The handler runs before the delete because the function object being called lives inside c.
    if (c->m_OnClosed) c->m_OnClosed();
    delete c;
}

void OnDisconnected(natsConnection*, void* closure) {
    auto* c = static_cast<Callbacks*>(closure);
    if (c->m_OnDisconnected) c->m_OnDisconnected();
}

void OnReconnected(natsConnection*, void* closure) {
    auto* c = static_cast<Callbacks*>(closure);
    if (c->m_OnReconnected) c->m_OnReconnected();
}

// Reports errors that belong to no particular call. The text is the status name, followed by a
// colon and the connection's last error when there is one.
void OnAsyncError(natsConnection* nc, natsSubscription*, natsStatus status, void* closure) {
    auto* c = static_cast<Callbacks*>(closure);
    if (!c->m_OnError) return;
    const char* text = nullptr;
    natsConnection_GetLastError(nc, &text);
    c->m_OnError(std::string(natsStatus_GetText(status)) + (text ? std::string(": ") + text : std::string()));
}

// Attempts after a loss wait twice as long each time, up to the most, with a little jitter.
int64_t OnReconnectDelay(natsConnection*, int attempts, void* closure) {
    auto* c = static_cast<Callbacks*>(closure);
    // Each attempt after the first doubles the wait. With a minimum of 100 and a maximum of 4000,
    // attempt 3 doubles twice to 400, and attempt 7 reaches 6400 and is cut to 4000. Stopping the
    // loop at the maximum also keeps a very large attempt count from overflowing.
    std::int64_t wait = c->m_ReconnectMinMs;
    for (int i = 1; i < attempts && wait < c->m_ReconnectMaxMs; ++i) wait *= 2;
    wait = std::min<std::int64_t>(wait, c->m_ReconnectMaxMs);
    if (attempts <= 1) return 0;  // the first attempt at once: most losses are a restart or a renewal
    // The jitter is added after the cut, so the result can pass the maximum by up to a quarter: a
    // wait of 400 becomes 400 to 500, and 4000 becomes 4000 to 5000. It keeps many clients that
    // lost the same server from returning in step.
    return wait + (std::rand() % (1 + wait / 4));
}

// Receives the outcome of each PublishAsync. On success pa is set and gives the stream sequence;
// on failure pae says why. The message is handed to this callback for good, so it is destroyed
// even when no handler is set.
void OnPublishAck(jsCtx*, natsMsg* msg, jsPubAck* pa, jsPubAckErr* pae, void* closure) {
    auto* c = static_cast<Callbacks*>(closure);
    if (c->m_OnPublishAck) {
        PublishAck ack;
        // The subject is what lets the handler match the ack to what it published.
        if (const char* s = natsMsg_GetSubject(msg)) ack.m_Subject = s;
        ack.m_Ok = pa != nullptr;
        if (pa) ack.m_Sequence = pa->Sequence;
        if (pae) {
            ack.m_Error = pae->ErrText ? pae->ErrText : natsStatus_GetText(pae->Err);
            // Singles out a failed expectLastSequence check, meaning that something else was
            // written to the stream first, from failures such as a timeout.
            ack.m_WrongLastSequence = pae->ErrCode == JSStreamWrongLastSequenceErr;
        }
        c->m_OnPublishAck(std::move(ack));
    }
    natsMsg_Destroy(msg);
}

// Messages of every subscription in the process are handed over by a small pool of the
// client's threads (one per subscription would be thousands in a process with many clients).
void SizeDeliveryPool() {
    // The pool is shared by the whole process, so only the first connection sets its size, however
    // many are opened and from whichever thread.
    static std::once_flag once;
    std::call_once(once, [] {
        const unsigned cores = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 2
        // threads, and a 64-core machine gets 16.
        nats_SetMessageDeliveryPoolSize(static_cast<int>(std::clamp(cores, 2u, 16u)));
    });
}

// Splits a comma-separated list, trims spaces and drops empty items: "a, b,,c " gives a, b and c.
// A trailing comma leaves start equal to the size, where substr is still valid and yields an empty
// item.
std::vector<std::string> SplitUrls(const std::string& urls) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= urls.size()) {
        const std::size_t comma = urls.find(',', start);
        std::string u = urls.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // For an item of spaces only, the search returns npos and this erases the whole string.
        // The next search then also returns npos, which plus one wraps to 0, so erasing from there
        // is harmless.
        u.erase(0, u.find_first_not_of(' '));
        u.erase(u.find_last_not_of(' ') + 1);
        if (!u.empty()) out.push_back(u);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}
}  // namespace

// The client keeps its last error per thread, so this must be called on the thread that saw the
// failure and before another client call replaces the text.
std::string LastError() {
    const char* e = nats_GetLastError(nullptr);
    return e ? std::string(e) : std::string();
}

// --- Subscription

Subscription::~Subscription() {
    // Unsubscribing stops new deliveries; destroying releases our reference. Neither waits for a
    // handler already running, which is why the handler is deleted in OnSubscriptionDone and not
    // here.
    natsSubscription_Unsubscribe(static_cast<natsSubscription*>(m_Sub));
    natsSubscription_Destroy(static_cast<natsSubscription*>(m_Sub));
}

// --- Connection

std::unique_ptr<Connection> Connection::Open(const Options& options, ConnectOutcome& outcome, std::string& error) {
    SizeDeliveryPool();
    std::unique_ptr<Connection> c(new Connection());
    // A caller's source can be shared and renewed while connected; without one, the fixed
    // credentials are wrapped so that the sign-in callbacks have a single path.
    c->m_Source = options.m_Source ? options.m_Source : std::make_shared<CredentialSource>(options.m_Credentials);
    c->m_RequestTimeoutMs = options.m_RequestTimeoutMs;
    natsOptions* o = nullptr;
    if (natsOptions_Create(&o) != NATS_OK) {
        outcome = ConnectOutcome::Failed;
        error = LastError();
        return nullptr;
    }
    auto* callbacks = new Callbacks{options.m_OnClosed, options.m_OnDisconnected, options.m_OnReconnected,
                                    options.m_OnError,  options.m_OnPublishAck,   options.m_ReconnectMinMs,
                                    options.m_ReconnectMaxMs, c->m_Source};
    const std::vector<std::string> urls = SplitUrls(options.m_Url);
    std::vector<const char*> servers;
    // These pointers borrow from urls, which therefore must not change or go away before the
    // options have taken them.
    for (const std::string& u : urls) servers.push_back(u.c_str());
    if (servers.size() > 1) natsOptions_SetServers(o, servers.data(), static_cast<int>(servers.size()));
    else natsOptions_SetURL(o, options.m_Url.c_str());
    if (!options.m_Name.empty()) natsOptions_SetName(o, options.m_Name.c_str());
    natsOptions_SetTimeout(o, options.m_TimeoutMs);
    natsOptions_SetAllowReconnect(o, options.m_Reconnect);
    if (options.m_Reconnect) {
        // A negative count means the client never gives up reconnecting; the pace then comes from
        // OnReconnectDelay.
        natsOptions_SetMaxReconnect(o, -1);
        natsOptions_SetCustomReconnectDelay(o, OnReconnectDelay, callbacks);
        // While the connection is down, publishes collect in this buffer of 8 MiB (8 times 1048576
        // bytes). Once it is full, Publish starts to return false.
        natsOptions_SetReconnectBufSize(o, 8 << 20);
        // With several servers the order is shuffled, which spreads clients over the cluster.
        natsOptions_SetNoRandomize(o, servers.size() <= 1);
    }
    natsOptions_UseGlobalMessageDelivery(o, true);
    // The client gets raw pointers to the source. They stay valid because callbacks also holds a
    // shared reference, released only in OnClosed, even if the Connection is destroyed first.
    natsOptions_SetUserCredentialsCallbacks(o, OnUserJwt, c->m_Source.get(), OnSignNonce, c->m_Source.get());
    natsOptions_SetClosedCB(o, OnClosed, callbacks);
    natsOptions_SetDisconnectedCB(o, OnDisconnected, callbacks);
    natsOptions_SetReconnectedCB(o, OnReconnected, callbacks);
    natsOptions_SetErrorHandler(o, OnAsyncError, callbacks);
    // The C client sends no signature at all when its first byte is zero (1 in 256 nonces), and
    // the server refuses the sign-in: a refused sign-in is tried again with a fresh nonce.
    natsConnection* nc = nullptr;
    natsStatus s = NATS_ERR;
    // If a signature goes unsent once in 256 tries, four in a row happen about once in 4.3 billion
    // sign-ins. Credentials that are really bad are refused all four times and end as
    // AuthenticationFailed.
    for (int attempt = 0; attempt < 4; ++attempt) {
        s = natsConnection_Connect(&nc, o);
        if (s == NATS_OK) break;
        error = LastError();
        if (error.empty()) error = natsStatus_GetText(s);
        // A refusal can also arrive as plain server text under another status. The first letter is
        // left out of the search so that both capitalised and lower-case wording match.
        const bool refused = s == NATS_CONNECTION_AUTH_FAILED || error.find("uthorization") != std::string::npos ||
                             error.find("uthentication") != std::string::npos;
        outcome = refused ? ConnectOutcome::AuthenticationFailed : ConnectOutcome::Failed;
        if (!refused) break;
    }
    // The connection keeps its own copy of the options, so ours can go whether or not connecting
    // worked.
    natsOptions_Destroy(o);
    if (s != NATS_OK) {
        delete callbacks;  // no connection, so nobody calls it
        return nullptr;
    }
    // From here c owns the connection. If JetStream setup fails below, destroying c closes it and
    // OnClosed deletes callbacks, so that path must not delete them itself.
    c->m_Nc = nc;
    c->m_Callbacks = callbacks;
    jsOptions jo;
    jsOptions_Init(&jo);
    jo.Wait = options.m_RequestTimeoutMs;
    jo.PublishAsync.AckHandler = OnPublishAck;
    jo.PublishAsync.AckHandlerClosure = callbacks;
    jo.PublishAsync.MaxPending = options.m_MaxPendingPublishes;
    jsCtx* js = nullptr;
    if (natsConnection_JetStream(&js, nc, &jo) != NATS_OK) {
        outcome = ConnectOutcome::Failed;
        error = "no JetStream: " + LastError();
        return nullptr;
    }
    c->m_Js = js;
    outcome = ConnectOutcome::Connected;
    return c;
}

// The JetStream context is built on the connection, so it is released first. Destroying the
// connection closes it; m_Callbacks is left alone because OnClosed deletes it, possibly later on
// another thread.
Connection::~Connection() {
    if (m_Js) jsCtx_Destroy(Js(m_Js));
    if (m_Nc) natsConnection_Destroy(Nc(m_Nc));
}

// True means that the client accepted the message, not that the server or a subscriber has it;
// Flush waits for the server. A non-empty reply tells receivers where to answer.
bool Connection::Publish(const std::string& subject, std::span<const std::uint8_t> data, const std::string& reply) {
    const natsStatus s =
        reply.empty() ? natsConnection_Publish(Nc(m_Nc), subject.c_str(), data.data(), static_cast<int>(data.size()))
                      : natsConnection_PublishRequest(Nc(m_Nc), subject.c_str(), reply.c_str(), data.data(),
                                                      static_cast<int>(data.size()));
    return s == NATS_OK;
}

namespace {
// Common end of the subscribe methods, deciding who owns the handler. If subscribing failed, the
// client never took the closure and it is deleted here. Once the completion callback is set it
// belongs to the client, and nothing after that point may delete it.
std::unique_ptr<Subscription> Finish(natsStatus s, natsSubscription* sub, MessageHandler* closure,
                                     std::unique_ptr<Subscription> (*make)(natsSubscription*)) {
    if (s != NATS_OK || !sub) {
        delete closure;
        return nullptr;
    }
    if (natsSubscription_SetOnCompleteCB(sub, OnSubscriptionDone, closure) != NATS_OK) {
        // Without the "done" callback the closure cannot be freed safely: keep it for the process.
        natsSubscription_Unsubscribe(sub);
        natsSubscription_Destroy(sub);
        return nullptr;
    }
    // Deliveries in the client's queue are not capped by number or bytes: the worker bounds
    // what it keeps itself (a capped queue here would drop messages without a word).
    natsSubscription_SetPendingLimits(sub, -1, -1);
    return make(sub);
}

std::unique_ptr<Subscription> Make(natsSubscription* p) { return std::unique_ptr<Subscription>(new Subscription(p)); }
}  // namespace

std::unique_ptr<Subscription> Connection::Subscribe(const std::string& subject, MessageHandler handler) {
    auto* closure = new MessageHandler(std::move(handler));
    natsSubscription* sub = nullptr;
    const natsStatus s = natsConnection_Subscribe(&sub, Nc(m_Nc), subject.c_str(), OnMessage, closure);
    return Finish(s, sub, closure, Make);
}

// Subscribers that name the same queue share the work: the server gives each message to one of
// them.
std::unique_ptr<Subscription> Connection::QueueSubscribe(const std::string& subject, const std::string& queue,
                                                         MessageHandler handler) {
    auto* closure = new MessageHandler(std::move(handler));
    natsSubscription* sub = nullptr;
    const natsStatus s = natsConnection_QueueSubscribe(&sub, Nc(m_Nc), subject.c_str(), queue.c_str(), OnMessage, closure);
    return Finish(s, sub, closure, Make);
}

// Makes this connection respond to a subject by itself through OnRequest. There is no closure, so
// unlike the others it needs no completion callback and bypasses Finish.
std::unique_ptr<Subscription> Connection::Answer(const std::string& subject) {
    natsSubscription* sub = nullptr;
    if (natsConnection_Subscribe(&sub, Nc(m_Nc), subject.c_str(), OnRequest, nullptr) != NATS_OK || !sub) return nullptr;
    return std::unique_ptr<Subscription>(new Subscription(sub));
}

// Follows a stream in order and without acks; when the client notices a gap, it recreates the
// consumer and resumes from there. With lastPerSubject the handler first gets the newest message
// of each matching subject instead of the whole history, then whatever is published next.
std::unique_ptr<Subscription> Connection::SubscribeOrdered(const std::string& stream, const std::string& subject,
                                                           MessageHandler handler, bool lastPerSubject) {
    auto* closure = new MessageHandler(std::move(handler));
    jsSubOptions so;
    jsSubOptions_Init(&so);
    so.Stream = stream.c_str();
    so.Ordered = true;
    if (lastPerSubject) so.Config.DeliverPolicy = js_DeliverLastPerSubject;
    jsErrCode err = static_cast<jsErrCode>(0);
    natsSubscription* sub = nullptr;
    const natsStatus s = js_Subscribe(&sub, Js(m_Js), subject.c_str(), OnMessage, closure, nullptr, &so, &err);
    return Finish(s, sub, closure, Make);
}

// Gives three outcomes: a reply, a Message with m_NoResponders set when nobody listens on the
// subject, and nullopt for a timeout or other failure. Callers must check m_NoResponders before
// reading an empty payload as an answer.
std::optional<Message> Connection::Request(const std::string& subject, std::span<const std::uint8_t> data, int timeoutMs) {
    natsMsg* reply = nullptr;
    const natsStatus s = natsConnection_Request(&reply, Nc(m_Nc), subject.c_str(), data.data(),
                                                static_cast<int>(data.size()), timeoutMs);
    if (s == NATS_NO_RESPONDERS) {
        Message m;
        m.m_NoResponders = true;
        if (reply) natsMsg_Destroy(reply);
        return m;
    }
    if (s != NATS_OK || !reply) return std::nullopt;
    Message m = ToMessage(reply);
    natsMsg_Destroy(reply);
    return m;
}

// Returns a fresh unique subject for replies, or an empty string on failure. An empty reply makes
// Publish send without one, so check the result before using it.
std::string Connection::NewInbox() {
    natsInbox* inbox = nullptr;
    if (natsInbox_Create(&inbox) != NATS_OK) return {};
    std::string out(reinterpret_cast<const char*>(inbox));
    natsInbox_Destroy(inbox);
    return out;
}

// Waits for a round trip to the server, which by then has received everything published earlier on
// this connection.
bool Connection::Flush(int timeoutMs) { return natsConnection_FlushTimeout(Nc(m_Nc), timeoutMs) == NATS_OK; }

// Returns 0 when the id cannot be had, for instance while disconnected. The id belongs to the
// current server session and can change after a reconnect.
std::uint64_t Connection::ClientId() const {
    std::uint64_t cid = 0;
    return natsConnection_GetClientID(Nc(m_Nc), &cid) == NATS_OK ? cid : 0;
}

std::string Connection::ServerId() const {
    char id[256] = {0};
    return natsConnection_GetConnectedServerId(Nc(m_Nc), id, sizeof id) == NATS_OK ? std::string(id) : std::string();
}

bool Connection::IsConnected() const { return natsConnection_Status(Nc(m_Nc)) == NATS_CONN_STATUS_CONNECTED; }

// Publishes and blocks until the stream confirms storage. No responders means that no stream takes
// the subject, reported apart as NoStream so that the caller can tell a missing stream from a
// failed write.
Connection::PublishResult Connection::JsPublish(const std::string& subject, std::span<const std::uint8_t> data,
                                                std::uint64_t* sequence) {
    jsPubOptions po;
    jsPubOptions_Init(&po);
    po.MaxWait = m_RequestTimeoutMs;
    jsPubAck* ack = nullptr;
    jsErrCode err = static_cast<jsErrCode>(0);
    const natsStatus s = js_Publish(&ack, Js(m_Js), subject.c_str(), data.data(), static_cast<int>(data.size()), &po, &err);
    if (s == NATS_OK && ack) {
        if (sequence) *sequence = ack->Sequence;
        jsPubAck_Destroy(ack);
        return PublishResult::Ok;
    }
    if (ack) jsPubAck_Destroy(ack);
    return s == NATS_NO_RESPONDERS ? PublishResult::NoStream : PublishResult::Failed;
}

// True means only that the message was sent on its way; whether it was stored comes later through
// OnPublishAck. If expectLastSequence is 41, the server stores the message only while the stream's
// last sequence is still 41, and otherwise the ack has m_WrongLastSequence set.
bool Connection::PublishAsync(const std::string& subject, std::span<const std::uint8_t> data,
                              std::optional<std::uint64_t> expectLastSequence) {
    jsPubOptions po;
    jsPubOptions_Init(&po);
    if (expectLastSequence) po.ExpectLastSeq = *expectLastSequence;
    natsMsg* msg = nullptr;
    if (natsMsg_Create(&msg, subject.c_str(), nullptr, reinterpret_cast<const char*>(data.data()),
                       static_cast<int>(data.size())) != NATS_OK)
        return false;
    // A stream's first record cannot name a last sequence of 0 by this option: it is the
    // creation, published alone and awaited (JsPublish).
    const natsStatus s = js_PublishMsgAsync(Js(m_Js), &msg, &po);
    // On success the client takes the message and sets msg to null; on failure it may leave it
    // with us.
    if (msg) natsMsg_Destroy(msg);
    return s == NATS_OK;
}

bool Connection::AddStream(const StreamSpec& spec, std::string& error) {
    std::vector<const char*> subjects;
    for (const std::string& s : spec.m_Subjects) subjects.push_back(s.c_str());
    jsStreamConfig c;
    jsStreamConfig_Init(&c);
    c.Name = spec.m_Name.c_str();
    // The array and strings are borrowed from subjects and spec, both of which outlive the call
    // that sends the configuration.
    c.Subjects = subjects.data();
    c.SubjectsLen = static_cast<int>(subjects.size());
    c.Storage = spec.m_FileStorage ? js_FileStorage : js_MemoryStorage;
    c.MaxAge = spec.m_MaxAgeNs;
    c.MaxMsgs = spec.m_MaxMessages;
    c.MaxBytes = spec.m_MaxBytes;
    c.MaxMsgSize = spec.m_MaxMessageBytes;
    // Once a count or byte limit is reached, the server refuses new messages instead of dropping
    // old ones, so publishers see a failure.
    c.Discard = js_DiscardNew;  // a room's history is never cut from the front
    jsStreamInfo* si = nullptr;
    jsErrCode err = static_cast<jsErrCode>(0);
    const natsStatus s = js_AddStream(&si, Js(m_Js), &c, nullptr, &err);
    if (si) jsStreamInfo_Destroy(si);
    if (s != NATS_OK) error = LastError();
    return s == NATS_OK;
}

bool Connection::DeleteStream(const std::string& name) {
    jsErrCode err = static_cast<jsErrCode>(0);
    return js_DeleteStream(Js(m_Js), name.c_str(), nullptr, &err) == NATS_OK;
}

std::optional<StreamState> Connection::GetStreamState(const std::string& name) {
    jsStreamInfo* si = nullptr;
    jsErrCode err = static_cast<jsErrCode>(0);
    if (js_GetStreamInfo(&si, Js(m_Js), name.c_str(), nullptr, &err) != NATS_OK || !si) return std::nullopt;
    StreamState st{si->State.LastSeq, si->State.Msgs, si->State.Bytes};
    jsStreamInfo_Destroy(si);
    return st;
}

// Appends the stream's messages from the given sequence up to the last one present when the call
// starts. With from 4 and a last sequence of 10, it stops at 10 even if 11 arrives meanwhile. On
// false, out may already hold part of the messages.
bool Connection::ReadStream(const std::string& stream, std::uint64_t from, std::vector<Message>& out, int timeoutMs) {
    const std::optional<StreamState> state = GetStreamState(stream);
    if (!state) return false;
    // Nothing to read, which counts as success. Without this the loop would wait for a message
    // that may never come.
    if (state->m_LastSequence < from) return true;
    jsSubOptions so;
    jsSubOptions_Init(&so);
    so.Stream = stream.c_str();
    so.Ordered = true;
    so.Config.DeliverPolicy = js_DeliverByStartSequence;
    so.Config.OptStartSeq = from;
    jsErrCode err = static_cast<jsErrCode>(0);
    natsSubscription* sub = nullptr;
    if (js_SubscribeSync(&sub, Js(m_Js), ">", nullptr, &so, &err) != NATS_OK || !sub) return false;
    // Lifting the limits lets a long replay queue up in memory; with the default limits, a backlog
    // larger than they allow would lose messages.
    natsSubscription_SetPendingLimits(sub, -1, -1);
    bool ok = true;
    // One deadline covers the whole loop, and each wait gets only what is left of it. The state
    // query and the subscribe above are not counted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ok = false;
            break;
        }
        natsMsg* m = nullptr;
        if (natsSubscription_NextMsg(&m, sub, left.count()) != NATS_OK || !m) {
            ok = false;
            break;
        }
        Message msg = ToMessage(m);
        natsMsg_Destroy(m);
        const std::uint64_t seq = msg.m_StreamSequence;
        if (seq >= from) out.push_back(std::move(msg));
        if (seq >= state->m_LastSequence) break;
    }
    natsSubscription_Unsubscribe(sub);
    natsSubscription_Destroy(sub);
    return ok;
}

// Creates a consumer that pushes to a fixed subject without acks, so whoever listens there must
// notice gaps by sequence. The server removes it after m_InactiveNs without interest.
bool Connection::AddConsumer(const ConsumerSpec& spec, std::string& error) {
    jsConsumerConfig c;
    jsConsumerConfig_Init(&c);
    c.Name = spec.m_Name.c_str();
    c.DeliverSubject = spec.m_DeliverSubject.c_str();
    c.AckPolicy = js_AckNone;
    // A start of 0 or 1 means the whole stream and must go without a start sequence, which the
    // server accepts only with the by-sequence policy. A start of 7 sends that policy with 7.
    c.DeliverPolicy = spec.m_StartSequence <= 1 ? js_DeliverAll : js_DeliverByStartSequence;
    c.OptStartSeq = spec.m_StartSequence <= 1 ? 0 : spec.m_StartSequence;
    c.InactiveThreshold = spec.m_InactiveNs;
    c.MemoryStorage = true;  // its position matters only while it delivers
    jsConsumerInfo* ci = nullptr;
    jsErrCode err = static_cast<jsErrCode>(0);
    const natsStatus s = js_AddConsumer(&ci, Js(m_Js), spec.m_Stream.c_str(), &c, nullptr, &err);
    if (ci) jsConsumerInfo_Destroy(ci);
    if (s != NATS_OK) error = LastError();
    return s == NATS_OK;
}

bool Connection::DeleteConsumer(const std::string& stream, const std::string& name) {
    jsErrCode err = static_cast<jsErrCode>(0);
    return js_DeleteConsumer(Js(m_Js), stream.c_str(), name.c_str(), nullptr, &err) == NATS_OK;
}

// Opens the bucket, or creates it if it does not exist. maxAgeNs applies only on creation; an
// existing bucket keeps its own setting. The error text counts only when null is returned.
std::unique_ptr<Bucket> Connection::OpenBucket(const std::string& name, std::int64_t maxAgeNs, std::string& error) {
    // JetStream may not answer yet (a server just started, a cluster electing its leader):
    // ask again for as long as a request may take.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_RequestTimeoutMs);
    // The first attempt runs even with a timeout of zero. Later ones come 20 ms apart, and a call
    // begun just before the deadline may finish after it.
    for (int attempt = 0; attempt == 0 || std::chrono::steady_clock::now() < deadline; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kvStore* kv = nullptr;
        natsStatus s = js_KeyValue(&kv, Js(m_Js), name.c_str());
        if (s == NATS_OK) return std::unique_ptr<Bucket>(new Bucket(kv));
        error = natsStatus_GetText(s) + std::string(": ") + LastError();
        // Only a definite "not found" leads to creation; any other failure is retried, as the
        // bucket may well exist.
        if (s != NATS_NOT_FOUND) continue;
        kvConfig c;
        kvConfig_Init(&c);
        c.Bucket = name.c_str();
        // One revision per key is kept: readers want the current value, and Update needs only its
        // revision.
        c.History = 1;
        c.TTL = maxAgeNs;
        c.StorageType = js_FileStorage;
        s = js_CreateKeyValue(&kv, Js(m_Js), &c);
        if (s == NATS_OK) return std::unique_ptr<Bucket>(new Bucket(kv));
        // Another client may be making it at the same moment: open it once more.
        error = natsStatus_GetText(s) + std::string(": ") + LastError();
    }
    return nullptr;
}

// --- Bucket

Bucket::~Bucket() { kvStore_Destroy(Kv(m_Kv)); }

// A deleted key gives NotFound just like one never written. The entry is filled only when Ok is
// returned.
Bucket::Status Bucket::Get(const std::string& key, Entry& entry) {
    kvEntry* e = nullptr;
    const natsStatus s = kvStore_Get(&e, Kv(m_Kv), key.c_str());
    if (s == NATS_NOT_FOUND) return Status::NotFound;
    if (s != NATS_OK || !e) return Status::Failed;
    entry.m_Key = kvEntry_Key(e);
    const char* v = static_cast<const char*>(kvEntry_Value(e));
    // An empty value may come as a null pointer, which assign must not be given; it becomes an
    // empty string.
    entry.m_Value.assign(v ? v : "", v ? static_cast<std::size_t>(kvEntry_ValueLen(e)) : 0);
    entry.m_Revision = kvEntry_Revision(e);
    entry.m_CreatedNs = kvEntry_Created(e);
    kvEntry_Destroy(e);
    return Status::Ok;
}

// Writes only if the key has no current value. On failure it reads the key to tell the cases
// apart: a readable value gives Exists, anything else Failed.
Bucket::Status Bucket::Create(const std::string& key, const std::string& value, std::uint64_t* revision) {
    std::uint64_t rev = 0;
    if (kvStore_Create(&rev, Kv(m_Kv), key.c_str(), value.data(), static_cast<int>(value.size())) == NATS_OK) {
        if (revision) *revision = rev;
        return Status::Ok;
    }
    Entry e;
    return Get(key, e) == Status::Ok ? Status::Exists : Status::Failed;
}

// Compare and swap: writes only if the key's revision is still last. After a failure the key is
// read again. With last at 5, a current revision of 8 or a missing key is a Conflict, so the
// caller should reread; a revision still at 5, or a failed read, is Failed.
Bucket::Status Bucket::Update(const std::string& key, const std::string& value, std::uint64_t last,
                              std::uint64_t* revision) {
    std::uint64_t rev = 0;
    if (kvStore_Update(&rev, Kv(m_Kv), key.c_str(), value.data(), static_cast<int>(value.size()), last) == NATS_OK) {
        if (revision) *revision = rev;
        return Status::Ok;
    }
    Entry e;
    const Status now = Get(key, e);
    if (now == Status::NotFound || (now == Status::Ok && e.m_Revision != last)) return Status::Conflict;
    return Status::Failed;
}

// Overwrites whatever is there without checking the revision; use Update where another writer's
// change must not be lost.
Bucket::Status Bucket::Put(const std::string& key, const std::string& value, std::uint64_t* revision) {
    std::uint64_t rev = 0;
    if (kvStore_Put(&rev, Kv(m_Kv), key.c_str(), value.data(), static_cast<int>(value.size())) != NATS_OK)
        return Status::Failed;
    if (revision) *revision = rev;
    return Status::Ok;
}

Bucket::Status Bucket::Delete(const std::string& key) {
    return kvStore_Delete(Kv(m_Kv), key.c_str()) == NATS_OK ? Status::Ok : Status::Failed;
}

// Collects current values by watching the keys until the initial set is done. Entries are
// appended, and a Failed result may leave some of them in the list.
Bucket::Status Bucket::List(const std::string& prefix, std::vector<Entry>& entries) {
    kvWatchOptions wo;
    kvWatchOptions_Init(&wo);
    wo.IgnoreDeletes = true;
    kvWatcher* w = nullptr;
    // The wildcard counts only as a whole token, so prefix must be empty or end with a dot: "a."
    // watches "a.>", which matches "a.b" and "a.b.c".
    if (kvStore_Watch(&w, Kv(m_Kv), (prefix + ">").c_str(), &wo) != NATS_OK) return Status::Failed;
    Status result = Status::Ok;
    for (;;) {
        kvEntry* e = nullptr;
        // The 5000 ms limit applies to each entry, not to the whole listing, so a large bucket may
        // take longer in total.
        if (kvWatcher_Next(&e, w, 5000) != NATS_OK) {
            result = Status::Failed;
            break;
        }
        if (!e) break;  // every current value has come
        if (kvEntry_Operation(e) == kvOp_Put) {
            Entry out;
            out.m_Key = kvEntry_Key(e);
            const char* v = static_cast<const char*>(kvEntry_Value(e));
            out.m_Value.assign(v ? v : "", v ? static_cast<std::size_t>(kvEntry_ValueLen(e)) : 0);
            out.m_Revision = kvEntry_Revision(e);
            out.m_CreatedNs = kvEntry_Created(e);
            entries.push_back(std::move(out));
        }
        kvEntry_Destroy(e);
    }
    kvWatcher_Destroy(w);
    return result;
}

}  // namespace plat::natsio
