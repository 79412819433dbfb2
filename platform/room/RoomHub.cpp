// The room hub: directory, membership, master election, properties, buffered log and call order.
#include "platform/room/RoomHub.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace plat {

namespace {
// Turns each connection's encoded operations into changes of shared room state and sends the
// results out as encoded events through m_Output. Receive expires stale rooms, decodes the bytes
// and passes the operation to Handle, which runs the connect, lobby and entry steps before those
// that need a current room. Rooms live in m_Rooms under a numeric key, and m_RoomsByName maps game
// version plus name to that key, so the two must change together. Connections hold the key, not a
// pointer. Admit and Leave are the only places where membership changes, and they keep the master
// and the empty-since time in step with it.
constexpr std::size_t kMaxRoomNameBytes = 256;
// A maximum of 0 is also accepted at creation, and IsFull reads it as no limit.
constexpr int kMaxPlayersLimit = 255;
}  // namespace

RoomHub::RoomHub(RoomHubOutput& output, RoomHubSettings settings) : m_Output(output), m_Settings(settings) {}

// Monotonic, so setting the system's time neither expires a room early nor keeps it longer.
std::int64_t RoomHub::NowMs() const {
    const WallClock& clock = m_Settings.m_Clock ? *m_Settings.m_Clock : Clock();
    return clock.MonotonicTicks() / kTicksPerMillisecond;
}

// Wraps modulo 2^32: with a start of 4294967290 and 10 ms on the clock the reading is 4. Compare
// readings by unsigned difference, not by size.
std::uint32_t RoomHub::ServerTimeMs() const {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(NowMs()) + m_Settings.m_ClockStartMs);
}

RoomConnectionId RoomHub::Open() {
    const RoomConnectionId id = m_NextConnection++;
    // Indexing creates the default entry. Until a connect operation is accepted, Handle ignores
    // everything else sent on it.
    m_Connections[id];
    return id;
}

bool RoomHub::HasRoom(const std::string& gameVersion, const std::string& name) const {
    return m_RoomsByName.count({gameVersion, name}) != 0;
}

void RoomHub::Send(RoomConnectionId to, const RoomEvent& event) { m_Output.SendToConnection(to, EncodeRoomEvent(event)); }

void RoomHub::Receive(RoomConnectionId id, std::span<const std::uint8_t> bytes) {
    // Runs before the operation is handled, so a room whose time is up can't be joined and its
    // name can be taken again by this same message.
    Tick();
    auto it = m_Connections.find(id);
    if (it == m_Connections.end()) return;  // closed: nothing more is read from it
    RoomOp op;
    try {
        op = DecodeRoomOp(bytes);
    } catch (const RoomWireError& e) {
        // Only the message is lost; the connection stays open and keeps its room.
        Log::Warning("room hub: dropped a malformed message from connection " + std::to_string(id) + ": " + e.what());
        return;
    }
    // Handle may erase this connection, so `it` must not be used afterwards.
    Handle(id, it->second, op);
}

// An unknown id does nothing, so closing after a disconnect operation is harmless. Leave has to
// run before the erase, because it works on the entry and tells the remaining members.
void RoomHub::Close(RoomConnectionId id) {
    auto it = m_Connections.find(id);
    if (it == m_Connections.end()) return;
    Leave(id, it->second);
    m_Connections.erase(it);
}

void RoomHub::Tick() {
    const std::int64_t now = NowMs();
    // Keys are collected first because CloseRoom erases from m_Rooms, which would invalidate the
    // iterator of the loop. A room emptied at 1000 ms with a time to live of 5000 goes at the
    // first tick at or after 6000.
    std::vector<std::uint64_t> expired;
    for (const auto& [key, room] : m_Rooms)
        if (room.m_EmptySinceMs && now - *room.m_EmptySinceMs >= room.m_Options.m_EmptyRoomTtlMs) expired.push_back(key);
    for (std::uint64_t key : expired) CloseRoom(key);
}

// Sends nothing to members: both callers use it only on empty rooms. The name entry goes first,
// since its key is read from the room.
void RoomHub::CloseRoom(std::uint64_t key) {
    auto it = m_Rooms.find(key);
    if (it == m_Rooms.end()) return;
    m_RoomsByName.erase({it->second.m_GameVersion, it->second.m_Name});
    m_Rooms.erase(it);
}

RoomHub::Room* RoomHub::RoomOf(const Connection& c) {
    if (!c.m_Room) return nullptr;
    auto it = m_Rooms.find(*c.m_Room);
    return it == m_Rooms.end() ? nullptr : &it->second;
}

// The result points into the member list, so don't keep it across Admit or Leave.
const RoomHub::Member* RoomHub::MemberOf(const Room& room, RoomConnectionId id) const {
    for (const Member& m : room.m_Members)
        if (m.m_Connection == id) return &m;
    return nullptr;
}

bool RoomHub::IsFull(const Room& room) {
    return room.m_Options.m_MaxPlayers > 0 &&
           static_cast<int>(room.m_Members.size()) >= room.m_Options.m_MaxPlayers;
}

// Without a seat list everyone may enter; with an empty one nobody may.
bool RoomHub::Admits(const Room& room, const std::string& userId) {
    return !room.m_Seats || room.m_Seats->count(userId) != 0;
}

RoomSender RoomHub::SenderOf(const Room& room, const Member& m) const {
    return RoomSender{m.m_Actor, m.m_UserId, m.m_Actor == room.m_MasterActor};
}

// Works on its own copy of the sender. When user ids aren't published, a recipient still sees its
// own id but gets an empty one for others; actor number and master flag always stay.
RoomSender RoomHub::ShownTo(const Room& room, RoomSender sender, int recipientActor) const {
    if (!room.m_Options.m_PublishUserId && sender.m_ActorNumber != recipientActor) sender.m_UserId.clear();
    return sender;
}

RoomPlayer RoomHub::PlayerShownTo(const Room& room, const Member& m, int recipientActor) const {
    RoomPlayer p;
    p.m_ActorNumber = m.m_Actor;
    p.m_UserId = m.m_UserId;
    p.m_NickName = m.m_NickName;
    if (!room.m_Options.m_PublishUserId && m.m_Actor != recipientActor) p.m_UserId.clear();
    return p;
}

// Passing 0 as exceptActor skips nobody, which relies on 0 never being given out as an actor
// number.
void RoomHub::Broadcast(const Room& room, const RoomEvent& event, int exceptActor) {
    for (const Member& m : room.m_Members) {
        if (m.m_Actor == exceptActor) continue;
        // A fresh copy for each recipient: an id blanked for one member must still be there for
        // the member it belongs to.
        RoomEvent shown = event;
        if (auto* e = std::get_if<RoomEvCall>(&shown)) e->m_Sender = ShownTo(room, e->m_Sender, m.m_Actor);
        if (auto* e = std::get_if<RoomEvPropertyChanged>(&shown)) e->m_Writer = ShownTo(room, e->m_Writer, m.m_Actor);
        if (auto* e = std::get_if<RoomEvVisibilityChanged>(&shown)) e->m_Writer = ShownTo(room, e->m_Writer, m.m_Actor);
        if (auto* e = std::get_if<RoomEvObjectCreated>(&shown))
            e->m_Object.m_Creator = ShownTo(room, e->m_Object.m_Creator, m.m_Actor);
        Send(m.m_Connection, shown);
    }
}

// Ids are hidden at replay, not when logged, because the recipient isn't known earlier. A user who
// left and came back has a new actor number, so with unpublished ids their own old calls arrive
// without their id.
void RoomHub::SendLogged(const Room& room, const LoggedEvent& logged, const Member& to) {
    RoomEvent shown = logged.m_Event;
    if (auto* e = std::get_if<RoomEvCall>(&shown)) e->m_Sender = ShownTo(room, e->m_Sender, to.m_Actor);
    if (auto* e = std::get_if<RoomEvObjectCreated>(&shown))
        e->m_Object.m_Creator = ShownTo(room, e->m_Object.m_Creator, to.m_Actor);
    Send(to.m_Connection, shown);
}

void RoomHub::Fail(RoomConnectionId id, RoomFailedOp op, std::int16_t code, const std::string& message) {
    Send(id, RoomEvOpFailed{op, code, message});
}

// Being in the lobby doesn't block entry; the lobby is left on the way in.
bool RoomHub::CheckCanEnter(RoomConnectionId id, Connection& c, RoomFailedOp op) {
    if (c.m_Room) {
        Fail(id, op, RoomErrorCode::InvalidRequest, "already in a room");
        return false;
    }
    return true;
}

// The caller has already checked that the room exists and admits this user; `at` throws for an
// unknown key. The newcomer gets the room's state, then the log, and only then do the others hear
// of the arrival.
void RoomHub::Admit(RoomConnectionId id, Connection& c, std::uint64_t roomKey) {
    Room& room = m_Rooms.at(roomKey);
    if (c.m_InLobby) {
        c.m_InLobby = false;
        Send(id, RoomEvLeftLobby{});
    }
    // Numbers are never reused within a room, so join order is also ascending actor order, which
    // the master election in Leave depends on.
    Member m{id, room.m_NextActor++, c.m_UserId, c.m_NickName};
    room.m_Members.push_back(m);
    room.m_EmptySinceMs.reset();
    // 0 means no master: a new room, or a kept one whose last member left. Whoever enters first
    // then takes over.
    if (room.m_MasterActor == 0) room.m_MasterActor = m.m_Actor;
    c.m_Room = roomKey;

    RoomEvJoinedRoom joined;
    joined.m_Name = room.m_Name;
    joined.m_MaxPlayers = room.m_Options.m_MaxPlayers;
    joined.m_IsOpen = room.m_Options.m_IsOpen;
    joined.m_IsVisible = room.m_Options.m_IsVisible;
    joined.m_Properties = room.m_Options.m_CustomProperties;
    // The newcomer is already in the member list, so the player list includes them.
    for (const Member& other : room.m_Members) joined.m_Players.push_back(PlayerShownTo(room, other, m.m_Actor));
    joined.m_MasterActor = room.m_MasterActor;
    joined.m_LocalActor = m.m_Actor;
    Send(id, joined);
    // The buffered log, in the order it was written, before any live traffic.
    for (const LoggedEvent& logged : room.m_Log) SendLogged(room, logged, m);

    for (const Member& other : room.m_Members)
        if (other.m_Actor != m.m_Actor) Send(other.m_Connection, RoomEvPlayerJoined{PlayerShownTo(room, m, other.m_Actor)});
}

// Tells the remaining members but not the one leaving; callers send that reply themselves where
// one is due.
void RoomHub::Leave(RoomConnectionId id, Connection& c) {
    if (!c.m_Room) return;
    const std::uint64_t key = *c.m_Room;
    c.m_Room.reset();
    auto rit = m_Rooms.find(key);
    if (rit == m_Rooms.end()) return;
    Room& room = rit->second;
    auto mit = std::find_if(room.m_Members.begin(), room.m_Members.end(),
                            [&](const Member& m) { return m.m_Connection == id; });
    if (mit == room.m_Members.end()) return;
    // Copied now, since the erase below invalidates `mit`.
    const int actor = mit->m_Actor;
    room.m_Members.erase(mit);
    // Only the leaver's buffered calls are dropped. Object creations stay in the log, so later
    // joiners still receive those objects.
    if (room.m_Options.m_RemoveBufferedCallsOnLeave)
        std::erase_if(room.m_Log, [&](const LoggedEvent& e) { return !e.m_IsObject && e.m_SenderActor == actor; });
    // With actors 1, 2 and 3, the master 1 leaving makes 2 the master; 3 leaving changes nothing.
    if (room.m_MasterActor == actor) {
        // The lowest actor present; members are in join order, so that is the first one.
        room.m_MasterActor = room.m_Members.empty() ? 0 : room.m_Members.front().m_Actor;
    }
    // Sent after the removal and the election, so the event carries the new master and doesn't go
    // to the leaver.
    Broadcast(room, RoomEvPlayerLeft{actor, room.m_MasterActor}, 0);
    if (room.m_Members.empty()) {
        // A kept room holds its name, properties and log until Tick finds its time to live over.
        if (!m_Settings.m_KeepEmptyRooms || room.m_Options.m_EmptyRoomTtlMs <= 0) CloseRoom(key);
        else room.m_EmptySinceMs = NowMs();
    }
}

// `c` refers into m_Connections, so each branch that erases the connection must return at once.
// Operations may be moved from, so `op` is spent afterwards.
void RoomHub::Handle(RoomConnectionId id, Connection& c, RoomOp& op) {
    if (auto* o = std::get_if<RoomOpConnect>(&op)) {
        // A repeated connect is ignored, so user id, nickname and game version stay fixed for the
        // life of the connection.
        if (c.m_Connected) return;
        if (o->m_UserId.empty()) {
            Send(id, RoomEvDisconnected{RoomDisconnectCause::InvalidAuthentication});
            m_Connections.erase(id);
            return;
        }
        c.m_Connected = true;
        c.m_UserId = o->m_UserId;
        c.m_NickName = o->m_NickName;
        c.m_GameVersion = o->m_GameVersion;
        Send(id, RoomEvConnected{});
        Send(id, RoomEvConnectedToMaster{});
        return;
    }
    if (!c.m_Connected) {
        Log::Warning("room hub: connection " + std::to_string(id) + " sent an operation before connecting");
        return;
    }
    if (std::holds_alternative<RoomOpDisconnect>(op)) {
        Leave(id, c);
        Send(id, RoomEvDisconnected{RoomDisconnectCause::ClientLogic});
        m_Connections.erase(id);
        return;
    }
    if (std::holds_alternative<RoomOpJoinLobby>(op)) {
        if (c.m_Room || c.m_InLobby) return;
        c.m_InLobby = true;
        Send(id, RoomEvJoinedLobby{});
        return;
    }
    if (auto* o = std::get_if<RoomOpCreateRoom>(&op)) {
        if (!CheckCanEnter(id, c, RoomFailedOp::CreateRoom)) return;
        // `x` aliases the operation's options, which are moved into the room below; don't read it
        // after that.
        const RoomOptions& x = o->m_Options;
        if (o->m_Name.empty() || o->m_Name.size() > kMaxRoomNameBytes || x.m_MaxPlayers < 0 ||
            x.m_MaxPlayers > kMaxPlayersLimit || x.m_EmptyRoomTtlMs < 0 || x.m_PlayerTtlMs < 0)
            return Fail(id, RoomFailedOp::CreateRoom, RoomErrorCode::InvalidRequest, "invalid room name or options");
        // Names are unique per game version only, so two versions can each have a room of the same
        // name.
        if (HasRoom(c.m_GameVersion, o->m_Name))
            return Fail(id, RoomFailedOp::CreateRoom, RoomErrorCode::RoomNameTaken, "a room of that name exists");
        const std::uint64_t key = m_NextRoomKey++;
        Room& room = m_Rooms[key];
        room.m_GameVersion = c.m_GameVersion;
        room.m_Name = o->m_Name;
        room.m_Options = std::move(o->m_Options);
        m_RoomsByName[{room.m_GameVersion, room.m_Name}] = key;
        // Left here, not in Admit, so that the client hears of leaving the lobby before the room
        // is reported as created. Admit then finds the flag cleared and doesn't repeat it.
        if (c.m_InLobby) {
            c.m_InLobby = false;
            Send(id, RoomEvLeftLobby{});
        }
        Send(id, RoomEvCreatedRoom{});
        Admit(id, c, key);
        return;
    }
    if (auto* o = std::get_if<RoomOpJoinRoom>(&op)) {
        if (!CheckCanEnter(id, c, RoomFailedOp::JoinRoom)) return;
        auto it = m_RoomsByName.find({c.m_GameVersion, o->m_Name});
        if (it == m_RoomsByName.end())
            return Fail(id, RoomFailedOp::JoinRoom, RoomErrorCode::RoomNotFound, "no room of that name");
        const Room& room = m_Rooms.at(it->second);
        // The order of these checks decides which error is reported: a room both closed and full
        // answers RoomClosed. A missing seat uses the same code with a different text.
        if (!room.m_Options.m_IsOpen) return Fail(id, RoomFailedOp::JoinRoom, RoomErrorCode::RoomClosed, "the room is closed");
        if (!Admits(room, c.m_UserId))
            return Fail(id, RoomFailedOp::JoinRoom, RoomErrorCode::RoomClosed, "the room's match has begun without that user");
        if (IsFull(room)) return Fail(id, RoomFailedOp::JoinRoom, RoomErrorCode::RoomFull, "the room is full");
        // Compares user ids, not connections, so a second connection of the same user is refused
        // too.
        for (const Member& m : room.m_Members)
            if (m.m_UserId == c.m_UserId)
                return Fail(id, RoomFailedOp::JoinRoom, RoomErrorCode::UserAlreadyInRoom, "that user is in the room");
        Admit(id, c, it->second);
        return;
    }
    if (std::holds_alternative<RoomOpJoinRandom>(op)) {
        if (!CheckCanEnter(id, c, RoomFailedOp::JoinRandom)) return;
        // Takes the first room that passes. Unsuitable rooms are skipped without an error,
        // including one the user is already in through another connection.
        for (const auto& [key, room] : m_Rooms) {
            if (room.m_GameVersion != c.m_GameVersion || !room.m_Options.m_IsOpen || !room.m_Options.m_IsVisible ||
                IsFull(room) || !Admits(room, c.m_UserId))
                continue;
            const bool inside = std::any_of(room.m_Members.begin(), room.m_Members.end(),
                                            [&](const Member& m) { return m.m_UserId == c.m_UserId; });
            if (inside) continue;
            Admit(id, c, key);
            return;
        }
        return Fail(id, RoomFailedOp::JoinRandom, RoomErrorCode::NoRandomMatchFound, "No match found");
    }
    if (std::holds_alternative<RoomOpLeaveRoom>(op)) {
        if (!c.m_Room) return;
        Leave(id, c);
        Send(id, RoomEvLeftRoom{});
        return;
    }

    // The rest act inside the current room.
    Room* room = RoomOf(c);
    const Member* self = room ? MemberOf(*room, id) : nullptr;
    if (!self) {
        Log::Warning("room hub: connection " + std::to_string(id) + " sent a room operation outside a room");
        return;
    }
    // A copy of the identity and master flag as they are now; logged events keep it even if the
    // master changes later.
    const RoomSender sender = SenderOf(*room, *self);
    // Room writes and room objects belong to the master.
    auto refused = [&](const char* what) {
        // The sender gets no event for a refusal, only the log records it.
        if (sender.m_IsMaster) return false;
        Log::Warning(std::string("room hub: ") + what + " from actor " + std::to_string(sender.m_ActorNumber) +
                     ", who is not the master, was refused");
        return true;
    };
    if (auto* o = std::get_if<RoomOpSetProperty>(&op)) {
        if (refused("a property write")) return;
        // Stored in the options, from which Admit fills the joined event, so later joiners see the
        // value without a log entry.
        room->m_Options.m_CustomProperties[o->m_Key] = o->m_Value;
        Broadcast(*room, RoomEvPropertyChanged{o->m_Key, o->m_Value, sender}, 0);
        return;
    }
    if (auto* o = std::get_if<RoomOpSetVisible>(&op)) {
        if (refused("a visibility change")) return;
        // Affects random matching only; an invisible room can still be joined by name.
        room->m_Options.m_IsVisible = o->m_Visible;
        Broadcast(*room, RoomEvVisibilityChanged{o->m_Visible, sender}, 0);
        return;
    }
    if (auto* o = std::get_if<RoomOpSetSeats>(&op)) {
        if (refused("limiting the room to its seats")) return;
        // Replaces any earlier list and isn't announced. It is checked only on entry, so members
        // without a seat stay until they leave, but can't come back.
        room->m_Seats.emplace(o->m_UserIds.begin(), o->m_UserIds.end());
        return;
    }
    if (auto* o = std::get_if<RoomOpInstantiate>(&op)) {
        if (refused("a room object asked for")) return;
        RoomEvObjectCreated created{RoomObject{room->m_NextViewId++, o->m_TemplateName, sender}};
        // Calls are accepted only for ids in this set, so the id has to be registered before
        // clients learn of it.
        room->m_ViewIds.insert(created.m_Object.m_ViewId);
        // The true flag marks an object creation, which keeps it in the log after its creator
        // leaves.
        room->m_Log.push_back(LoggedEvent{created, sender.m_ActorNumber, true});
        Broadcast(*room, created, 0);
        return;
    }
    if (auto* o = std::get_if<RoomOpRpc>(&op)) {
        const bool known = room->m_ViewIds.count(o->m_ViewId) != 0;
        if (!known) {
            Log::Warning("room hub: a call of \"" + o->m_Method + "\" for the unknown object " +
                         std::to_string(o->m_ViewId) + " was dropped");
            return;
        }
        // Moves the method and arguments out, so the warning above has to read the method name
        // first.
        RoomEvCall call{o->m_ViewId, o->m_Target, std::move(o->m_Method), std::move(o->m_Args), sender};
        switch (call.m_Target) {
            case RoomRpcTarget::AllBufferedViaServer:
                // Logged for replay to later joiners, then sent to all present, the sender
                // included, so members see server-ordered calls in one order.
                room->m_Log.push_back(LoggedEvent{call, sender.m_ActorNumber, false});
                Broadcast(*room, call, 0);
                break;
            case RoomRpcTarget::AllViaServer: Broadcast(*room, call, 0); break;
            // The hub treats these two alike and skips the sender; for a direct call the sender's
            // client delivers its own local copy.
            case RoomRpcTarget::AllDirect:
            case RoomRpcTarget::Others: Broadcast(*room, call, sender.m_ActorNumber); break;
        }
        return;
    }
}

}  // namespace plat
