// The room's state and its events from the stream's records.
#include "platform/room/nats/RoomReplica.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace plat {

// Counts only the text, with nothing added per entry: a single property "map" = "arena" takes 8
// bytes.
std::size_t RoomPropertyBytes(const std::map<std::string, std::string>& properties) {
    std::size_t n = 0;
    for (const auto& [k, v] : properties) n += k.size() + v.size();
    return n;
}

// m_KeepLog tests the member, not the parameter, which has been moved from by then. This relies on
// m_LocalUserId being declared before m_KeepLog in the class.
RoomReplica::RoomReplica(std::string roomName, std::string localUserId, std::uint64_t joinToken, WarningSink warn)
    : m_RoomName(std::move(roomName)),
      m_LocalUserId(std::move(localUserId)),
      m_Warn(std::move(warn)),
      m_JoinToken(joinToken),
      m_KeepLog(!m_LocalUserId.empty()) {}

void RoomReplica::Warn(const std::string& line) const {
    if (m_Warn) m_Warn(line);
    else Log::Warning(line);
}

// The pointer leads into m_Members, so it must not be used after Enter or Remove has changed the
// list.
const RoomReplica::Member* RoomReplica::MemberOfUser(const std::string& userId) const {
    for (const Member& m : m_Members)
        if (m.m_UserId == userId) return &m;
    return nullptr;
}

const RoomReplica::Member* RoomReplica::MemberOfActor(int actor) const {
    for (const Member& m : m_Members)
        if (m.m_Actor == actor) return &m;
    return nullptr;
}

// The master flag is worked out at the moment of the call. Logged events therefore keep the
// sender's standing from when the record was applied, even if the master changes later.
RoomSender RoomReplica::SenderOf(const Member& m) const {
    return RoomSender{m.m_Actor, m.m_UserId, m.m_Actor == MasterActor()};
}

// Hides the ids of other users when the room does not publish them; the local user still sees its
// own. SenderOf does not filter, so whatever goes to the client has to pass through here.
RoomSender RoomReplica::Shown(RoomSender sender) const {
    if (!m_Options.m_PublishUserId && sender.m_UserId != m_LocalUserId) sender.m_UserId.clear();
    return sender;
}

RoomPlayer RoomReplica::PlayerShown(const Member& m) const {
    RoomPlayer p;
    p.m_ActorNumber = m.m_Actor;
    p.m_UserId = m.m_UserId;
    p.m_NickName = m.m_NickName;
    if (!m_Options.m_PublishUserId && m.m_UserId != m_LocalUserId) p.m_UserId.clear();
    return p;
}

// Works on a copy, so the entries of m_Log keep their full user ids. Only calls and created
// objects are changed; other kinds come back as they were.
RoomEvent RoomReplica::Shown(const RoomEvent& event) const {
    RoomEvent shown = event;
    if (auto* e = std::get_if<RoomEvCall>(&shown)) e->m_Sender = Shown(e->m_Sender);
    if (auto* e = std::get_if<RoomEvObjectCreated>(&shown)) e->m_Object.m_Creator = Shown(e->m_Object.m_Creator);
    return shown;
}

void RoomReplica::Drop(const std::string& sender, const std::string& why) const {
    Warn("room service: dropped a record of room \"" + m_RoomName + "\" from " +
         (sender.empty() ? std::string("the service") : "user " + sender) + ": " + why);
}

// A malformed record is dropped before it reaches the counters. The size passed on includes the
// sequence number in front of the record.
void RoomReplica::Apply(const std::string& sender, std::span<const std::uint8_t> bytes, std::vector<RoomEvent>& out) {
    if (m_Stage == Stage::Left) return;
    StoredRoomRecord stored;
    try {
        stored = DecodeStoredRecord(bytes);
    } catch (const RoomWireError& e) {
        Warn("room service: dropped a malformed record of room \"" + m_RoomName + "\" from " +
             (sender.empty() ? std::string("the service") : "user " + sender) + ": " + e.what());
        return;
    }
    Apply(sender, stored, bytes.size(), out);
}

// Changes nothing and looks only at state built from the records, never at the local user, the
// stage or the buffered log. That must stay so: a rule that depended on one replica's own
// situation would make replicas of the same room drop different records and drift apart. The order
// counts too, as the checks on the sender's rights rely on the room existing and the sender being
// a member.
std::optional<std::string> RoomReplica::Refusal(const std::string& sender, const RoomRecord& record,
                                                std::size_t bytes) const {
    using namespace RoomLimits;
    if (!m_Created) {
        const auto* create = std::get_if<RoomRecCreate>(&record);
        if (!create) return "the room is not created yet";
        if (sender.empty()) return "the service creates no room of its own";
        const RoomOptions& o = create->m_Options;
        // A maximum of 0 passes and means no limit, since the check for a full room applies only
        // above 0.
        if (o.m_MaxPlayers < 0 || o.m_MaxPlayers > kMaxPlayers || o.m_EmptyRoomTtlMs < 0 || o.m_PlayerTtlMs < 0)
            return "invalid room options";
        if (o.m_CustomProperties.size() > kMaxProperties || RoomPropertyBytes(o.m_CustomProperties) > kMaxPropertyBytes)
            return "the room's properties are too large";
        if (create->m_NickName.size() > kMaxNickNameBytes) return "the nickname is too long";
        return std::nullopt;
    }
    if (std::holds_alternative<RoomRecCreate>(record)) return "the room exists";
    const bool membership = std::holds_alternative<RoomRecJoin>(record) || std::holds_alternative<RoomRecLeave>(record) ||
                            std::holds_alternative<RoomRecGone>(record);
    if (m_Records >= kMaxRecords) return "the room's history is full";
    // With 500000 records and a reserve of 20000, calls and writes are refused once 480000 records
    // are counted, while entries and leaves go on up to 500000. The byte limit does not stop
    // membership records either.
    if (!membership && (m_Records >= kMaxRecords - kMembershipReserve ||
                        m_StoredBytes + static_cast<std::int64_t>(bytes) > kMaxStoredBytes))
        return "the room's history is full";
    if (std::holds_alternative<RoomRecGone>(record)) {
        if (!sender.empty()) return "only the service records members gone";
        return std::nullopt;
    }
    if (sender.empty()) return "the service writes no such record";
    const Member* from = MemberOfUser(sender);
    if (const auto* join = std::get_if<RoomRecJoin>(&record)) {
        if (join->m_NickName.size() > kMaxNickNameBytes) return "the nickname is too long";
        if (!m_Options.m_IsOpen) return "the room is closed";
        // This holds for present members as well: one without a seat may stay, but cannot enter
        // again with a new session.
        if (m_StartSeats && std::find(m_StartSeats->begin(), m_StartSeats->end(), sender) == m_StartSeats->end())
            return "the match has started without this user";
        // A user already present replaces its own session and takes no further place. In a room
        // with 4 of 4 players, one of the four may enter again while a fifth user is refused.
        if (!from && m_Options.m_MaxPlayers > 0 && static_cast<int>(m_Members.size()) >= m_Options.m_MaxPlayers)
            return "the room is full";
        return std::nullopt;
    }
    if (!from) return "not a member";
    if (std::holds_alternative<RoomRecLeave>(record)) return std::nullopt;
    const bool master = from->m_Actor == MasterActor();
    if (const auto* p = std::get_if<RoomOpSetProperty>(&record)) {
        if (!master) return "only the master writes properties";
        // The write is tried on a copy because it may replace a value. With 64 properties,
        // overwriting one can still pass, while a 65th key is refused.
        std::map<std::string, std::string> after = m_Options.m_CustomProperties;
        after[p->m_Key] = p->m_Value;
        if (after.size() > kMaxProperties || RoomPropertyBytes(after) > kMaxPropertyBytes)
            return "the room's properties are full";
        return std::nullopt;
    }
    if (std::holds_alternative<RoomOpSetVisible>(record)) {
        if (!master) return "only the master changes the visibility";
        return std::nullopt;
    }
    if (std::holds_alternative<RoomOpInstantiate>(record)) {
        if (!master) return "only the master creates room objects";
        // No record takes an object away again, so this limits the objects created over the room's
        // whole life, not those of the members present.
        if (m_ViewIds.size() >= kMaxObjects) return "the room holds its most room objects";
        return std::nullopt;
    }
    if (const auto* seats = std::get_if<RoomOpSetSeats>(&record)) {
        if (!master) return "only the master limits the room to its seats";
        if (seats->m_UserIds.size() > kRoomMaxSeats) return "too many seats";
        return std::nullopt;
    }
    // Every other alternative has returned by now, so this get cannot fail. A new kind of record
    // needs its own branch above, or it would throw here.
    const auto& rpc = std::get<RoomOpRpc>(record);
    if (rpc.m_Target != RoomRpcTarget::AllBufferedViaServer && rpc.m_Target != RoomRpcTarget::AllViaServer)
        return "a direct call in the room's order";
    if (!m_ViewIds.count(rpc.m_ViewId)) return "a call for an unknown room object";
    return std::nullopt;
}

void RoomReplica::Apply(const std::string& sender, const StoredRoomRecord& stored, std::size_t bytes,
                        std::vector<RoomEvent>& out) {
    if (m_Stage == Stage::Left) return;
    const RoomRecord& record = stored.m_Record;
    if (const std::optional<std::string> why = Refusal(sender, record, bytes)) return Drop(sender, *why);
    // Only records that count get this far. The totals feed the history limits in Refusal, so
    // counting a dropped record would make those limits depend on more than the accepted history.
    ++m_Records;
    m_StoredBytes += static_cast<std::int64_t>(bytes);
    if (!m_Created) {
        const auto& create = std::get<RoomRecCreate>(record);
        m_Created = true;
        m_Options = create.m_Options;
        Enter(sender, create.m_NickName, create.m_JoinToken, create.m_LinkToken, out);
        return;
    }
    if (const auto* join = std::get_if<RoomRecJoin>(&record))
        return Enter(sender, join->m_NickName, join->m_JoinToken, join->m_LinkToken, out);
    if (const auto* gone = std::get_if<RoomRecGone>(&record)) {
        // Departures are handled in ascending order whatever order the record lists: 3, 1, 3
        // becomes 1, 3. Actors no longer present are skipped, and the loop does nothing more once
        // the local member itself has been removed.
        std::vector<std::int32_t> actors = gone->m_Actors;
        std::sort(actors.begin(), actors.end());
        actors.erase(std::unique(actors.begin(), actors.end()), actors.end());
        for (std::int32_t a : actors)
            if (MemberOfActor(a) && m_Stage != Stage::Left) Remove(a, out);
        return;
    }

    // Refusal has already established that the sender is a member, and creations, entries and gone
    // records have returned above, so the iterator is valid.
    auto it = std::find_if(m_Members.begin(), m_Members.end(), [&](const Member& m) { return m.m_UserId == sender; });
    // The maximum keeps a lower number that arrives later from moving the mark back.
    it->m_LastSeq = std::max(it->m_LastSeq, stored.m_Seq);
    const Member self = *it;  // the member list changes below
    const bool live = m_Stage == Stage::Joined;

    if (std::holds_alternative<RoomRecLeave>(record)) {
        // The local member's own leave: the service has reported it already.
        if (live && self.m_Actor == m_LocalActor) {
            m_Stage = Stage::Left;
            return;
        }
        return Remove(self.m_Actor, out);
    }
    if (const auto* p = std::get_if<RoomOpSetProperty>(&record)) {
        m_Options.m_CustomProperties[p->m_Key] = p->m_Value;
        if (live) out.push_back(RoomEvPropertyChanged{p->m_Key, p->m_Value, Shown(SenderOf(self))});
        return;
    }
    if (const auto* v = std::get_if<RoomOpSetVisible>(&record)) {
        m_Options.m_IsVisible = v->m_Visible;
        if (live) out.push_back(RoomEvVisibilityChanged{v->m_Visible, Shown(SenderOf(self))});
        return;
    }
    if (const auto* o = std::get_if<RoomOpInstantiate>(&record)) {
        // The id is not in the record: it comes from counting accepted creations, starting at 1.
        // Replicas agree on it only because they accept the same records in the same order.
        RoomEvObjectCreated created{RoomObject{++m_LastViewId, o->m_TemplateName, SenderOf(self)}};
        m_ViewIds.insert(created.m_Object.m_ViewId);
        // Marked as an object, so Remove keeps it in the log after its creator has left.
        if (m_KeepLog) m_Log.push_back(Logged{created, self.m_Actor, true});
        if (live) out.push_back(Shown(created));
        return;
    }
    if (const auto* seats = std::get_if<RoomOpSetSeats>(&record)) {
        m_StartSeats = seats->m_UserIds;
        return;
    }
    const auto& rpc = std::get<RoomOpRpc>(record);
    const bool buffered = rpc.m_Target == RoomRpcTarget::AllBufferedViaServer;
    // Stands before the early return below so that the authority's replica learns the seats too.
    // Once seats are set, a start call leaves them alone, whereas a RoomOpSetSeats replaces them
    // each time.
    if (buffered && !m_StartSeats && rpc.m_Method == kRoomStartCall && self.m_Actor == MasterActor())
        m_StartSeats = StartSeatsOf(rpc.m_Args);
    if (!live && !(buffered && m_KeepLog)) return;  // the authority's replica keeps no calls
    RoomEvCall call{rpc.m_ViewId, rpc.m_Target, rpc.m_Method, rpc.m_Args, SenderOf(self)};
    if (buffered && m_KeepLog) m_Log.push_back(Logged{call, self.m_Actor, false});
    if (live) out.push_back(Shown(call));
}

void RoomReplica::Enter(const std::string& userId, const std::string& nickName, std::uint64_t token,
                        const std::string& link, std::vector<RoomEvent>& out) {
    // A user has one session in a room: a new entry replaces the one before it.
    if (const Member* earlier = MemberOfUser(userId)) {
        // `earlier` dangles after this call. The user comes back under a new, higher number and so
        // may lose the master's place: with actors 1 and 2, user 1 enters again as 3 and 2 becomes
        // master. If the replaced session is the local one, the replica ends here and the new
        // entry is not added.
        Remove(earlier->m_Actor, out);
        if (m_Stage == Stage::Left) return;
    }
    const Member m{++m_LastActor, userId, nickName, token, link, 0};
    m_Members.push_back(m);  // actor numbers only grow, so the list stays in actor order
    // The user id alone is not enough: the history may hold older entries of the same user, and
    // the token picks out the one that belongs to this session.
    if (m_Stage == Stage::Entering && !m_LocalUserId.empty() && userId == m_LocalUserId && token == m_JoinToken) {
        m_Stage = Stage::Joined;
        m_LocalActor = m.m_Actor;
        RoomEvJoinedRoom joined;
        joined.m_Name = m_RoomName;
        joined.m_MaxPlayers = m_Options.m_MaxPlayers;
        joined.m_IsOpen = m_Options.m_IsOpen;
        joined.m_IsVisible = m_Options.m_IsVisible;
        joined.m_Properties = m_Options.m_CustomProperties;
        // The new member is already in the list, so the local player appears among the players.
        for (const Member& p : m_Members) joined.m_Players.push_back(PlayerShown(p));
        joined.m_MasterActor = MasterActor();
        joined.m_LocalActor = m_LocalActor;
        out.push_back(std::move(joined));
        // The buffered log, in the order it was written, before any live traffic.
        for (const Logged& l : m_Log) out.push_back(Shown(l.m_Event));
        return;
    }
    // A replica that is still entering, like the authority's, takes the member in without an
    // event.
    if (m_Stage == Stage::Joined) out.push_back(RoomEvPlayerJoined{PlayerShown(m)});
}

// The member is erased before any event is built, so MasterActor() already names the successor:
// when actor 1 leaves a room of 1, 2 and 3, the event carries 1 and 2.
void RoomReplica::Remove(int actor, std::vector<RoomEvent>& out) {
    auto it = std::find_if(m_Members.begin(), m_Members.end(), [&](const Member& m) { return m.m_Actor == actor; });
    if (it == m_Members.end()) return;
    m_Members.erase(it);
    // With this option a later joiner does not get the leaver's buffered calls. The objects it
    // created stay, since calls of other members may refer to them.
    if (m_Options.m_RemoveBufferedCallsOnLeave)
        std::erase_if(m_Log, [&](const Logged& l) { return !l.m_IsObject && l.m_SenderActor == actor; });
    if (m_Stage != Stage::Joined) return;
    if (actor == m_LocalActor) {
        // Removed by the room (a newer session of the same user, or taken for gone).
        m_Stage = Stage::Left;
        out.push_back(RoomEvLeftRoom{});
        return;
    }
    out.push_back(RoomEvPlayerLeft{actor, MasterActor()});
}

// Direct calls are not part of the history: they carry no sequence number, hence DecodeRoomRecord,
// and they touch neither the counters nor the log. Nothing is delivered before the local entry,
// after the end, or for the local user's own calls.
std::optional<RoomEvCall> RoomReplica::Direct(const std::string& sender, std::span<const std::uint8_t> bytes) const {
    if (m_Stage != Stage::Joined || sender == m_LocalUserId) return std::nullopt;
    RoomRecord record;
    try {
        record = DecodeRoomRecord(bytes);
    } catch (const RoomWireError& e) {
        Warn("room service: dropped a malformed direct call of room \"" + m_RoomName + "\" from user " + sender + ": " +
             e.what());
        return std::nullopt;
    }
    const auto* rpc = std::get_if<RoomOpRpc>(&record);
    const Member* from = MemberOfUser(sender);
    // These are the two targets that Refusal accepts from no one, so a call can count either in
    // the stream or here, but not both ways.
    if (!rpc || (rpc->m_Target != RoomRpcTarget::AllDirect && rpc->m_Target != RoomRpcTarget::Others)) {
        Drop(sender, "not a direct call");
        return std::nullopt;
    }
    if (!from) {
        Drop(sender, "not a member");
        return std::nullopt;
    }
    // A direct call travels outside the stream's order and may overtake the record that creates
    // its object. It is then dropped, not held back until the object appears.
    if (!m_ViewIds.count(rpc->m_ViewId)) {
        Drop(sender, "a call for an unknown room object");
        return std::nullopt;
    }
    return RoomEvCall{rpc->m_ViewId, rpc->m_Target, rpc->m_Method, rpc->m_Args, Shown(SenderOf(*from))};
}

}  // namespace plat
