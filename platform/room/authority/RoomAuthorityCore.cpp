// The room authority's rules, membership, ordering and liveness.
#include "platform/room/authority/RoomAuthorityCore.h"

#include <algorithm>

#include "platform/room/auth/RoomSubjects.h"

namespace plat {

using namespace roomnats;
using Put = RoomAuthorityBackend::Put;

namespace {
// The state moves on by a fixed step at each call and the result is mixed from the new value, so
// the caller must keep the state between calls. The same seed gives the same run of numbers.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The game version inside a directory key ("v<hex version>.r<hex name>").
std::optional<std::string> VersionOfKey(const std::string& key) {
    // The search takes the first ".r", and the characters between the "v" and the dot must pair
    // up. With "v312e30.r61" the dot is at 7, six digits make three pairs, and the result is
    // "1.0". A key "v.r61" gives an empty version, not a missing one.
    const std::size_t dot = key.find(".r");
    if (key.size() < 2 || key[0] != 'v' || dot == std::string::npos || (dot - 1) % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < dot; i += 2) {
        // Upper-case digits give -1 and so refuse the whole key. A version thus has one spelling
        // in a key, which matters because keys are compared as plain text.
        auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        const int hi = nibble(key[i]), lo = nibble(key[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// The incarnation a stored record's subject belongs to ("qel.<inc>.log.<uid>" or "qel.<inc>.svc").
std::string IncarnationOfSubject(const std::string& subject) {
    // The size test covers the four characters of "qel.", the 17 of the incarnation and the dot
    // after it, so reading index 21 below stays within the string. A subject of another shape
    // gives an empty string.
    if (subject.rfind("qel.", 0) != 0 || subject.size() < 4 + 17 + 1) return {};
    const std::string inc = subject.substr(4, 17);
    return IsValidIncarnation(inc) && subject[21] == '.' ? inc : std::string();
}

// A refusal's code for the replica's reason.
std::int16_t CodeOf(const std::string& why) {
    // The choice rests on the wording of the reason: a text with "full" in it gives Full, any
    // other gives Rules. Changing the texts that RoomReplica::Refusal returns can therefore change
    // the code a member receives.
    return why.find("full") != std::string::npos ? RoomRefusalCode::Full : RoomRefusalCode::Rules;
}
}  // namespace

// One user's four budgets, refilled together from the same m_LastMs. Operations and bytes are
// spent by messages to rooms, m_Lobby by lobby requests and by room messages other than sends, and
// m_Creates by making rooms.
struct RoomAuthorityCore::UserRate {
    double m_Ops = 0, m_Bytes = 0, m_Lobby = 0, m_Creates = 0;
    std::int64_t m_LastMs = 0;
    // Far enough in the past that the first refusal is logged at once on a clock that starts near
    // zero.
    std::int64_t m_WarnedMs = -1000000;
};

// What the authority keeps about a member's session beside the replica's own record of that
// member. The user and the join token together name the session; the link and the connection may
// change while it lasts.
struct RoomAuthorityMember {
    int m_Actor = 0;
    std::string m_User;
    std::uint64_t m_JoinToken = 0;
    std::string m_Link;
    RoomConnectionRef m_Connection;
    bool m_Bound = false;  // the connection is known (named at entry or resume, and checked)
    bool m_Lost = false;   // the server said it closed, or does not list it
    // Read while m_Lost is set. Tick counts the grace from this moment or from the room's
    // m_ServedSinceMs, whichever is later.
    std::int64_t m_LostSinceMs = 0;
    // The next operation accepted is this number plus one. A rereading takes the value from the
    // replica, which knows of stored records alone; the floor in a later send makes up for relayed
    // and refused ones.
    std::uint32_t m_LastSeq = 0;  // the number of its last operation done (stored, relayed or refused)
    std::int64_t m_LastHintMs = -1000000;
};

// A room this instance keeps. The replica and m_LastSequence run ahead of the stream: they count
// records as soon as these are handed over, and m_InFlight lists those not yet acknowledged. When
// the two may have parted, m_Broken stops entries, resumes and sends until Rebuild has read the
// stream.
struct RoomAuthorityCore::Room {
    std::string m_Inc, m_Key, m_Name, m_Version;
    RoomEntry m_Entry;
    // The revision this instance last wrote or took over. Each later write of the entry names it,
    // so a write by someone else in between shows up as a conflict.
    std::uint64_t m_EntryRevision = 0;
    bool m_EntryDirty = false;
    std::unique_ptr<RoomReplica> m_Replica;
    std::map<int, RoomAuthorityMember> m_Members;  // by actor
    std::uint64_t m_LastSequence = 0;              // the stream's last, counting records under way
    struct InFlight {
        std::uint64_t m_Sequence = 0;
        // Zero means not timed yet; Tick sets it when it first finds the record at the front of
        // the queue.
        std::int64_t m_SentMs = 0;
    };
    std::deque<InFlight> m_InFlight;
    std::size_t m_StaleAcks = 0;  // acknowledgements still to come for records given up by a rereading
    bool m_Broken = false;
    std::int64_t m_ServedSinceMs = 0;  // when it was last read (again): a member's grace runs from then at the earliest

    // Both the user and the token must match, so an earlier session of the same user is not
    // mistaken for the present one. The pointer holds until that member is erased, which
    // AfterMembership and Rebuild can do.
    RoomAuthorityMember* Member(const std::string& uid, std::uint64_t token) {
        for (auto& [a, m] : m_Members)
            if (m.m_User == uid && m.m_JoinToken == token) return &m;
        return nullptr;
    }
};

RoomAuthorityCore::RoomAuthorityCore(RoomAuthorityBackend& backend, Settings settings, std::uint64_t seed)
    : m_Backend(backend), m_Settings(std::move(settings)), m_Random(seed) {}

RoomAuthorityCore::~RoomAuthorityCore() = default;

// The result is "i" and 16 hex digits, lowest four bits first, 17 characters in all.
// IncarnationOfSubject cuts exactly that length out of a subject, so the two must change together.
std::string RoomAuthorityCore::NewIncarnation() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t v = SplitMix(m_Random);
    std::string s = "i";
    for (int i = 0; i < 16; ++i, v >>= 4) s.push_back(kHex[v & 15]);
    return s;
}

// --- Rates

bool RoomAuthorityCore::Allow(const std::string& uid, bool lobby, std::size_t bytes, std::int64_t nowMs) {
    const RoomAuthorityTimings& t = m_Settings.m_Timings;
    auto [it, fresh] = m_Rates.try_emplace(uid);
    UserRate& r = it->second;
    // A user not seen before, or swept away after a quiet minute, starts with full budgets.
    if (fresh) {
        r.m_Ops = t.m_OpBurst;
        r.m_Bytes = t.m_OpByteBurst;
        r.m_Lobby = t.m_LobbyBurst;
        r.m_Creates = t.m_CreateBurst;
        r.m_LastMs = nowMs;
    }
    // A clock that steps back counts as no time passed, so budgets do not shrink. Time is counted
    // in fractions: at 5 operations a second, 400 ms give back 2, up to the burst.
    const double dt = std::max<std::int64_t>(0, nowMs - r.m_LastMs) / 1000.0;
    r.m_LastMs = nowMs;
    r.m_Ops = std::min(t.m_OpBurst, r.m_Ops + dt * t.m_OpsPerSecond);
    r.m_Bytes = std::min(t.m_OpByteBurst, r.m_Bytes + dt * t.m_OpBytesPerSecond);
    r.m_Lobby = std::min(t.m_LobbyBurst, r.m_Lobby + dt * t.m_LobbyPerSecond);
    // Refilled here with the rest but spent in Create, so that asking again for a room already
    // made costs no creation.
    r.m_Creates = std::min(t.m_CreateBurst, r.m_Creates + dt * t.m_CreatesPerSecond);
    // A lobby request is charged as one whatever its size. A room message needs both an operation
    // and its bytes, and a refused one takes nothing from either budget.
    const bool ok = lobby ? r.m_Lobby >= 1 : r.m_Ops >= 1 && r.m_Bytes >= static_cast<double>(bytes);
    if (ok) {
        if (lobby) r.m_Lobby -= 1;
        else {
            r.m_Ops -= 1;
            r.m_Bytes -= static_cast<double>(bytes);
        }
        return true;
    }
    // At most one warning in ten seconds for a user, so a flood of messages does not become a
    // flood of log lines.
    if (nowMs - r.m_WarnedMs >= 10000) {
        r.m_WarnedMs = nowMs;
        m_Backend.Write(LogLevel::Warning, "room authority: user " + uid + " sends faster than it may; dropping");
    }
    return false;
}

// --- Answers

void RoomAuthorityCore::Answer(const std::string& uid, const std::string& link, const RoomAnswer& answer) {
    // The encoding error is caught here because callers answer in the middle of their work, for
    // example between storing a record and opening a delivery. Let through, it would leave that
    // work half done.
    try {
        m_Backend.Publish(AnswerSubject(uid, link), EncodeRoomAnswer(answer));
    } catch (const RoomWireError& e) {
        m_Backend.Write(LogLevel::Error, std::string("room authority: an answer could not be encoded: ") + e.what());
    }
}

void RoomAuthorityCore::Fail(const std::string& uid, const std::string& link, std::uint32_t id, std::int16_t code,
                             const std::string& why) {
    Answer(uid, link, AnswerFailed{id, code, why});
}

// --- Lobby

void RoomAuthorityCore::Lobby(const std::string& subject, std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                              std::int64_t unixMs) {
    const std::string uid = UserOfLobbySubject(subject);
    // The user is taken from the subject, not from the message. The budget is charged before
    // decoding, so bytes that cannot be decoded cost the sender too.
    if (uid.empty() || !Allow(uid, true, bytes.size(), nowMs)) return;
    LobbyRequest q;
    try {
        q = DecodeLobbyRequest(bytes);
    } catch (const RoomWireError&) {
        return;  // not from the project's client: nothing to answer
    }
    // The token becomes part of the subject the answer goes to, so it is checked before anything
    // is answered.
    if (!IsValidLinkToken(q.m_LinkToken)) return;
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, LobbyClock>) Answer(uid, q.m_LinkToken, AnswerClock{q.m_RequestId, unixMs});
            else if constexpr (std::is_same_v<T, LobbyCreate>) Create(uid, q, b, nowMs);
            else if constexpr (std::is_same_v<T, LobbyFind>) Find(uid, q, b, nowMs);
            else FindRandom(uid, q, nowMs);
        },
        q.m_Body);
}

// Makes the stream first, then the directory entry, then the room in memory. The entry decides who
// gets the name, and a stream whose entry could not be written is deleted again.
void RoomAuthorityCore::Create(const std::string& uid, const LobbyRequest& q, const LobbyCreate& c, std::int64_t nowMs) {
    const std::string& link = q.m_LinkToken;
    if (c.m_Name.empty() || c.m_Name.size() > RoomLimits::kMaxRoomNameBytes)
        return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, "invalid room name or options");
    const RoomRecCreate record{c.m_Options, c.m_NickName, c.m_JoinToken, link};
    {
        // An empty replica stands in for the new room, so the creation is judged by the replica's
        // own rules before a budget is spent or a stream made.
        RoomReplica check("", "", 0);
        if (const std::optional<std::string> why = check.Refusal(uid, record, 0))
            return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, *why);
    }
    const std::string key = DirectoryKey(q.m_GameVersion, c.m_Name);
    // The same user with the same join token is repeating its request, so it gets the incarnation
    // it already has. This comes before the creation budget and the name check, which would
    // otherwise answer that its own room has taken the name.
    if (auto it = m_Directory.find(key); it != m_Directory.end() && it->second.m_Entry.m_Creator == uid &&
                                         it->second.m_Entry.m_CreatorToken == c.m_JoinToken && !it->second.m_Entry.Over(nowMs))
        return Answer(uid, link, AnswerAdmitted{q.m_RequestId, it->second.m_Entry.m_Incarnation});  // asked again
    {
        // Allow has just refilled this user's budgets in Lobby. The creation is charged before the
        // name, the connection and the stream are tried, and is not given back if one of them
        // fails.
        UserRate& rate = m_Rates[uid];
        if (rate.m_Creates < 1)
            return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, "too many rooms made of late");
        rate.m_Creates -= 1;
    }
    std::optional<Entry> old;
    if (auto it = m_Directory.find(key); it != m_Directory.end()) {
        const RoomEntry& e = it->second.m_Entry;
        if (!e.Over(nowMs)) return Fail(uid, link, q.m_RequestId, RoomErrorCode::RoomNameTaken, "a room of that name exists");
        // Copied, because the directory slot is overwritten below, while the old revision is
        // needed for the write and the old incarnation for removing its stream.
        old = it->second;
    }
    // Left until the cheaper checks have passed, since it asks the backend. The user of the
    // connection must be the one the request came from.
    if (m_Backend.UserOfConnection(c.m_Connection) != uid)
        return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, "the connection named is not this user's");

    const std::string inc = NewIncarnation();
    std::vector<std::uint8_t> first;
    try {
        first = EncodeStoredRecord(0, record);
    } catch (const RoomWireError&) {
        return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, "invalid room name or options");
    }
    std::string error;
    if (!m_Backend.CreateRoomStream(inc, LogSubject(inc, uid), first, error)) {
        m_Backend.Write(LogLevel::Error, "room authority: cannot make the stream of room \"" + c.m_Name + "\": " + error);
        return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, "the room service cannot make the room");
    }
    auto room = std::make_unique<Room>();
    room->m_Inc = inc;
    room->m_Key = key;
    room->m_Name = c.m_Name;
    room->m_Version = q.m_GameVersion;
    room->m_Replica = std::make_unique<RoomReplica>(c.m_Name, "", 0);
    std::vector<RoomEvent> none;
    // The replica applies the very record that opened the stream, so both start out equal. That
    // record is number 1, and the next store expects 1 as the last.
    room->m_Replica->Apply(uid, StoredRoomRecord{0, record}, first.size(), none);
    room->m_LastSequence = 1;
    RoomEntry& e = room->m_Entry;
    e.m_Incarnation = inc;
    e.m_MaxPlayers = c.m_Options.m_MaxPlayers;
    e.m_Open = c.m_Options.m_IsOpen;
    e.m_Visible = c.m_Options.m_IsVisible;
    e.m_TtlMs = c.m_Options.m_EmptyRoomTtlMs;
    e.m_Members = {uid};
    e.m_CreatedMs = std::max<std::int64_t>(0, nowMs);
    e.m_Owner = m_Settings.m_Instance;
    e.m_Creator = uid;
    e.m_CreatorToken = c.m_JoinToken;
    const std::string value = DumpRoomEntry(e);
    // Replacing a finished room's entry names the revision that was seen; a free name uses a
    // create. Either way, if two instances try at once, the later one gets a conflict and deletes
    // its own stream.
    const Put put = old ? m_Backend.UpdateEntry(key, value, old->m_Revision, room->m_EntryRevision)
                        : m_Backend.CreateEntry(key, value, room->m_EntryRevision);
    if (put != Put::Ok) {
        m_Backend.DeleteRoomStream(inc);
        if (put == Put::Conflict)
            return Fail(uid, link, q.m_RequestId, RoomErrorCode::RoomNameTaken, "a room of that name exists");
        return Fail(uid, link, q.m_RequestId, RoomErrorCode::InvalidRequest, "the room service cannot make the room");
    }
    // Put in at once instead of waiting for the change to come back through EntryChanged, so the
    // next lobby request already sees the room.
    m_Directory[key] = Entry{e, room->m_EntryRevision};
    // Done after the entry points to the new room, so a failed creation leaves the old room's
    // stream alone.
    if (old) {
        // The name's earlier room is over: its stream goes (an owner elsewhere drops it on seeing the entry change).
        const std::string oldInc = old->m_Entry.m_Incarnation;
        if (auto it = m_Rooms.find(oldInc); it != m_Rooms.end()) {
            m_Backend.StopServing(oldInc);
            m_Rooms.erase(it);
        }
        m_Backend.DeleteRoomStream(oldInc);
    }
    // The creator is actor 1, the first in a fresh replica. Its connection was checked above, so
    // the session starts out bound.
    RoomAuthorityMember& creator = room->m_Members[1];
    creator.m_Actor = 1;
    creator.m_User = uid;
    creator.m_JoinToken = c.m_JoinToken;
    creator.m_Link = link;
    creator.m_Connection = c.m_Connection;
    creator.m_Bound = true;
    // The pointer is moved into the map on the next line; the reference stays good because the
    // room itself does not move.
    Room& r = *room;
    m_Rooms[inc] = std::move(room);
    // The room is in m_Rooms and served before the answer names it, so a message the client sends
    // at once is found by InRoom. Delivery starts at record 1, so the creator receives its own
    // creation too.
    m_Backend.Serve(inc);
    Answer(uid, link, AnswerAdmitted{q.m_RequestId, inc});
    if (!m_Backend.OpenDelivery(inc, 1, DeliverySubject(uid, link, c.m_JoinToken), 1, false))
        m_Backend.Write(LogLevel::Error, "room authority: the records of room \"" + r.m_Name + "\" cannot be delivered to " + uid);
}

// The key joins game version and name, so the same name under two versions is two rooms. A room
// that is over counts as not found, though its entry may still be there.
void RoomAuthorityCore::Find(const std::string& uid, const LobbyRequest& q, const LobbyFind& f, std::int64_t nowMs) {
    const auto it = m_Directory.find(DirectoryKey(q.m_GameVersion, f.m_Name));
    if (it == m_Directory.end() || it->second.m_Entry.Over(nowMs))
        return Fail(uid, q.m_LinkToken, q.m_RequestId, RoomErrorCode::RoomNotFound, "no room of that name");
    Answer(uid, q.m_LinkToken, AnswerFound{q.m_RequestId, {FoundRoom{it->second.m_Entry.m_Incarnation, f.m_Name}}});
}

void RoomAuthorityCore::FindRandom(const std::string& uid, const LobbyRequest& q, std::int64_t nowMs) {
    struct Candidate {
        std::int64_t m_Created;
        std::string m_Key, m_Name, m_Inc;
    };
    std::vector<Candidate> candidates;
    const std::string prefix = DirectoryPrefix(q.m_GameVersion);
    // The keys are sorted, so those of one version lie side by side. The walk starts at the first
    // key not below the prefix and stops at the first that does not begin with it.
    for (auto it = m_Directory.lower_bound(prefix); it != m_Directory.end() && it->first.rfind(prefix, 0) == 0; ++it) {
        const RoomEntry& e = it->second.m_Entry;
        const std::optional<std::string> name = RoomNameOfKey(it->first);
        // Judged from the directory alone, so rooms kept by other instances are offered as well.
        // Entries may lag behind their rooms, and Enter checks again.
        if (!name || e.Over(nowMs) || !e.m_Open || !e.m_Visible || e.Full() || e.Lists(uid) || e.m_Started) continue;
        candidates.push_back({e.m_CreatedMs, it->first, *name, e.m_Incarnation});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Oldest first, which fills waiting rooms before newer ones. The key settles ties, so
        // rooms created at 500, 200 and 200 come out as the two of 200 by key, then the one of
        // 500.
        return a.m_Created != b.m_Created ? a.m_Created < b.m_Created : a.m_Key < b.m_Key;
    });
    AnswerFound found{q.m_RequestId, {}};
    for (const Candidate& c : candidates) {
        // The answer carries up to 16 rooms, so a client refused by the first has others to try
        // without asking again.
        if (found.m_Rooms.size() >= 16) break;
        found.m_Rooms.push_back(FoundRoom{c.m_Inc, c.m_Name});
    }
    if (found.m_Rooms.empty())
        return Fail(uid, q.m_LinkToken, q.m_RequestId, RoomErrorCode::NoRandomMatchFound, "No match found");
    Answer(uid, q.m_LinkToken, found);
}

// --- Rooms

void RoomAuthorityCore::InRoom(const std::string& subject, std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                               std::int64_t unixS) {
    const auto parsed = ParseRoomInSubject(subject);
    if (!parsed) return;
    const std::string& inc = parsed->first;
    const std::string& uid = parsed->second;
    auto it = m_Rooms.find(inc);
    // A room not kept here is passed over before any budget is charged and without an answer,
    // since another instance may be keeping it.
    if (it == m_Rooms.end() || !Allow(uid, false, bytes.size(), nowMs)) return;
    Room& room = *it->second;
    RoomMessage m;
    try {
        m = DecodeRoomMessage(bytes);
    } catch (const RoomWireError&) {
        return;
    }
    if (!IsValidLinkToken(m.m_LinkToken)) return;
    // Entries, resumes and renewals ask the server about a connection or sign: they come out of
    // the user's lobby budget too.
    if (!std::holds_alternative<RoomSend>(m.m_Body) && !Allow(uid, true, 0, nowMs)) return;
    // A handler may close or give up the room, which destroys what `room` refers to. Nothing may
    // use it after this call.
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, RoomEnter>) Enter(room, uid, m, b, nowMs);
            else if constexpr (std::is_same_v<T, RoomResume>) Resume(room, uid, m, b, nowMs);
            else if constexpr (std::is_same_v<T, RoomSend>) Send(room, uid, m, b, bytes.size(), nowMs);
            else Renew(room, uid, m, b, unixS);
        },
        m.m_Body);
}

// The checks run from those on local state to those that ask the backend. Then the join is stored,
// which also applies it to the replica, and the actor number is read back from there to set up the
// session.
void RoomAuthorityCore::Enter(Room& room, const std::string& uid, const RoomMessage& m, const RoomEnter& e,
                              std::int64_t nowMs) {
    const std::string& link = m.m_LinkToken;
    const std::string inc = room.m_Inc;  // the room may close below
    if (room.m_Broken) return;  // asked again once the room is read again
    if (RoomAuthorityMember* same = room.Member(uid, m.m_JoinToken)) {
        // Asked again (its answer was lost).
        same->m_Link = link;
        return Answer(uid, link, AnswerAdmitted{e.m_RequestId, room.m_Inc});
    }
    if (e.m_GameVersion != room.m_Version || room.m_Entry.Over(nowMs))
        return Fail(uid, link, e.m_RequestId, RoomErrorCode::RoomNotFound, "no room of that name");
    const RoomReplica& replica = *room.m_Replica;
    if (!replica.Options().m_IsOpen) return Fail(uid, link, e.m_RequestId, RoomErrorCode::RoomClosed, "the room is closed");
    // Once the seats are set, the users listed in them may still come in, so a player who dropped
    // out can return to a running match.
    if (const auto& seats = replica.StartSeats(); seats && std::find(seats->begin(), seats->end(), uid) == seats->end())
        return Fail(uid, link, e.m_RequestId, RoomErrorCode::RoomClosed, "the match has started");
    if (const RoomReplica::Member* earlier = replica.MemberOfUser(uid)) {
        // The same user again: refused while its earlier session lives, else this one replaces it.
        auto prev = room.m_Members.find(earlier->m_Actor);
        // The earlier session counts as living only if its connection is known, not marked lost
        // and still this user's according to the backend. A returning user skips the capacity
        // check below, as it already holds a place.
        const bool alive = prev != room.m_Members.end() && prev->second.m_Bound && !prev->second.m_Lost &&
                           m_Backend.UserOfConnection(prev->second.m_Connection) == uid;
        if (alive) return Fail(uid, link, e.m_RequestId, RoomErrorCode::UserAlreadyInRoom, "that user is in the room");
    } else if (room.m_Entry.Full() || (replica.Options().m_MaxPlayers > 0 &&
                                       static_cast<int>(replica.Members().size()) >= replica.Options().m_MaxPlayers)) {
        return Fail(uid, link, e.m_RequestId, RoomErrorCode::RoomFull, "the room is full");
    }
    if (m_Backend.UserOfConnection(e.m_Connection) != uid)
        return Fail(uid, link, e.m_RequestId, RoomErrorCode::InvalidRequest, "the connection named is not this user's");
    const RoomRecord record = RoomRecJoin{e.m_NickName, m.m_JoinToken, link};
    if (const std::optional<std::string> why = replica.Refusal(uid, record, 64))
        return Fail(uid, link, e.m_RequestId, RoomErrorCode::RoomClosed, *why);
    // An entry is not a numbered operation, so it is stored with number 0. If the store fails,
    // nothing has been added to m_Members yet.
    if (!StoreRecord(room, uid, 0, record))
        return Fail(uid, link, e.m_RequestId, RoomErrorCode::InvalidRequest, "the room service cannot store the entry");
    const RoomReplica::Member* entered = room.m_Replica->MemberOfUser(uid);
    if (!entered) return;
    RoomAuthorityMember& member = room.m_Members[entered->m_Actor];
    member.m_Actor = entered->m_Actor;
    member.m_User = uid;
    member.m_JoinToken = m.m_JoinToken;
    member.m_Link = link;
    member.m_Connection = e.m_Connection;
    member.m_Bound = true;
    // Copied before AfterMembership, which can erase members or destroy the room.
    const int actor = member.m_Actor;
    AfterMembership(room, nowMs);
    // Writing the entry may have shown that another instance has the room. Then `room` is no
    // longer valid, and the user is not told it was admitted.
    if (!m_Rooms.count(inc)) return;
    Answer(uid, link, AnswerAdmitted{e.m_RequestId, inc});
    if (!m_Backend.OpenDelivery(inc, actor, DeliverySubject(uid, link, m.m_JoinToken), 1, false))
        m_Backend.Write(LogLevel::Error, "room authority: the records of room \"" + room.m_Name + "\" cannot be delivered to " + uid);
}

void RoomAuthorityCore::Resume(Room& room, const std::string& uid, const RoomMessage& m, const RoomResume& r,
                               std::int64_t nowMs) {
    RoomAuthorityMember* member = room.Member(uid, m.m_JoinToken);
    // A session the room does not know is told so, and can stop trying. While the room is broken
    // its member list may be out of date, so no verdict is sent.
    if (!member || room.m_Broken) {
        if (!room.m_Broken) Answer(uid, m.m_LinkToken, AnswerResumed{room.m_Inc, m.m_JoinToken, false});
        return;
    }
    if (m_Backend.UserOfConnection(r.m_Connection) != uid) return;  // named a connection that is not its own
    member->m_Link = m.m_LinkToken;
    member->m_Connection = r.m_Connection;
    member->m_Bound = true;
    // This ends the grace: Tick no longer counts the member among the gone.
    member->m_Lost = false;
    // Delivery goes on after the last record the member has, but not beyond the stream's own end.
    // With 7 received of 10 it starts at 8; a member that claims 12 of 10 starts at 11.
    const std::uint64_t from = std::min(r.m_LastSequence, room.m_LastSequence) + 1;
    if (!m_Backend.OpenDelivery(room.m_Inc, member->m_Actor, DeliverySubject(uid, member->m_Link, m.m_JoinToken), from,
                                  true))
        return m_Backend.Write(LogLevel::Error, "room authority: the records of room \"" + room.m_Name +
                                                    "\" cannot be delivered to " + uid + " again");
    Answer(uid, m.m_LinkToken, AnswerResumed{room.m_Inc, m.m_JoinToken, true});
    (void)nowMs;
}

// Takes a member's operations strictly in number order. Direct calls are relayed without a record;
// everything else is stored. A refusal also uses up the number, while a failed store does not, so
// the member can send that one again.
void RoomAuthorityCore::Send(Room& room, const std::string& uid, const RoomMessage& m, const RoomSend& s,
                             std::size_t bytes, std::int64_t nowMs) {
    if (room.m_Broken) return;  // sent again by the member once the room is read again
    RoomAuthorityMember* member = room.Member(uid, m.m_JoinToken);
    if (!member) {
        // A session the room no longer has (left, or taken for gone): it hears so.
        Answer(uid, m.m_LinkToken, AnswerResumed{room.m_Inc, m.m_JoinToken, false});
        return;
    }
    member->m_Link = m.m_LinkToken;
    // Numbers below the floor were confirmed to the member, so they were done (a former owner
    // may have relayed or refused them without a record).
    if (s.m_Floor > member->m_LastSeq + 1) member->m_LastSeq = s.m_Floor - 1;
    // After 7, number 8 goes on, while a repeated 7 or an early 9 is turned away here. The answer
    // carries 7, from which the member knows where to go on.
    if (s.m_Seq != member->m_LastSeq + 1) {
        // Seen already, or one before it is missing: the member hears how far the room got.
        if (nowMs - member->m_LastHintMs >= 100) {
            member->m_LastHintMs = nowMs;
            Answer(uid, member->m_Link, AnswerAcked{room.m_Inc, m.m_JoinToken, member->m_LastSeq, {}});
        }
        return;
    }
    // Copies, because a leave removes the member and may destroy the room before the last answer
    // is sent.
    const std::uint64_t token = m.m_JoinToken;
    const int actor = member->m_Actor;
    const std::string link = member->m_Link;
    auto ack = [&](std::vector<Refusal> refused) {
        Answer(uid, link, AnswerAcked{room.m_Inc, token, s.m_Seq, std::move(refused)});
    };
    const RoomOp& op = s.m_Op;
    if (const auto* rpc = std::get_if<RoomOpRpc>(&op);
        rpc && (rpc->m_Target == RoomRpcTarget::AllDirect || rpc->m_Target == RoomRpcTarget::Others)) {
        // Marked as done before the checks, since a refused call is finished as well. Neither it
        // nor a relayed one leaves a trace in the stream.
        member->m_LastSeq = s.m_Seq;
        if (!room.m_Replica->ViewIds().count(rpc->m_ViewId))
            return ack({Refusal{s.m_Seq, RoomRefusalCode::Rules, "a call for an unknown room object"}});
        std::vector<std::uint8_t> relayed;
        try {
            relayed = EncodeRoomRecord(*rpc);
        } catch (const RoomWireError& e) {
            return ack({Refusal{s.m_Seq, RoomRefusalCode::Rules, e.what()}});
        }
        // The call is encoded once and sent to the other members. The sender gets the
        // acknowledgement alone.
        for (const auto& [a, other] : room.m_Members)
            if (a != actor) Answer(other.m_User, other.m_Link, AnswerRelayed{room.m_Inc, uid, relayed});
        return ack({});
    }
    // The last branch takes whatever is left to be a call and throws if it is not. A new kind of
    // operation in RoomOp needs its own branch here.
    RoomRecord record;
    if (std::holds_alternative<RoomOpLeaveRoom>(op)) record = RoomRecLeave{};
    else if (const auto* p = std::get_if<RoomOpSetProperty>(&op)) record = *p;
    else if (const auto* v = std::get_if<RoomOpSetVisible>(&op)) record = *v;
    else if (const auto* o = std::get_if<RoomOpInstantiate>(&op)) record = *o;
    else if (const auto* o = std::get_if<RoomOpSetSeats>(&op)) record = *o;
    else record = std::get<RoomOpRpc>(op);
    // The replica already holds records still under way, so an operation is judged as coming after
    // every earlier one, stored or not yet acknowledged.
    if (const std::optional<std::string> why = room.m_Replica->Refusal(uid, record, bytes)) {
        member->m_LastSeq = s.m_Seq;
        return ack({Refusal{s.m_Seq, CodeOf(*why), *why}});
    }
    if (!StoreRecord(room, uid, s.m_Seq, record)) return;  // not done: the member sends it again
    // No acknowledgement is sent for a stored operation other than a leave; its number travels in
    // the record that is delivered.
    if (RoomAuthorityMember* still = room.Member(uid, token)) still->m_LastSeq = s.m_Seq;
    if (std::holds_alternative<RoomRecLeave>(record)) {
        // The leaver hears no records any more: it hears that the leave is done once the room
        // has followed it (which may close the room).
        const std::string inc = room.m_Inc;
        AfterMembership(room, nowMs);
        Answer(uid, link, AnswerAcked{inc, token, s.m_Seq, {}});
        return;
    }
    const bool visibility = std::holds_alternative<RoomOpSetVisible>(record);
    const bool started = room.m_Replica->StartSeats().has_value();
    // The directory is written when visibility or the start of the match has changed, so ordinary
    // operations cost no directory write. WriteEntry may give the room up, so nothing follows it.
    if (visibility || started != room.m_Entry.m_Started) {
        room.m_Entry.m_Visible = room.m_Replica->Options().m_IsVisible;
        room.m_Entry.m_Started = started;
        WriteEntry(room, nowMs);
    }
}

void RoomAuthorityCore::Renew(Room& room, const std::string& uid, const RoomMessage& m, const RoomRenew& r,
                              std::int64_t unixS) {
    // The session must stand in the room, so a user who has left cannot extend its credentials
    // here. An instance without a renewer refuses every renewal.
    if (!room.Member(uid, m.m_JoinToken) || !m_Settings.m_Renewer)
        return Fail(uid, m.m_LinkToken, r.m_RequestId, RoomErrorCode::InvalidRequest, "no renewal outside a room");
    const std::optional<NatsUserCredentials> c =
        m_Settings.m_Renewer->Renew(uid, r.m_PublicKey, unixS, m_Settings.m_Timings.m_RenewalSeconds);
    if (!c) return Fail(uid, m.m_LinkToken, r.m_RequestId, RoomErrorCode::InvalidRequest, "not a user key");
    Answer(uid, m.m_LinkToken, AnswerRenewed{r.m_RequestId, c->m_Jwt, c->m_ExpiresUnix});
}

// Hands one record to the stream and applies it to the replica at once, without waiting for the
// acknowledgement. If the stream later disagrees, Rebuild puts the replica right. An empty sender
// means the authority itself.
bool RoomAuthorityCore::StoreRecord(Room& room, const std::string& sender, std::uint32_t opSeq, const RoomRecord& record) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodeStoredRecord(opSeq, record);
    } catch (const RoomWireError& e) {
        m_Backend.Write(LogLevel::Warning, std::string("room authority: a record could not be encoded: ") + e.what());
        return false;
    }
    // Taken before the bytes are moved away, because the replica is told the encoded size.
    const std::size_t size = bytes.size();
    const std::string subject = sender.empty() ? ServiceSubject(room.m_Inc) : LogSubject(room.m_Inc, sender);
    // The store names the last sequence it expects. With 7 as the last, this record must become 8;
    // a record another writer put in between makes the server refuse it. A failed handover leaves
    // the replica unchanged and the room to be read again.
    if (!m_Backend.Store(subject, std::move(bytes), room.m_LastSequence)) {
        room.m_Broken = true;
        return false;
    }
    ++room.m_LastSequence;
    room.m_InFlight.push_back(Room::InFlight{room.m_LastSequence, 0});
    std::vector<RoomEvent> none;
    room.m_Replica->Apply(sender, StoredRoomRecord{opSeq, record}, size, none);
    return true;
}

// Members the records removed go; the directory follows the room; an empty room without time
// to live closes.
void RoomAuthorityCore::AfterMembership(Room& room, std::int64_t nowMs) {
    const RoomReplica& r = *room.m_Replica;
    for (auto it = room.m_Members.begin(); it != room.m_Members.end();) {
        const RoomReplica::Member* still = r.MemberOfActor(it->first);
        // The user is compared as well as the actor number, so a number now held by someone else
        // does not keep the old session alive.
        if (still && still->m_UserId == it->second.m_User) {
            ++it;
            continue;
        }
        m_Backend.CloseDelivery(room.m_Inc, it->first);
        it = room.m_Members.erase(it);
    }
    RoomEntry& e = room.m_Entry;
    const bool wasEmpty = e.m_Members.empty();
    e.m_Members.clear();
    for (const RoomReplica::Member& m : r.Members()) e.m_Members.push_back(m.m_UserId);
    // Acts on the change to empty alone, so a later call on an empty room does not start its time
    // over. With no time to live the room closes now; with 30000, emptied at 5000, it keeps 5000
    // as the moment Tick judges it by.
    if (e.m_Members.empty() && !wasEmpty) {
        e.m_EmptySinceMs = std::max<std::int64_t>(0, nowMs);
        e.m_Closed = e.m_TtlMs <= 0;
    }
    if (!e.m_Members.empty()) e.m_EmptySinceMs = 0;
    e.m_Started = r.StartSeats().has_value();
    // Copied because WriteEntry may destroy the room. Close is still called when the write failed
    // for another reason than a conflict.
    const bool closed = e.m_Closed;
    const std::string inc = room.m_Inc;
    WriteEntry(room, nowMs);  // may give the room up
    if (closed && m_Rooms.count(inc)) Close(inc);
}

bool RoomAuthorityCore::WriteEntry(Room& room, std::int64_t) {
    std::uint64_t revision = 0;
    // Succeeds only on the revision this instance last knew, so an instance that has lost the room
    // cannot overwrite the new owner's entry.
    const Put put = m_Backend.UpdateEntry(room.m_Key, DumpRoomEntry(room.m_Entry), room.m_EntryRevision, revision);
    if (put == Put::Ok) {
        room.m_EntryRevision = revision;
        room.m_EntryDirty = false;
        m_Directory[room.m_Key] = Entry{room.m_Entry, revision};
        return true;
    }
    if (put == Put::Conflict) {
        // Someone else wrote it: another instance took the room.
        Drop(room.m_Inc, "its directory entry changed under it");
        return false;
    }
    room.m_EntryDirty = true;  // written again at the next tick
    return false;
}

// Removes lost members through a record from the authority itself, so every replica of the room
// learns of it in the same order. If the store fails, they stay marked as lost and a later Tick
// tries again.
void RoomAuthorityCore::Gone(Room& room, const std::vector<int>& actors, std::int64_t nowMs) {
    if (actors.empty()) return;
    const RoomRecord record = RoomRecGone{std::vector<std::int32_t>(actors.begin(), actors.end())};
    if (room.m_Replica->Refusal("", record, 64)) return;
    std::string who;
    for (int a : actors) who += (who.empty() ? "" : ", ") + room.m_Members[a].m_User;
    m_Backend.Write(LogLevel::Info, "room authority: room \"" + room.m_Name + "\": gone: " + who);
    if (!StoreRecord(room, "", 0, record)) return;
    AfterMembership(room, nowMs);
}

// Ends a room for good: stream, entry and memory. `inc` may refer to the room's own m_Inc, so it
// must not be used once the room is erased.
void RoomAuthorityCore::Close(const std::string& inc) {
    auto it = m_Rooms.find(inc);
    if (it == m_Rooms.end()) return;
    Room& room = *it->second;
    m_Backend.StopServing(inc);
    m_Backend.DeleteRoomStream(inc);  // its consumers go with it
    // The entry is deleted only while it names this incarnation. If a newer room has taken the
    // name, its entry stays.
    if (auto d = m_Directory.find(room.m_Key); d != m_Directory.end() && d->second.m_Entry.m_Incarnation == inc) {
        m_Backend.DeleteEntry(room.m_Key);
        m_Directory.erase(d);
    }
    m_Rooms.erase(it);
}

// Unlike Close, this leaves the stream and the entry alone, as they now belong to whoever keeps
// the room. `inc` may be the room's own string, so the erase comes last.
void RoomAuthorityCore::Drop(const std::string& inc, const std::string& why) {
    auto it = m_Rooms.find(inc);
    if (it == m_Rooms.end()) return;
    m_Backend.Write(LogLevel::Warning, "room authority: gave up room \"" + it->second->m_Name + "\": " + why);
    m_Backend.StopServing(inc);
    m_Rooms.erase(it);
}

// Streams and entries stay, so another instance can take the rooms over and rebuild them from what
// is stored.
void RoomAuthorityCore::Release() {
    for (const auto& [inc, room] : m_Rooms) m_Backend.StopServing(inc);
    m_Rooms.clear();
}

// --- Acknowledgements of the stream

void RoomAuthorityCore::Stored(const std::string& subject, bool ok, std::uint64_t sequence, bool wrongLastSequence,
                               const std::string& error, std::int64_t) {
    auto it = m_Rooms.find(IncarnationOfSubject(subject));
    if (it == m_Rooms.end()) return;
    Room& room = *it->second;
    // Acknowledgements carry no mark of which reading they belong to, so they are counted off.
    // With 3 records under way at a rereading, the next 3 acknowledgements are passed over,
    // whatever they say.
    if (room.m_StaleAcks > 0) {
        --room.m_StaleAcks;  // of a record given up when the room was read again
        return;
    }
    if (room.m_InFlight.empty() || room.m_Broken) return;
    // Records are expected to be confirmed in the order they were sent, so only the front of the
    // queue is compared.
    if (ok && sequence == room.m_InFlight.front().m_Sequence) {
        room.m_InFlight.pop_front();
        return;
    }
    if (ok && sequence < room.m_InFlight.front().m_Sequence) return;
    // Lost on the way, refused by the server, or another writer got in (then the directory names
    // the room's new owner, and the rereading finds the room given up): the stream says.
    m_Backend.Write(LogLevel::Warning, "room authority: a record of room \"" + room.m_Name + "\" was not stored: " +
                                           (ok ? std::string("out of order") : error) + (wrongLastSequence ? " (fenced)" : "") +
                                           "; reading the room again");
    // The rereading waits for Tick; until then the room takes no entries, resumes or sends.
    room.m_Broken = true;
}

// The room as its stream holds it, members' sessions kept where they still stand.
bool RoomAuthorityCore::Rebuild(Room& room, std::int64_t nowMs) {
    std::vector<RoomAuthorityBackend::StoredMessage> messages;
    // Everything is built aside first, so a failed read leaves the room as it was, still broken,
    // for the next try.
    if (!m_Backend.ReadRoom(room.m_Inc, messages)) return false;
    auto replica = std::make_unique<RoomReplica>(room.m_Name, "", 0);
    std::uint64_t last = 0;
    std::vector<RoomEvent> none;
    for (const auto& msg : messages) {
        // Counted even for a message whose sender cannot be told, because the next store must name
        // the stream's real last number. An empty stream gives 0.
        last = msg.m_Sequence;
        const std::optional<std::string> sender = SenderOfRecord(msg.m_Subject, room.m_Inc);
        if (sender) replica->Apply(*sender, msg.m_Data, none);
    }
    room.m_Replica = std::move(replica);
    room.m_LastSequence = last;
    // Records given up here may still be acknowledged; Stored skips that many.
    room.m_StaleAcks = room.m_InFlight.size();
    room.m_InFlight.clear();
    room.m_Broken = false;
    // Members could not come back while the room was broken, so their grace starts afresh.
    room.m_ServedSinceMs = nowMs;
    std::map<int, RoomAuthorityMember> members;
    for (const RoomReplica::Member& rm : room.m_Replica->Members()) {
        RoomAuthorityMember m;
        if (auto old = room.m_Members.find(rm.m_Actor); old != room.m_Members.end() && old->second.m_User == rm.m_UserId) {
            m = old->second;
        } else {
            m.m_Actor = rm.m_Actor;
            m.m_User = rm.m_UserId;
            m.m_JoinToken = rm.m_JoinToken;
            m.m_Link = rm.m_LinkToken;
            // Its connection is unknown here: it is asked to name it, and goes unless it does.
            m.m_Lost = true;
            m.m_LostSinceMs = nowMs;
            if (IsValidLinkToken(m.m_Link)) Answer(m.m_User, m.m_Link, AnswerCheck{room.m_Inc, m.m_JoinToken});
        }
        // The replica knows the last number that reached the stream. If operation 9 was relayed
        // and 8 stored, this goes back to 8, and the floor of a later send moves it up again.
        m.m_LastSeq = rm.m_LastSeq;
        members[rm.m_Actor] = std::move(m);
    }
    room.m_Members = std::move(members);
    return true;
}

// --- Liveness

void RoomAuthorityCore::ConnectionClosed(const RoomConnectionRef& connection, std::int64_t nowMs) {
    for (auto& [inc, room] : m_Rooms)
        for (auto& [actor, m] : room->m_Members)
            if (m.m_Bound && !m.m_Lost && m.m_Connection.m_ClientId == connection.m_ClientId &&
                m.m_Connection.m_ServerId == connection.m_ServerId) {
                m.m_Lost = true;
                m.m_LostSinceMs = nowMs;
            }
}

void RoomAuthorityCore::Reconnected(std::int64_t nowMs) {
    // While this instance was away the server may have restarted or closed members' connections
    // without a word it heard: every connection is checked now, and every room read again
    // (records under way may have been lost, and their acknowledgements never come).
    m_NextAuditMs = nowMs;
    for (auto& [inc, room] : m_Rooms) {
        // Emptied so that Rebuild counts no acknowledgements to skip; otherwise it would swallow
        // those of new records.
        room->m_InFlight.clear();
        room->m_Broken = true;
    }
}

// Finds connections that ended without a notice. It first gathers the servers in use and then asks
// each once, so three members on two servers make two requests.
void RoomAuthorityCore::Audit(std::int64_t nowMs) {
    std::set<std::string> servers;
    for (const auto& [inc, room] : m_Rooms)
        for (const auto& [actor, m] : room->m_Members)
            if (m.m_Bound && !m.m_Lost) servers.insert(m.m_Connection.m_ServerId);
    for (const std::string& server : servers) {
        const std::optional<std::set<std::uint64_t>> live = m_Backend.LiveConnections(server);
        // Unknown while this instance is cut off: nobody is taken for gone on that (the members
        // are checked again once it is back).
        if (!live) continue;
        for (auto& [inc, room] : m_Rooms)
            for (auto& [actor, m] : room->m_Members) {
                // Members already lost are passed over, so their m_LostSinceMs is not moved and
                // their grace is not drawn out.
                if (!m.m_Bound || m.m_Lost || m.m_Connection.m_ServerId != server) continue;
                if (live->count(m.m_Connection.m_ClientId)) continue;
                m.m_Lost = true;
                m.m_LostSinceMs = nowMs;
            }
    }
}

// --- Ownership

void RoomAuthorityCore::EntryChanged(const std::string& key, const std::string& value, std::uint64_t revision,
                                     std::int64_t) {
    std::optional<RoomEntry> entry;
    // An empty value means the entry was deleted.
    if (!value.empty()) {
        entry = ParseRoomEntry(value);
        if (!entry) {
            m_Backend.Write(LogLevel::Warning, "room authority: an unreadable directory entry was skipped");
            m_Directory.erase(key);
            return;
        }
    }
    for (auto& [inc, room] : m_Rooms) {
        if (room->m_Key != key) continue;
        // If this instance's write gave revision 12, news of 12 or 11 changes nothing. A deletion
        // is not held back by this test.
        if (revision <= room->m_EntryRevision && entry) break;  // its own write, or older
        if (!entry || entry->m_Incarnation != inc || entry->m_Owner != m_Settings.m_Instance) {
            // Drop erases from the map being walked, so the loop has to end right after it.
            Drop(inc, "another instance keeps it now");
            break;
        }
    }
    if (!entry) {
        m_Directory.erase(key);
        return;
    }
    auto& d = m_Directory[key];
    // News older than what is held, say 8 after 9, does not put the directory back.
    if (revision >= d.m_Revision) d = Entry{*entry, revision};
}

void RoomAuthorityCore::InstanceSeen(const std::string& instance, bool gone, std::int64_t nowMs) {
    // Forgetting the instance makes its rooms count as orphans at once; otherwise they wait until
    // its last sign is m_StaleMs old. The time kept is this instance's own clock, so clocks need
    // not agree.
    if (gone) m_Instances.erase(instance);
    else m_Instances[instance] = nowMs;
}

// Claims the entry first and reads the stream after, so of several instances trying, one goes on.
// `entry` must be a copy: the directory slot is overwritten below, and the former owner's name is
// read from it afterwards.
bool RoomAuthorityCore::Adopt(const std::string& key, const Entry& entry, std::int64_t nowMs) {
    // Version and name exist only in the key. A key that cannot be read is left before anything is
    // written.
    const std::optional<std::string> version = VersionOfKey(key);
    const std::optional<std::string> name = RoomNameOfKey(key);
    if (!version || !name) return false;
    RoomEntry mine = entry.m_Entry;
    mine.m_Owner = m_Settings.m_Instance;
    std::uint64_t revision = 0;
    if (m_Backend.UpdateEntry(key, DumpRoomEntry(mine), entry.m_Revision, revision) != Put::Ok) return false;
    auto room = std::make_unique<Room>();
    room->m_Inc = mine.m_Incarnation;
    room->m_Key = key;
    room->m_Name = *name;
    room->m_Version = *version;
    room->m_Entry = mine;
    room->m_EntryRevision = revision;
    room->m_Replica = std::make_unique<RoomReplica>(*name, "", 0);
    m_Directory[key] = Entry{mine, revision};
    Room& r = *room;
    m_Rooms[mine.m_Incarnation] = std::move(room);
    m_Backend.Serve(r.m_Inc);
    if (!Rebuild(r, nowMs)) {
        m_Backend.Write(LogLevel::Warning, "room authority: room \"" + *name + "\" has no readable stream; closed");
        Close(r.m_Inc);
        return false;
    }
    m_Backend.Write(LogLevel::Info, "room authority: took over room \"" + *name + "\" from " + entry.m_Entry.m_Owner);
    // The stream may hold joins and leaves that the former owner did not get into the entry; this
    // brings it up to date.
    AfterMembership(r, nowMs);
    return true;
}

// --- Time

void RoomAuthorityCore::Tick(std::int64_t nowMs) {
    const RoomAuthorityTimings& t = m_Settings.m_Timings;
    if (m_StartMs < 0) {
        m_StartMs = nowMs;
        m_NextAuditMs = nowMs + t.m_AuditMs;
    }
    // The names are copied, since rooms are erased while the list is walked.
    std::vector<std::string> rooms;
    for (const auto& [inc, room] : m_Rooms) rooms.push_back(inc);
    for (const std::string& inc : rooms) {
        auto it = m_Rooms.find(inc);
        if (it == m_Rooms.end()) continue;
        Room& room = *it->second;
        if (!room.m_InFlight.empty()) {
            // Only the front is timed, from the first tick that finds it there. Later records get
            // their own time once they reach the front.
            Room::InFlight& f = room.m_InFlight.front();
            if (f.m_SentMs == 0) f.m_SentMs = nowMs;
            else if (nowMs - f.m_SentMs > t.m_StoreTimeoutMs) room.m_Broken = true;
        }
        if (room.m_Broken) {
            if (!Rebuild(room, nowMs)) continue;  // tried again at the next tick
            m_Backend.Write(LogLevel::Info, "room authority: room \"" + room.m_Name + "\" read again from its stream");
            AfterMembership(room, nowMs);
            if (!m_Rooms.count(inc)) continue;
        }
        if (room.m_EntryDirty && !WriteEntry(room, nowMs)) continue;
        // Members whose connections ended and who did not come back within the grace (which runs
        // only while the room can take them back).
        std::vector<int> gone;
        // Lost at 1000 in a room read again at 4000, with a grace of 10000, a member goes at
        // 14000, not at 11000.
        for (const auto& [actor, m] : room.m_Members)
            if (m.m_Lost && nowMs - std::max(m.m_LostSinceMs, room.m_ServedSinceMs) >= t.m_GraceMs) gone.push_back(actor);
        Gone(room, gone, nowMs);
        if (!m_Rooms.count(inc)) continue;
        const RoomEntry& e = room.m_Entry;
        // An empty room with records still under way waits, because their outcome could yet call
        // for a rereading.
        if (room.m_Members.empty() && room.m_InFlight.empty() && e.Over(nowMs)) Close(inc);
    }
    // The rooms of instances that stopped: taken over (the first to write the entry wins).
    if (nowMs - m_StartMs >= t.m_StaleMs) {
        // Entries are copied out first, because Adopt changes the directory.
        std::vector<std::pair<std::string, Entry>> orphans;
        for (const auto& [key, d] : m_Directory) {
            if (m_Rooms.count(d.m_Entry.m_Incarnation)) continue;
            // Its owner's sign of life is recent (an entry naming this instance that it does not
            // keep is from an earlier run under the same name).
            const auto seen = m_Instances.find(d.m_Entry.m_Owner);
            if (d.m_Entry.m_Owner == m_Settings.m_Instance) {
                orphans.emplace_back(key, d);
                continue;
            }
            if (seen != m_Instances.end() && nowMs - seen->second < t.m_StaleMs) continue;
            orphans.emplace_back(key, d);
        }
        // Looked up again, because an earlier adoption in this loop may have brought in the same
        // incarnation.
        for (const auto& [key, d] : orphans)
            if (!m_Rooms.count(d.m_Entry.m_Incarnation)) Adopt(key, d, nowMs);
    }
    if (nowMs >= m_NextAuditMs) {
        m_NextAuditMs = nowMs + t.m_AuditMs;
        Audit(nowMs);
    }
    // Keeps m_Rates from growing with every user ever heard. A user quiet for over a minute is
    // forgotten and starts with full budgets when it returns.
    if (nowMs >= m_NextRateSweepMs) {
        m_NextRateSweepMs = nowMs + 60000;
        std::erase_if(m_Rates, [&](const auto& r) { return nowMs - r.second.m_LastMs > 60000; });
    }
}

}  // namespace plat
