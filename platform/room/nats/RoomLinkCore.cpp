// One player's link to the room authority: requests, answers, records and their confirmation.
#include "platform/room/nats/RoomLinkCore.h"

#include <algorithm>
#include <charconv>

#include "platform/room/auth/RoomSubjects.h"

namespace plat {

using namespace roomnats;

namespace {
// Drives one player's membership of a room as a state machine without a thread or socket:
// operations, answers, deliveries and timer ticks come in, and messages, events and log lines go
// out through the RoomLinkIo. A session finds or creates a room, enters it, is admitted by an
// answer and counts as joined once the room's records say so. Records are applied strictly in
// stream order, and a gap leads to a resume request from the last one applied. Operations stay
// pending until a record or an acknowledgement confirms them. Handlers mostly change state and
// then call Tick, which does the sending, repeating and giving up.
constexpr std::size_t kClockSamples = 8;
// Limits the leaves still being confirmed; a leave beyond it is not followed up.
constexpr std::size_t kMaxZombies = 16;

// Advances the state by a fixed odd step and mixes the result, so one seed gives one repeatable
// series. Join tokens are drawn from it.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

template <typename T>
bool Number(std::string_view s, T& out) {
    // The whole text must be a number in range: "12" passes, while "", "12a" and a value too large
    // for T fail.
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string WhatOf(const RoomOp& op) {
    if (const auto* rpc = std::get_if<RoomOpRpc>(&op)) return "\"" + rpc->m_Method + "\"";
    if (const auto* p = std::get_if<RoomOpSetProperty>(&op)) return "the property \"" + p->m_Key + "\"";
    if (std::holds_alternative<RoomOpSetVisible>(op)) return "a visibility change";
    if (const auto* o = std::get_if<RoomOpInstantiate>(&op)) return "the room object \"" + o->m_TemplateName + "\"";
    if (std::holds_alternative<RoomOpSetSeats>(op)) return "the room's seats";
    return "the leave";
}

// Tells whether a record is expected to come back for the operation. Calls to other targets and
// the leave are confirmed by an acknowledgement alone, so a missing record is no sign of a gap for
// them.
bool IsStoredOp(const RoomOp& op) {
    if (const auto* rpc = std::get_if<RoomOpRpc>(&op))
        return rpc->m_Target == RoomRpcTarget::AllBufferedViaServer || rpc->m_Target == RoomRpcTarget::AllViaServer;
    return !std::holds_alternative<RoomOpLeaveRoom>(op);
}
}  // namespace

std::optional<DeliveryInfo> ParseDeliveryReply(std::string_view reply) {
    std::vector<std::string_view> t;
    while (true) {
        const std::size_t dot = reply.find('.');
        t.push_back(reply.substr(0, dot));
        if (dot == std::string_view::npos) break;
        reply.remove_prefix(dot + 1);
        // Bounds the work on a reply subject with very many dots.
        if (t.size() > 16) return std::nullopt;
    }
    if (t.size() < 9 || t[0] != "$JS" || t[1] != "ACK") return std::nullopt;
    // "$JS.ACK.<stream>.<consumer>.<delivered>.<stream seq>.<consumer seq>.<time>.<pending>", or the
    // form with a domain and an account hash before the stream (and a token after).
    const std::size_t base = t.size() == 9 ? 2 : t.size() >= 11 ? 4 : 0;
    // Ten tokens fit neither form. With nine, the stream is token 2 and its sequence token 5; with
    // eleven or more, they are tokens 4 and 7. A stream sequence of 0 is refused below, since a
    // session uses 0 for "no record applied yet".
    if (base == 0) return std::nullopt;
    DeliveryInfo info;
    info.m_Stream = std::string(t[base]);
    std::uint64_t delivered = 0, consumerSeq = 0, pending = 0;
    if (info.m_Stream.empty() || !Number(t[base + 2], delivered) || !Number(t[base + 3], info.m_StreamSequence) ||
        !Number(t[base + 4], consumerSeq) || !Number(t[base + 5], info.m_TimestampNs) || !Number(t[base + 6], pending) ||
        info.m_StreamSequence == 0)
        return std::nullopt;
    return info;
}

// Everything about one stay in a room, from the first request to the end. The core holds at most
// one, and EndSession destroys it, so a pointer or reference to it must not be used after a call
// that may end it.
class RoomLinkCore::Session {
public:
    // A join goes Finding, Entering, Admitted, Joined, and a random join may fall back from
    // Entering to Finding for its next candidate. A creation goes Creating, Admitted, Joined.
    enum class Phase { Finding, Creating, Entering, Admitted, Joined };
    // An operation that is not confirmed yet. A sent time of 0 means that it is due at the next
    // tick, either because it was never sent or because the connection changed.
    struct Pending {
        std::uint32_t m_Seq = 0;
        RoomOp m_Op;
        bool m_Stored = true;
        std::int64_t m_SentMs = 0;
    };

    // Local number of the subscription; Delivery compares it to drop what still arrives for an
    // earlier session.
    std::uint64_t m_Id = 0;
    std::string m_Name;
    RoomFailedOp m_Op = RoomFailedOp::JoinRoom;
    Phase m_Phase = Phase::Finding;
    std::uint64_t m_JoinToken = 0;
    // Names one particular life of the room and is part of its subjects and its stream name. Empty
    // until a candidate is chosen or a created room makes itself known.
    std::string m_Incarnation;
    std::vector<FoundRoom> m_Candidates;
    std::size_t m_NextCandidate = 0;
    std::uint32_t m_RequestId = 0;  // the lobby request or the entry under way
    std::int64_t m_EnterFirstMs = 0, m_EnterSentMs = 0, m_AdmittedMs = 0;
    std::unique_ptr<RoomReplica> m_Replica;
    // Stream sequence of the last record taken; the next must be exactly one higher.
    std::uint64_t m_LastSeq = 0;
    // Ordered by sequence number, as operations are only appended. Confirmation relies on this and
    // removes from the front.
    std::deque<Pending> m_Pending;
    std::uint32_t m_NextSeq = 1;
    // Stays set until the room accepts the resume, so that Tick repeats the request.
    bool m_WantResume = false;
    std::int64_t m_ResumeSentMs = 0;
    // Set while records are ignored because the client has too much waiting.
    bool m_Catching = false;
    std::vector<RoomEvent> m_Held;  // events of records that came before the admission did
    std::uint32_t m_RenewRequest = 0;
    std::int64_t m_RenewSentMs = 0;

    bool Admitted() const { return m_Phase == Phase::Admitted || m_Phase == Phase::Joined; }
    // The lowest number that is still unconfirmed. With 4 and 5 pending it is 4; with none pending
    // and 6 to be given next, it is 6.
    std::uint32_t Floor() const { return m_Pending.empty() ? m_NextSeq : m_Pending.front().m_Seq; }
};

// A session the client has already left, kept only to repeat the leave until the room confirms it
// or time runs out. It carries the old token and incarnation, so it can run beside a new session.
struct RoomLinkCore::Zombie {
    std::string m_Incarnation;
    std::uint64_t m_JoinToken = 0;
    std::uint32_t m_Seq = 0;
    std::int64_t m_FirstMs = 0, m_SentMs = 0;
};

RoomLinkCore::RoomLinkCore(RoomLinkIo& io, Identity identity, NatsRoomTimings timings, std::uint64_t seed)
    : m_Io(io), m_Id(std::move(identity)), m_Timings(timings), m_Random(seed) {}

RoomLinkCore::~RoomLinkCore() = default;

// An event that cannot be encoded is logged and lost; the exception must not reach the handlers,
// which may be halfway through a state change.
void RoomLinkCore::Emit(const RoomEvent& event) {
    try {
        m_Io.Emit(EncodeRoomEvent(event));
    } catch (const RoomWireError& e) {
        m_Io.Write(LogLevel::Error, std::string("room service: an event could not be handed to the client: ") + e.what());
    }
}

// Reports only that an entry failed. It does not end the session; callers that must do so call
// EndSession first.
void RoomLinkCore::Fail(RoomFailedOp op, std::int16_t code, const std::string& message) {
    Emit(RoomEvOpFailed{op, code, message});
}

// --- Connection

void RoomLinkCore::Opened(const RoomConnectionRef& connection, std::int64_t nowMs, std::int64_t clientMs) {
    // Until the first clock answer the link is open but not ready, and Tick gives up at the
    // deadline set here.
    m_Connection = connection;
    m_Open = true;
    m_Down = false;
    m_HelloDeadlineMs = nowMs + m_Timings.m_RequestTimeoutMs;
    // Three readings of the clock at once; the first answer also says an authority is there.
    for (int i = 0; i < 3; ++i) StartRequest(Request::Kind::Clock, LobbyClock{}, nowMs, clientMs);
    m_NextClockMs = nowMs + m_Timings.m_ClockSampleIntervalMs;
}

void RoomLinkCore::Reconnected(const RoomConnectionRef& connection, std::int64_t nowMs) {
    // Requests from now on must carry the new connection's reference, so it is stored before
    // anything is sent again.
    m_Connection = connection;
    m_Down = false;
    m_Io.Write(LogLevel::Info, "room service: connected again");
    // The time of first sending is left alone, so a reconnect does not extend a request's timeout.
    for (auto& [id, r] : m_Requests) SendLobby(r, nowMs);
    if (m_Session) {
        Session& s = *m_Session;
        if (s.Admitted()) {
            // Records may have been missed during the outage, so an admitted session resumes after
            // its last applied sequence. Setting the sent times to 0 here and below makes each
            // message due in the Tick that follows.
            s.m_WantResume = true;
            s.m_ResumeSentMs = 0;
        }
        for (Session::Pending& p : s.m_Pending) p.m_SentMs = 0;
        s.m_EnterSentMs = 0;
    }
    for (auto& z : m_Zombies) z->m_SentMs = 0;
    // Zero for the client clock and the Unix time means "not known here": Tick then takes no clock
    // sample and skips its checks of the credentials.
    Tick(nowMs, 0, 0);
}

void RoomLinkCore::Disconnected(std::int64_t nowMs) {
    // A repeated notice must not move the start of the outage, or the outage limit might never be
    // reached.
    if (m_Down) return;
    m_Down = true;
    m_DownSinceMs = nowMs;
    m_Io.Write(LogLevel::Warning, "room service: the connection was lost; connecting again");
}

void RoomLinkCore::Lost(RoomDisconnectCause cause) {
    // Pending operations count as settled, since no confirmation can reach this link any more. The
    // caller closes the connection afterwards.
    if (m_Session) {
        m_Io.UnsubscribeSession(m_Session->m_Id);
        Settle(m_Session->m_Pending.size());
        m_Session.reset();
    }
    m_Zombies.clear();
    m_Requests.clear();
    m_Open = false;
    m_Ready = false;
    Emit(RoomEvDisconnected{cause});
}

// --- Requests

void RoomLinkCore::SendLobby(Request& r, std::int64_t nowMs) {
    // Stamped even while the connection is down, when nothing is published; Reconnected sends
    // every open request again.
    r.m_LastSentMs = nowMs;
    if (m_Down) return;
    try {
        m_Io.Publish(LobbySubject(m_Id.m_UserId), EncodeLobbyRequest(r.m_Request));
    } catch (const RoomWireError& e) {
        m_Io.Write(LogLevel::Error, std::string("room service: a request could not be sent: ") + e.what());
    }
}

// Numbers come from one counter that entries and renewals use too, so the number in an answer
// points to one exchange. The request is filled in completely before it is sent and stays in
// m_Requests until it is answered or times out.
std::uint32_t RoomLinkCore::StartRequest(Request::Kind kind, LobbyBody body, std::int64_t nowMs, std::int64_t clientMs) {
    const std::uint32_t id = m_NextRequest++;
    Request& r = m_Requests[id];
    r.m_Kind = kind;
    r.m_Request = LobbyRequest{id, m_Id.m_LinkToken, m_Id.m_GameVersion, std::move(body)};
    r.m_FirstSentMs = nowMs;
    r.m_ClientSentMs = clientMs;
    SendLobby(r, nowMs);
    return id;
}

// --- Sessions

void RoomLinkCore::StartSession(const std::string& name, RoomFailedOp op, std::int64_t nowMs) {
    // Callers check first that there is no session. The subscription is made here, before the
    // request goes out, so that records which come ahead of the answer are not missed. A new token
    // separates this stay from earlier ones of the same user.
    auto s = std::make_unique<Session>();
    s->m_Id = m_NextSession++;
    s->m_Name = name;
    s->m_Op = op;
    s->m_JoinToken = SplitMix(m_Random);
    s->m_EnterFirstMs = nowMs;
    m_Io.SubscribeSession(s->m_Id, DeliverySubject(m_Id.m_UserId, m_Id.m_LinkToken, s->m_JoinToken));
    m_Session = std::move(s);
}

// Settles what is still pending and destroys the session. Callers copy the operation kind or the
// phase beforehand when they need it for a later Fail.
void RoomLinkCore::EndSession(bool emitLeft) {
    if (!m_Session) return;
    m_Io.UnsubscribeSession(m_Session->m_Id);
    Settle(m_Session->m_Pending.size());
    m_Session.reset();
    if (emitLeft) Emit(RoomEvLeftRoom{});
}

// The client leaves (or gives up entering): the room hears a leave, sent until it is confirmed.
void RoomLinkCore::LeaveSession(std::int64_t nowMs) {
    if (!m_Session) return;
    Session& s = *m_Session;
    // In these phases the request is marked and not erased: a creation may still succeed, and
    // Answer must then know to leave that room.
    if (s.m_Phase == Session::Phase::Finding || s.m_Phase == Session::Phase::Creating) {
        // Whatever answer comes for it is for a room the client no longer wants.
        if (auto it = m_Requests.find(s.m_RequestId); it != m_Requests.end()) it->second.m_Abandoned = true;
    } else if (!s.m_Incarnation.empty() && m_Zombies.size() < kMaxZombies) {
        auto z = std::make_unique<Zombie>();
        z->m_Incarnation = s.m_Incarnation;
        z->m_JoinToken = s.m_JoinToken;
        // The leave takes the next free number. Operations still pending are given up with the
        // session and are not sent again.
        z->m_Seq = s.m_NextSeq;
        z->m_FirstMs = nowMs;
        m_Zombies.push_back(std::move(z));
    }
    EndSession(false);
    // The new entry has a sent time of 0, so this tick sends the first leave at once if the
    // connection is up.
    Tick(nowMs, 0, 0);
}

// --- Operations of the client

void RoomLinkCore::Handle(const RoomOp& op, std::int64_t nowMs, std::int64_t clientMs) {
    // Each operation has to be settled exactly once. Those about connecting, lobby and entry are
    // settled here, whatever their outcome; those inside a room are settled when dropped here, or
    // later when confirmed or when the session ends.
    std::visit(
        [&](const auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, RoomOpConnect>) {
                Settle(1);
            } else if constexpr (std::is_same_v<T, RoomOpDisconnect>) {
                // Said once, without waiting: the connection closes right after.
                if (m_Session && m_Session->Admitted()) {
                    Session& s = *m_Session;
                    m_Io.Publish(RoomInSubject(s.m_Incarnation, m_Id.m_UserId),
                                 EncodeRoomMessage(RoomMessage{s.m_JoinToken, m_Id.m_LinkToken,
                                                               RoomSend{s.m_NextSeq, s.Floor(), RoomOpLeaveRoom{}}}));
                }
                // Unlike a normal leave, nothing is kept for repeating, because no connection will
                // remain to carry it.
                if (m_Session) {
                    m_Io.UnsubscribeSession(m_Session->m_Id);
                    Settle(m_Session->m_Pending.size());
                    m_Session.reset();
                }
                m_Zombies.clear();
                m_Requests.clear();
                m_Open = false;
                Settle(1);
            } else if constexpr (std::is_same_v<T, RoomOpJoinLobby>) {
                if (!m_InLobby && !m_Session) {
                    m_InLobby = true;
                    Emit(RoomEvJoinedLobby{});
                }
                Settle(1);
            } else if constexpr (std::is_same_v<T, RoomOpCreateRoom>) {
                Settle(1);
                // The refusal leaves the current session untouched; only the new attempt fails.
                if (m_Session) return Fail(RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "already in a room");
                StartSession(o.m_Name, RoomFailedOp::CreateRoom, nowMs);
                m_Session->m_Phase = Session::Phase::Creating;
                // Must follow StartSession, whose token goes into the request.
                m_Session->m_RequestId = StartRequest(
                    Request::Kind::Create,
                    LobbyCreate{o.m_Name, o.m_Options, m_Id.m_NickName, m_Session->m_JoinToken, m_Connection}, nowMs,
                    clientMs);
            } else if constexpr (std::is_same_v<T, RoomOpJoinRoom>) {
                Settle(1);
                if (m_Session) return Fail(RoomFailedOp::JoinRoom, RoomErrorCode::InvalidRequest, "already in a room");
                StartSession(o.m_Name, RoomFailedOp::JoinRoom, nowMs);
                m_Session->m_RequestId = StartRequest(Request::Kind::Find, LobbyFind{o.m_Name}, nowMs, clientMs);
            } else if constexpr (std::is_same_v<T, RoomOpJoinRandom>) {
                Settle(1);
                if (m_Session) return Fail(RoomFailedOp::JoinRandom, RoomErrorCode::InvalidRequest, "already in a room");
                StartSession("", RoomFailedOp::JoinRandom, nowMs);
                m_Session->m_RequestId = StartRequest(Request::Kind::FindRandom, LobbyFindRandom{}, nowMs, clientMs);
            } else if constexpr (std::is_same_v<T, RoomOpLeaveRoom>) {
                Settle(1);
                if (!m_Session) return;
                LeaveSession(nowMs);
                Emit(RoomEvLeftRoom{});
            } else {
                // The rest act inside the current room.
                if (!m_Session || m_Session->m_Phase != Session::Phase::Joined) {
                    m_Io.Write(LogLevel::Warning, "room service: " + WhatOf(RoomOp{o}) + " outside a room was dropped");
                    return Settle(1);
                }
                Session& s = *m_Session;
                const RoomOp op{o};
                // An operation that cannot be encoded keeps this largest size and is refused by
                // the same check as one that is too big. The check comes before a sequence number
                // is given, so a refused operation leaves no hole in the numbering.
                std::size_t bytes = SIZE_MAX;
                try {
                    bytes = EncodeRoomOp(op).size() + kRoomMessageOverheadBytes;
                } catch (const RoomWireError&) {
                }
                if (bytes > static_cast<std::size_t>(kPlayerMaxPayload)) {
                    const std::string text = "room service: " + WhatOf(op) + " was not sent: " + std::to_string(bytes) +
                                             " bytes are more than the room service carries";
                    m_Io.Write(LogLevel::Error, text);
                    Emit(RoomEvServiceFault{RoomServiceFault::CallNotStored, text});
                    return Settle(1);
                }
                // Queued before sending, so it survives an outage: with the connection down its
                // sent time stays 0, and the tick after the reconnect sends it.
                s.m_Pending.push_back(Session::Pending{s.m_NextSeq++, op, IsStoredOp(op), 0});
                if (!m_Down) SendPending(s, s.m_Pending.size() - 1, nowMs);
            }
        },
        op);
}

// --- Answers

void RoomLinkCore::Answer(std::span<const std::uint8_t> bytes, std::int64_t nowMs, std::int64_t clientMs) {
    RoomAnswer answer;
    try {
        answer = DecodeRoomAnswer(bytes);
    } catch (const RoomWireError& e) {
        m_Io.Write(LogLevel::Warning, std::string("room service: dropped a malformed answer: ") + e.what());
        return;
    }
    Session* s = m_Session.get();
    // Answers about a room must match both incarnation and token, or a late one for an earlier
    // stay could change the current session.
    auto ours = [&](const std::string& inc, std::uint64_t token) {
        return s && s->m_Incarnation == inc && s->m_JoinToken == token;
    };
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, AnswerClock>) {
                auto it = m_Requests.find(a.m_RequestId);
                if (it == m_Requests.end() || it->second.m_Kind != Request::Kind::Clock) return;
                const std::int64_t sent = it->second.m_ClientSentMs;
                m_Requests.erase(it);
                // A reading of no clock there is (beyond year 287,000) is no sample.
                constexpr std::int64_t kLatestMs = std::int64_t(1) << 53;
                // The server is taken to have read its clock halfway through the round trip. Sent
                // at 1000, back at 1040 and a reading of 501020 give a round trip of 40 and an
                // offset of 501020 - 1020 = 500000. Pairs compare by round trip first, so the
                // quickest of the last eight samples decides. The upper limit also keeps the sum
                // of the two times from overflowing.
                if (clientMs >= sent && a.m_UnixMs >= 0 && a.m_UnixMs <= kLatestMs && clientMs <= kLatestMs) {
                    m_ClockSamples.emplace_back(clientMs - sent, a.m_UnixMs - (sent + clientMs) / 2);
                    if (m_ClockSamples.size() > kClockSamples) m_ClockSamples.erase(m_ClockSamples.begin());
                    m_ClockOffset = std::min_element(m_ClockSamples.begin(), m_ClockSamples.end())->second;
                }
                // Any matching clock answer proves that an authority is there, even if its reading
                // was rejected as a sample.
                if (!m_Ready && m_Open) {
                    m_Ready = true;
                    Emit(RoomEvConnected{});
                    Emit(RoomEvConnectedToMaster{});
                }
            } else if constexpr (std::is_same_v<T, AnswerFailed>) {
                // A renewal is not listed in m_Requests, so it is looked for first. Number 0 means
                // that none is under way. The fault is reported once, until renewed or new
                // credentials clear the flag, while Tick goes on asking.
                if (s && s->m_RenewRequest == a.m_RequestId && a.m_RequestId != 0) {
                    s->m_RenewRequest = 0;
                    if (!m_ExpiringReported) {
                        m_ExpiringReported = true;
                        Emit(RoomEvServiceFault{RoomServiceFault::CredentialsExpiring,
                                                "room service: the credentials were not renewed: " + a.m_Message});
                    }
                    return;
                }
                auto it = m_Requests.find(a.m_RequestId);
                if (it != m_Requests.end()) {
                    const bool abandoned = it->second.m_Abandoned;
                    m_Requests.erase(it);
                    if (abandoned || !s || s->m_RequestId != a.m_RequestId) return;
                    const RoomFailedOp op = s->m_Op;
                    EndSession(false);
                    return Fail(op, op == RoomFailedOp::JoinRandom ? RoomErrorCode::NoRandomMatchFound : a.m_Code,
                                a.m_Message);
                }
                // A refused entry: the next candidate of a random join, else the failure.
                if (!s || s->m_Phase != Session::Phase::Entering || s->m_RequestId != a.m_RequestId) return;
                // Finding with no request under way is the state in which Tick takes the next
                // candidate, so the refusal stays hidden from the client while candidates remain.
                if (s->m_Op == RoomFailedOp::JoinRandom && s->m_NextCandidate < s->m_Candidates.size()) {
                    s->m_Phase = Session::Phase::Finding;
                    s->m_RequestId = 0;
                    s->m_EnterSentMs = 0;
                    return Tick(nowMs, clientMs, 0);
                }
                const RoomFailedOp op = s->m_Op;
                EndSession(false);
                Fail(op, op == RoomFailedOp::JoinRandom ? RoomErrorCode::NoRandomMatchFound : a.m_Code,
                     op == RoomFailedOp::JoinRandom ? std::string("No match found") : a.m_Message);
            } else if constexpr (std::is_same_v<T, AnswerFound>) {
                auto it = m_Requests.find(a.m_RequestId);
                if (it == m_Requests.end()) return;
                const bool abandoned = it->second.m_Abandoned;
                m_Requests.erase(it);
                if (abandoned || !s || s->m_RequestId != a.m_RequestId || s->m_Phase != Session::Phase::Finding) return;
                // Candidates with an invalid incarnation are passed over; if none is left, the
                // join fails as if no room had been found.
                for (const FoundRoom& f : a.m_Rooms)
                    if (IsValidIncarnation(f.m_Incarnation)) s->m_Candidates.push_back(f);
                s->m_RequestId = 0;
                if (s->m_Candidates.empty()) {
                    const RoomFailedOp op = s->m_Op;
                    EndSession(false);
                    return op == RoomFailedOp::JoinRandom
                               ? Fail(op, RoomErrorCode::NoRandomMatchFound, "No match found")
                               : Fail(op, RoomErrorCode::RoomNotFound, "no room of that name");
                }
                Tick(nowMs, clientMs, 0);
            } else if constexpr (std::is_same_v<T, AnswerAdmitted>) {
                if (!IsValidIncarnation(a.m_Incarnation)) return;
                auto it = m_Requests.find(a.m_RequestId);
                // An entry's number is not in m_Requests, so finding a Create request there tells
                // a creation from an entry.
                const bool created = it != m_Requests.end() && it->second.m_Kind == Request::Kind::Create;
                if (created) {
                    const bool abandoned = it->second.m_Abandoned;
                    // Taken from the request, because the session that asked may be gone. The
                    // leave below gets number 1, as that session never sent an operation.
                    const std::uint64_t token = std::get<LobbyCreate>(it->second.m_Request.m_Body).m_JoinToken;
                    m_Requests.erase(it);
                    if (abandoned) {
                        // Made after the client gave up on it: leave it at once.
                        if (m_Zombies.size() < kMaxZombies)
                            m_Zombies.push_back(std::make_unique<Zombie>(Zombie{a.m_Incarnation, token, 1, nowMs, 0}));
                        return Tick(nowMs, clientMs, 0);
                    }
                }
                // Repeated answers stop here: admission clears the request number and moves the
                // phase on.
                if (!s || s->m_RequestId != a.m_RequestId || s->Admitted()) return;
                if (created ? s->m_Phase != Session::Phase::Creating
                            : s->m_Phase != Session::Phase::Entering || s->m_Incarnation != a.m_Incarnation)
                    return;
                // An early record may already have given a creating session its incarnation; the
                // answer has to name the same one.
                if (!s->m_Incarnation.empty() && s->m_Incarnation != a.m_Incarnation) return;
                s->m_Incarnation = a.m_Incarnation;
                s->m_Phase = Session::Phase::Admitted;
                s->m_AdmittedMs = nowMs;
                s->m_RequestId = 0;
                // Early records or the entry may have made the replica already; replacing it would
                // lose the state built from them.
                if (!s->m_Replica) {
                    s->m_Replica = std::make_unique<RoomReplica>(s->m_Name, m_Id.m_UserId, s->m_JoinToken,
                                                                 [this](const std::string& line) {
                                                                     m_Io.Write(LogLevel::Warning, line);
                                                                 });
                }
                if (m_InLobby) {
                    m_InLobby = false;
                    Emit(RoomEvLeftLobby{});
                }
                if (created) Emit(RoomEvCreatedRoom{});
                // What the records that came first told.
                for (const RoomEvent& held : s->m_Held) Emit(held);
                s->m_Held.clear();
                // Early records may already have completed the join or the departure. Delivery
                // acts on the stage only for an admitted session, so it is caught up here, after
                // the held events have gone out.
                const RoomReplica::Stage stage = s->m_Replica->GetStage();
                if (stage == RoomReplica::Stage::Joined) s->m_Phase = Session::Phase::Joined;
                if (stage == RoomReplica::Stage::Left) EndSession(false);
            } else if constexpr (std::is_same_v<T, AnswerResumed>) {
                // A room that no longer knows a session being left has nothing more to confirm, so
                // the leave is finished.
                for (auto z = m_Zombies.begin(); z != m_Zombies.end(); ++z)
                    if ((*z)->m_Incarnation == a.m_Incarnation && (*z)->m_JoinToken == a.m_JoinToken && !a.m_Ok) {
                        m_Zombies.erase(z);
                        return;
                    }
                if (!ours(a.m_Incarnation, a.m_JoinToken) || !s->Admitted()) return;
                if (a.m_Ok) {
                    s->m_WantResume = false;
                    return;
                }
                // The room let this session go (its connection was taken for gone).
                m_Io.Write(LogLevel::Warning, "room service: the room \"" + s->m_Name + "\" ended this session");
                // A joined client is told that it left the room; one still entering gets the
                // failure of the operation it started with.
                const bool joined = s->m_Phase == Session::Phase::Joined;
                const RoomFailedOp op = s->m_Op;
                EndSession(joined);
                if (!joined) Fail(op, RoomErrorCode::RoomNotFound, "the room ended the entry");
            } else if constexpr (std::is_same_v<T, AnswerAcked>) {
                for (auto z = m_Zombies.begin(); z != m_Zombies.end(); ++z)
                    if ((*z)->m_Incarnation == a.m_Incarnation && (*z)->m_JoinToken == a.m_JoinToken &&
                        a.m_UpTo >= (*z)->m_Seq) {
                        m_Zombies.erase(z);
                        return;
                    }
                if (!ours(a.m_Incarnation, a.m_JoinToken)) return;
                // Refusals come before the confirmation below, which may remove the same
                // operations. Clearing m_Stored first keeps a refused one from looking like a
                // missed record.
                for (const Refusal& r : a.m_Refused) {
                    auto p = std::find_if(s->m_Pending.begin(), s->m_Pending.end(),
                                          [&](const Session::Pending& x) { return x.m_Seq == r.m_Seq; });
                    if (p == s->m_Pending.end()) continue;
                    const std::string text = "room service: " + WhatOf(p->m_Op) + " was not stored: " + r.m_Message;
                    m_Io.Write(LogLevel::Warning, text);
                    Emit(RoomEvServiceFault{RoomServiceFault::CallNotStored, text});
                    p->m_Stored = false;  // no record comes for it
                }
                std::size_t done = 0;
                bool missedRecord = false;
                // With 3, 4 and 5 pending and a confirmation up to 4, the first two go and 5
                // stays. A record that was applied has already removed its operation in Delivery,
                // so a stored one still found here means that its record has not been applied.
                while (!s->m_Pending.empty() && s->m_Pending.front().m_Seq <= a.m_UpTo) {
                    missedRecord |= s->m_Pending.front().m_Stored;
                    s->m_Pending.pop_front();
                    ++done;
                }
                Settle(done);
                if (missedRecord && !s->m_WantResume) {
                    // Stored, and its record has not come: the deliveries may have a gap.
                    s->m_WantResume = true;
                    s->m_ResumeSentMs = 0;
                    Tick(nowMs, clientMs, 0);
                }
            } else if constexpr (std::is_same_v<T, AnswerRelayed>) {
                if (!s || s->m_Phase != Session::Phase::Joined || s->m_Incarnation != a.m_Incarnation) return;
                // Direct calls are not part of the numbered stream: one dropped here opens no gap
                // and is not asked for again.
                if (m_Io.Backlog() > m_Timings.m_MaxBacklogBytes) {
                    m_Io.Write(LogLevel::Warning, "room service: a direct call was dropped: the client is behind");
                    return;
                }
                if (std::optional<RoomEvCall> call = s->m_Replica->Direct(a.m_Sender, a.m_Record)) Emit(*call);
            } else if constexpr (std::is_same_v<T, AnswerCheck>) {
                if (!ours(a.m_Incarnation, a.m_JoinToken) || !s->Admitted()) return;
                // A resume already under way keeps its repeat interval and is not sent again
                // early.
                if (!s->m_WantResume) {
                    s->m_WantResume = true;
                    s->m_ResumeSentMs = 0;
                    Tick(nowMs, clientMs, 0);
                }
            } else {
                if (!s || s->m_RenewRequest != a.m_RequestId || a.m_RequestId == 0) return;
                // Cleared before the checks, so an answer that fails them leads to another request
                // once the repeat interval is over.
                s->m_RenewRequest = 0;
                const std::optional<nlohmann::json> claims = VerifyNatsJwt(a.m_Jwt);
                // The token must verify and must name both this user and the current public key.
                // An answer for a key that NewCredentials has replaced in the meantime is
                // therefore ignored.
                if (!claims || claims->value("name", "") != m_Id.m_UserId || claims->value("sub", "") != m_Id.m_PublicKey) {
                    m_Io.Write(LogLevel::Error, "room service: renewed credentials that are not this user's were ignored");
                    return;
                }
                // The announced expiry must equal the one inside the verified token, because the
                // renewal times are worked out from it.
                if (a.m_ExpiresUnix <= 0 || !claims->contains("exp") || (*claims)["exp"] != a.m_ExpiresUnix) {
                    m_Io.Write(LogLevel::Error, "room service: renewed credentials without their expiry were ignored");
                    return;
                }
                // A missing or non-integer issue time becomes 0, for which RenewFromUnix assumes a
                // life of one hour.
                m_Id.m_IssuedUnix = claims->contains("iat") && (*claims)["iat"].is_number_integer()
                                        ? (*claims)["iat"].template get<std::int64_t>()
                                        : 0;
                m_Id.m_ExpiresUnix = a.m_ExpiresUnix;
                m_ExpiringReported = false;
                m_Io.UseRenewedJwt(a.m_Jwt, a.m_ExpiresUnix);
                m_Io.Write(LogLevel::Info, "room service: credentials renewed");
            }
        },
        answer);
}

// --- Records

void RoomLinkCore::Delivery(std::uint64_t session, const std::string& subject, const std::string& reply,
                            std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    if (!m_Session || m_Session->m_Id != session) return;  // an earlier room's
    Session& s = *m_Session;
    const std::optional<DeliveryInfo> info = ParseDeliveryReply(reply);
    // The stream name is the prefix followed by the incarnation; the search from position 0
    // matches only at the start, and substr(5) removes those five characters.
    if (!info || info->m_Stream.rfind("QELR_", 0) != 0 || !IsValidIncarnation(info->m_Stream.substr(5))) {
        m_Io.Write(LogLevel::Warning, "room service: dropped a delivery that is not of a room's records");
        return;
    }
    const std::string inc = info->m_Stream.substr(5);
    // Records may overtake the answer that admitted the session (they come on a subscription of
    // their own): they count at once, and what they tell the client waits for the answer.
    if (s.m_Incarnation.empty() && s.m_Phase == Session::Phase::Creating) s.m_Incarnation = inc;
    if (inc != s.m_Incarnation || s.m_Catching) return;
    if (info->m_StreamSequence <= s.m_LastSeq) return;  // seen already
    // After record 7, record 9 is dropped and a resume after 7 is requested, so 8 and 9 are then
    // taken in order. A resume already wanted is not restarted by each further record.
    if (info->m_StreamSequence != s.m_LastSeq + 1) {
        if (!s.m_WantResume) {
            s.m_WantResume = true;
            s.m_ResumeSentMs = 0;
            Tick(nowMs, 0, 0);
        }
        return;
    }
    // Checked before m_LastSeq moves, so the refused record counts as not seen and the later
    // resume brings it again.
    if (m_Io.Backlog() > m_Timings.m_MaxBacklogBytes) {
        // The client is far behind: stop taking records, and ask for them again once it caught up.
        s.m_Catching = true;
        m_Io.Write(LogLevel::Warning, "room service: the room's records come faster than the client takes them");
        return;
    }
    // Moves on before the subject and the content are checked: a record that cannot be used is
    // skipped for good, where otherwise the stream would stop at it.
    s.m_LastSeq = info->m_StreamSequence;
    if (!s.m_Replica) {
        s.m_Replica = std::make_unique<RoomReplica>(s.m_Name, m_Id.m_UserId, s.m_JoinToken,
                                                    [this](const std::string& line) { m_Io.Write(LogLevel::Warning, line); });
    }
    // The sender is read from the subject, not from the record's content.
    const std::optional<std::string> sender = SenderOfRecord(subject, inc);
    if (!sender) {
        m_Io.Write(LogLevel::Warning, "room service: dropped a record of room \"" + s.m_Name + "\" on a foreign subject");
        return;
    }
    StoredRoomRecord stored;
    try {
        stored = DecodeStoredRecord(bytes);
    } catch (const RoomWireError& e) {
        m_Io.Write(LogLevel::Warning, "room service: dropped a malformed record of room \"" + s.m_Name + "\": " + e.what());
        return;
    }
    // Read before Apply, which can change the stage: a record of this user that comes before the
    // replica has joined confirms no operation of this session.
    const bool mine = *sender == m_Id.m_UserId && s.m_Replica->GetStage() == RoomReplica::Stage::Joined;
    std::vector<RoomEvent> events;
    s.m_Replica->Apply(*sender, stored, bytes.size(), events);
    if (s.Admitted()) {
        for (const RoomEvent& e : events) Emit(e);
    } else {
        s.m_Held.insert(s.m_Held.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    }
    // An own record confirms its operation and all those before it. Only the exact match is timed,
    // and only if its sent time was not reset. The average moves by an eighth: 80 ms and a new 160
    // ms give (560 + 160) / 8 = 90 ms.
    if (mine && stored.m_Seq > 0) {
        std::size_t done = 0;
        while (!s.m_Pending.empty() && s.m_Pending.front().m_Seq <= stored.m_Seq) {
            const Session::Pending& p = s.m_Pending.front();
            if (p.m_Seq == stored.m_Seq && p.m_SentMs > 0 && nowMs >= p.m_SentMs)
                m_EchoMs = m_EchoMs == 0 ? nowMs - p.m_SentMs : (7 * m_EchoMs + (nowMs - p.m_SentMs)) / 8;
            s.m_Pending.pop_front();
            ++done;
        }
        Settle(done);
    }
    const RoomReplica::Stage stage = s.m_Replica->GetStage();
    // A session that is not admitted yet keeps its phase here; the admission answer looks at the
    // stage again.
    if (s.m_Phase == Session::Phase::Admitted && stage == RoomReplica::Stage::Joined) s.m_Phase = Session::Phase::Joined;
    if (stage == RoomReplica::Stage::Left && s.Admitted()) EndSession(false);  // the room let us go ("left room" came with it)
}

// --- Timers

void RoomLinkCore::Tick(std::int64_t nowMs, std::int64_t clientMs, std::int64_t unixS) {
    // Does all that depends on time, and is also called by handlers to act on a changed state at
    // once. It may end the session or call itself, so callers must not rely on their session
    // pointer afterwards.
    if (!m_Open) return;
    if (!m_Ready && nowMs >= m_HelloDeadlineMs) {
        m_Io.Write(LogLevel::Error, "room service: no room authority answers");
        Lost(RoomDisconnectCause::ServerLogic);
        m_Io.Close();
        return;
    }
    if (m_Down && nowMs - m_DownSinceMs > m_Timings.m_MaxOutageMs) {
        m_Io.Write(LogLevel::Error, "room service: the connection did not come back");
        Lost(RoomDisconnectCause::ConnectionLost);
        m_Io.Close();
        return;
    }
    // Expiry ends the link here only while the connection is down; a connection that still stands
    // is left alone.
    if (unixS > 0 && m_Id.m_ExpiresUnix > 0 && unixS >= m_Id.m_ExpiresUnix && m_Down) {
        const std::string text = "room service: the credentials expired";
        m_Io.Write(LogLevel::Error, text);
        Emit(RoomEvServiceFault{RoomServiceFault::CredentialsExpired, text});
        Lost(RoomDisconnectCause::InvalidAuthentication);
        m_Io.Close();
        return;
    }
    if (m_Ready && clientMs != 0 && nowMs >= m_NextClockMs) {
        StartRequest(Request::Kind::Clock, LobbyClock{}, nowMs, clientMs);
        m_NextClockMs = nowMs + m_Timings.m_ClockSampleIntervalMs;
    }
    // Lobby requests: sent again, then given up.
    for (auto it = m_Requests.begin(); it != m_Requests.end();) {
        Request& r = it->second;
        // The number is copied because the erase destroys its entry. Nothing called within this
        // loop may run Tick, whose nested pass could erase the entry this iterator stands on.
        // Clock requests and abandoned ones end silently.
        if (nowMs - r.m_FirstSentMs > m_Timings.m_RequestTimeoutMs) {
            const std::uint32_t id = it->first;
            const bool ignored = r.m_Kind == Request::Kind::Clock || r.m_Abandoned;
            it = m_Requests.erase(it);
            if (ignored) continue;
            if (m_Session && m_Session->m_RequestId == id) {
                const RoomFailedOp op = m_Session->m_Op;
                EndSession(false);
                Fail(op, RoomErrorCode::InvalidRequest, "the room service did not answer");
            }
            continue;
        }
        // A clock request is not repeated here, as its round trip counts from the first sending
        // and an answer to a repeat would look slow.
        if (r.m_Kind != Request::Kind::Clock && nowMs - r.m_LastSentMs >= m_Timings.m_ResendMs) SendLobby(r, nowMs);
        ++it;
    }
    for (auto z = m_Zombies.begin(); z != m_Zombies.end();) {
        Zombie& zz = **z;
        // Counted from the leave itself, so an outage uses up this time as well.
        if (nowMs - zz.m_FirstMs > 2 * m_Timings.m_RequestTimeoutMs) {
            m_Io.Write(LogLevel::Warning, "room service: a room never confirmed the leave");
            z = m_Zombies.erase(z);
            continue;
        }
        if (!m_Down && nowMs - zz.m_SentMs >= m_Timings.m_ResendMs) {
            zz.m_SentMs = nowMs;
            m_Io.Publish(RoomInSubject(zz.m_Incarnation, m_Id.m_UserId),
                         EncodeRoomMessage(RoomMessage{zz.m_JoinToken, m_Id.m_LinkToken,
                                                       RoomSend{zz.m_Seq, zz.m_Seq, RoomOpLeaveRoom{}}}));
        }
        ++z;
    }
    // Credentials near their end that only a room's owner could renew: the client is told to
    // hand in new ones (a fresh login).
    if (unixS > 0 && m_Id.m_ExpiresUnix > 0 && !m_ExpiringReported && !(m_Session && m_Session->Admitted())) {
        if (unixS >= RenewFromUnix()) {
            m_ExpiringReported = true;
            Emit(RoomEvServiceFault{RoomServiceFault::CredentialsExpiring,
                                    "room service: the credentials expire soon and are renewed only inside a room"});
        }
    }
    if (!m_Session) return;
    Session& s = *m_Session;
    const std::string inSubject = s.m_Incarnation.empty() ? std::string() : RoomInSubject(s.m_Incarnation, m_Id.m_UserId);
    // The entry: the next candidate room, sent again, given up.
    if (s.m_Phase == Session::Phase::Finding && s.m_RequestId == 0 && s.m_NextCandidate < s.m_Candidates.size()) {
        const FoundRoom& f = s.m_Candidates[s.m_NextCandidate++];
        if (s.m_Name.empty() || s.m_Op == RoomFailedOp::JoinRandom) s.m_Name = f.m_Name;
        s.m_Incarnation = f.m_Incarnation;
        s.m_Phase = Session::Phase::Entering;
        s.m_RequestId = m_NextRequest++;
        s.m_EnterFirstMs = nowMs;
        s.m_EnterSentMs = 0;
        s.m_Replica = std::make_unique<RoomReplica>(s.m_Name, m_Id.m_UserId, s.m_JoinToken,
                                                    [this](const std::string& line) { m_Io.Write(LogLevel::Warning, line); });
        s.m_LastSeq = 0;
        return Tick(nowMs, clientMs, unixS);
    }
    if (s.m_Phase == Session::Phase::Entering) {
        // The limit applies to each candidate separately. A random join then moves on to the next,
        // and fails only when none is left.
        if (nowMs - s.m_EnterFirstMs > m_Timings.m_RequestTimeoutMs) {
            if (s.m_Op == RoomFailedOp::JoinRandom && s.m_NextCandidate < s.m_Candidates.size()) {
                s.m_Phase = Session::Phase::Finding;
                s.m_RequestId = 0;
                return Tick(nowMs, clientMs, unixS);
            }
            const RoomFailedOp op = s.m_Op;
            EndSession(false);
            return Fail(op, op == RoomFailedOp::JoinRandom ? RoomErrorCode::NoRandomMatchFound : RoomErrorCode::InvalidRequest,
                        op == RoomFailedOp::JoinRandom ? "No match found" : "the room service did not answer");
        }
        if (!m_Down && nowMs - s.m_EnterSentMs >= m_Timings.m_ResendMs) {
            s.m_EnterSentMs = nowMs;
            m_Io.Publish(inSubject, EncodeRoomMessage(RoomMessage{
                                        s.m_JoinToken, m_Id.m_LinkToken,
                                        RoomEnter{s.m_RequestId, m_Id.m_NickName, m_Id.m_GameVersion, m_Connection}}));
        }
        return;
    }
    if (!s.Admitted()) return;
    // Admission without a completed join is given up after two request timeouts, with a proper
    // leave because the room already counts this player in. With a timeout of 5000 ms, a session
    // without any record asks for a resume after 2500 ms and is left after 10000 ms.
    if (s.m_Phase == Session::Phase::Admitted && nowMs - s.m_AdmittedMs > 2 * m_Timings.m_RequestTimeoutMs) {
        const RoomFailedOp op = s.m_Op;
        LeaveSession(nowMs);
        return Fail(op, RoomErrorCode::InvalidRequest, "the room's records did not come");
    }
    if (s.m_Phase == Session::Phase::Admitted && nowMs - s.m_AdmittedMs > m_Timings.m_RequestTimeoutMs / 2 &&
        !s.m_WantResume && s.m_LastSeq == 0) {
        s.m_WantResume = true;
        s.m_ResumeSentMs = 0;
    }
    // Taking records stops above the limit and starts again only at half of it, so the link does
    // not switch back and forth around one value. With a limit of 1000 bytes it waits for 500.
    if (s.m_Catching && m_Io.Backlog() <= m_Timings.m_MaxBacklogBytes / 2) {
        s.m_Catching = false;
        s.m_WantResume = true;
        s.m_ResumeSentMs = 0;
    }
    if (m_Down) return;
    // Repeated until an answer clears the flag, each time with the latest applied sequence.
    if (s.m_WantResume && nowMs - s.m_ResumeSentMs >= m_Timings.m_ResendMs) {
        s.m_ResumeSentMs = nowMs;
        m_Io.Publish(inSubject, EncodeRoomMessage(RoomMessage{s.m_JoinToken, m_Id.m_LinkToken,
                                                              RoomResume{s.m_LastSeq, m_Connection}}));
    }
    // Operations: sent once, and all of them again when the oldest waits too long.
    const bool resendAll = !s.m_Pending.empty() && s.m_Pending.front().m_SentMs != 0 &&
                           nowMs - s.m_Pending.front().m_SentMs >= ResendMs();
    for (std::size_t i = 0; i < s.m_Pending.size(); ++i)
        if (s.m_Pending[i].m_SentMs == 0 || resendAll) SendPending(s, i, nowMs);
    // Credentials: renewed by the room's owner a while before they expire.
    if (unixS > 0 && m_Id.m_ExpiresUnix > 0) {
        // One renewal is under way at a time, and a new one starts no sooner than the repeat
        // interval after the last, even when that was refused quickly.
        if (unixS >= RenewFromUnix() && s.m_RenewRequest == 0 && nowMs >= m_NextRenewMs) {
            s.m_RenewRequest = m_NextRequest++;
            s.m_RenewSentMs = nowMs;
            m_NextRenewMs = nowMs + m_Timings.m_ResendMs;
            m_Io.Publish(inSubject, EncodeRoomMessage(RoomMessage{s.m_JoinToken, m_Id.m_LinkToken,
                                                                  RoomRenew{s.m_RenewRequest, m_Id.m_PublicKey}}));
        } else if (s.m_RenewRequest != 0 && nowMs - s.m_RenewSentMs > m_Timings.m_RequestTimeoutMs) {
            s.m_RenewRequest = 0;  // asked again at the next tick
        }
    }
}

// Stamped before publishing, so an operation that fails to encode is tried again after the resend
// time and not on every tick. The message also carries the floor, the lowest number still
// unconfirmed, worked out afresh at each sending.
void RoomLinkCore::SendPending(Session& s, std::size_t index, std::int64_t nowMs) {
    Session::Pending& p = s.m_Pending[index];
    p.m_SentMs = nowMs;
    try {
        m_Io.Publish(RoomInSubject(s.m_Incarnation, m_Id.m_UserId),
                     EncodeRoomMessage(RoomMessage{s.m_JoinToken, m_Id.m_LinkToken, RoomSend{p.m_Seq, s.Floor(), p.m_Op}}));
    } catch (const RoomWireError& e) {
        m_Io.Write(LogLevel::Error, "room service: " + WhatOf(p.m_Op) + " could not be sent: " + e.what());
    }
}

// An operation is sent again after the usual time of its record's coming, several times over.
std::int64_t RoomLinkCore::ResendMs() const { return std::max<std::int64_t>(m_Timings.m_ResendMs, 4 * m_EchoMs); }

// When the credentials are renewed: a third of their life before they expire, at most ten minutes.
std::int64_t RoomLinkCore::RenewFromUnix() const {
    // The cap keeps the arithmetic within range for a huge expiry. Issued at 10000 and expiring at
    // 13600, a third of the life is 1200 s, cut to 600, so renewal starts at 13000; a life of 900
    // s gives 300 s. An issue time that is missing or later than the expiry counts as one hour
    // before it.
    constexpr std::int64_t kFar = std::int64_t(1) << 40;
    const std::int64_t expires = std::min(m_Id.m_ExpiresUnix, kFar);
    std::int64_t issued = m_Id.m_IssuedUnix;
    if (issued <= 0 || issued > expires) issued = expires - 3600;
    return expires - std::clamp<std::int64_t>((expires - issued) / 3, 1, 600);
}

// Clears the report flag as well, so that the new credentials get their own warning when they near
// their end.
void RoomLinkCore::NewCredentials(const std::string& publicKey, std::int64_t issuedUnix, std::int64_t expiresUnix) {
    m_Id.m_PublicKey = publicKey;
    m_Id.m_IssuedUnix = issuedUnix;
    m_Id.m_ExpiresUnix = expiresUnix;
    m_ExpiringReported = false;
}

// 0 asks for a tick as soon as possible, since something is under way or the connection is not up
// and ready. A quiet link waits for its next clock sample, and a closed one has nothing due.
std::int64_t RoomLinkCore::NextDueMs() const {
    if (!m_Open) return INT64_MAX;
    if (!Quiet() || !m_Ready || m_Down) return 0;
    return m_NextClockMs;
}

bool RoomLinkCore::Quiet() const {
    // Open clock requests do not count as work, or the regular sampling would keep the link from
    // ever being quiet. A session counts as quiet only when joined, with nothing pending and no
    // records to catch up on.
    if (m_Open && !m_Ready) return false;  // the authority's first answer is awaited
    for (const auto& [id, r] : m_Requests)
        if (r.m_Kind != Request::Kind::Clock) return false;
    if (!m_Zombies.empty()) return false;
    if (!m_Session) return true;
    const Session& s = *m_Session;
    return s.m_Phase == Session::Phase::Joined && s.m_Pending.empty() && !s.m_WantResume && !s.m_Catching;
}

}  // namespace plat
