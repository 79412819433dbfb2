// The client side of the room service: state from events, room objects, calls, offline mode.
#include "platform/room/RoomClient.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"

namespace plat {

// The offline room's transport: the private hub's answers go straight into the queue.
class RoomClient::OfflineLink final : public RoomHubOutput {
public:
    explicit OfflineLink(RoomClient& owner) : m_Owner(owner) {}
    void SendToConnection(RoomConnectionId, std::vector<std::uint8_t> bytes) override {
        // Only queues, so an answer the hub gives while SendOp is still running changes no client
        // state until Drain reaches it. The flag marks the item as coming from the offline hub,
        // which lets Apply ignore its link events.
        m_Owner.m_Queue.push_back(Queued{std::move(bytes), true});
    }

private:
    RoomClient& m_Owner;
};

RoomClient::RoomClient(RoomClientSettings settings) : m_Settings(settings) {}

// Does not close the link: a virtual call from here would no longer reach the derived class's
// OnlineClose, so a derived class that holds a connection closes it in its own destructor.
RoomClient::~RoomClient() = default;

// Runs one callback on the receiver, if there is one. An exception from it is logged and goes no
// further, so a throwing receiver cannot stop EndRoom or Apply halfway through a state change.
template <typename F>
void RoomClient::Notify(F&& f) {
    if (!m_Callbacks) return;
    try {
        f(*m_Callbacks);
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

// --- Queries

bool RoomClient::InRoom() const { return m_Room == RoomState::Joined; }
// Like the queries below, answers from the stored room only while joined. In the Leaving state the
// fields still hold the old room, but callers already see the empty defaults.
std::string RoomClient::CurrentRoomName() const { return InRoom() ? m_RoomName : std::string(); }
int RoomClient::CurrentRoomMaxPlayers() const { return InRoom() ? m_MaxPlayers : 0; }
int RoomClient::CurrentRoomPlayerCount() const { return InRoom() ? static_cast<int>(m_Players.size()) : 0; }
bool RoomClient::CurrentRoomIsVisible() const { return InRoom() && m_IsVisible; }
bool RoomClient::CurrentRoomIsOpen() const { return InRoom() && m_IsOpen; }
// EndRoom sets both actor numbers to 0, so without the InRoom test a client outside a room would
// compare equal and pass as master.
bool RoomClient::IsMasterClient() const { return InRoom() && m_MasterActor == m_LocalActor; }
int RoomClient::LocalActorNumber() const { return InRoom() ? m_LocalActor : 0; }

std::vector<RoomPlayer> RoomClient::CurrentRoomPlayers() const {
    if (!InRoom()) return {};
    // The flags are worked out on a copy at each call, because a change of master updates only
    // m_MasterActor and not the stored players.
    std::vector<RoomPlayer> players = m_Players;
    for (RoomPlayer& p : players) {
        p.m_IsMaster = p.m_ActorNumber == m_MasterActor;
        p.m_IsLocal = p.m_ActorNumber == m_LocalActor;
    }
    return players;
}

std::optional<std::string> RoomClient::CurrentRoomProperty(const std::string& key) const {
    if (!InRoom()) return std::nullopt;
    auto it = m_Properties.find(key);
    if (it == m_Properties.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> RoomClient::CurrentRoomProperties() const {
    return InRoom() ? m_Properties : std::map<std::string, std::string>{};
}

bool RoomClient::IsConnected() const {
    // A link that is disconnecting still counts as connected until the disconnect event is
    // applied; one that is still connecting does not count yet.
    return !OfflineMode() && (m_Link == LinkState::Connected || m_Link == LinkState::Ready ||
                              m_Link == LinkState::Disconnecting);
}

bool RoomClient::IsConnectedAndReady() const {
    // False while an answer is outstanding: a pending lobby join, or a room being entered or left.
    return !OfflineMode() && m_Link == LinkState::Ready && !m_LobbyPending &&
           (m_Room == RoomState::None || m_Room == RoomState::Joined);
}

double RoomClient::ServerTime() const {
    // Dividing by 1000.0 keeps the fraction: 1500 ms gives 1.5 seconds. The offline clock comes
    // first because IsConnected is false in offline mode.
    if (m_OfflineHub) return m_OfflineHub->ServerTimeMs() / 1000.0;
    if (!IsConnected()) return 0;
    const std::optional<std::uint32_t> ms = OnlineServerTimeMs();
    return ms ? *ms / 1000.0 : 0.0;
}

RoomSender RoomClient::LocalSender() const { return RoomSender{m_LocalActor, m_AuthUserId, IsMasterClient()}; }

// --- Sending

bool RoomClient::Ready(const char* operation) const {
    // Offline mode has no link to wait for, so only the lobby and room conditions apply there. The
    // warning names the first obstacle in the order link, room, pending lobby join.
    const bool linkReady = OfflineMode() || m_Link == LinkState::Ready;
    if (linkReady && !m_LobbyPending && m_Room == RoomState::None) return true;
    Log::Warning(std::string("room service: ") + operation + " refused: " +
                 (!linkReady ? "not connected and ready" : m_Room != RoomState::None ? "in a room or entering one"
                                                                                      : "busy"));
    return false;
}

// Checks an operation before it is sent, so callers can refuse it before they change their own
// copy of the state. The offline hub is called directly and has neither the size limit nor the
// transport's say; online, a size equal to the limit still passes.
bool RoomClient::MaySend(const std::string& what, std::size_t bytes) {
    if (m_OfflineHub) return true;
    if (bytes > OnlineMaxOpBytes()) {
        Log::Error("room service: " + what + " not sent: " + std::to_string(bytes) + " bytes, the room service carries " +
                   std::to_string(OnlineMaxOpBytes()));
        return false;
    }
    std::string why;
    if (OnlineMaySend(why)) return true;
    const std::string text = "room service: " + what + " not sent: " + why;
    Log::Error(text);
    // Queued instead of notified here, so the receiver hears of the fault from a later delivery
    // and not from inside the call that tried to send.
    m_Queue.push_back(Queued{EncodeRoomEvent(RoomEvServiceFault{RoomServiceFault::QueueFull, text}), false});
    return false;
}

void RoomClient::SendOp(const RoomOp& op) {
    std::vector<std::uint8_t> bytes = EncodeRoomOp(op);
    // The offline hub handles the operation within this call, and its answers land in m_Queue
    // through OfflineLink.
    if (m_OfflineHub) m_OfflineHub->Receive(m_OfflineConnection, bytes);
    else OnlineSend(std::move(bytes));
}

bool RoomClient::Connect() {
    if (OfflineMode()) {
        Log::Warning("room service: Connect refused in offline mode");
        return false;
    }
    // This also refuses while a disconnect is under way: the link returns to None only when the
    // disconnect event is applied.
    if (m_Link != LinkState::None) return false;
    if (!OnlineOpen()) return false;
    // Set only after a successful open, so a failed one leaves the client free to try again. Apply
    // accepts the connected event in this state alone.
    m_Link = LinkState::Connecting;
    SendOp(RoomOpConnect{m_AuthUserId, m_NickName, m_GameVersion});
    return true;
}

void RoomClient::Disconnect() {
    if (OfflineMode() || m_Link == LinkState::None || m_Link == LinkState::Disconnecting) return;
    // The transport stays open so the operation can go out and be answered; Apply closes it when
    // the disconnect event arrives.
    m_Link = LinkState::Disconnecting;
    SendOp(RoomOpDisconnect{});
}

bool RoomClient::SetOfflineMode(bool on) {
    if (on == OfflineMode()) return true;
    if (on) {
        if (m_Link != LinkState::None || m_Room != RoomState::None) {
            Log::Error("room service: offline mode cannot start while connected");
            return false;
        }
        // The hub keeps a reference to the link, so the link is created first and, on leaving
        // offline mode, destroyed last.
        m_OfflineLink = std::make_unique<OfflineLink>(*this);
        RoomHubSettings hub;
        hub.m_Clock = m_Settings.m_Clock;
        hub.m_ClockStartMs = m_Settings.m_OfflineClockStartMs;
        hub.m_KeepEmptyRooms = false;  // leaving the offline room ends it
        m_OfflineHub = std::make_unique<RoomHub>(*m_OfflineLink, hub);
        m_OfflineConnection = m_OfflineHub->Open();
        // The hub's answers to this stay queued until the next drain, and its link events bring no
        // callbacks.
        SendOp(RoomOpConnect{m_AuthUserId, m_NickName, m_GameVersion});
        return true;
    }
    // Leaving offline mode leaves the offline room; its end is reported by the next Pump.
    if (m_Room != RoomState::None) {
        SendOp(RoomOpLeaveRoom{false});
        // A room still being entered keeps its state, so that a joined event already in the queue
        // is applied first and the left event after it finds a room to end.
        if (m_Room == RoomState::Joined) m_Room = RoomState::Leaving;
    }
    // Answers already queued survive the hub, because m_Queue belongs to the client.
    m_OfflineHub.reset();
    m_OfflineLink.reset();
    m_InLobby = false;
    m_LobbyPending = false;
    return true;
}

bool RoomClient::JoinLobby() {
    if (OfflineMode() || !Ready("JoinLobby") || m_InLobby) return false;
    // Blocks Ready, and so further lobby and room requests, until the joined-lobby or disconnect
    // event clears it.
    m_LobbyPending = true;
    SendOp(RoomOpJoinLobby{});
    return true;
}

bool RoomClient::JoinRandomRoom() {
    if (!Ready("JoinRandomRoom")) return false;
    // Claims the room state before the answer comes, so a second join or create is refused
    // meanwhile. The joined event is accepted only in this state, and a failure event returns it
    // to None.
    m_Room = RoomState::Entering;
    SendOp(RoomOpJoinRandom{});
    return true;
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (!Ready("CreateRoom")) return false;
    m_Room = RoomState::Entering;
    SendOp(RoomOpCreateRoom{name, options});
    return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
    if (!Ready("JoinRoom")) return false;
    m_Room = RoomState::Entering;
    SendOp(RoomOpJoinRoom{name});
    return true;
}

bool RoomClient::LeaveRoom(bool becomeInactive) {
    if (m_Room != RoomState::Joined) return false;
    // From here the room queries answer as if outside a room and room events are ignored;
    // OnLeftRoom follows when the left event is applied.
    m_Room = RoomState::Leaving;
    SendOp(RoomOpLeaveRoom{becomeInactive});
    return true;
}

bool RoomClient::SetCurrentRoomVisible(bool visible) {
    if (!IsMasterClient()) {
        Log::Warning("room service: only the master changes the room's visibility");
        return false;
    }
    if (!MaySend("a visibility change", 2)) return false;
    // The master's own copy changes at once, after the check so that a refused send leaves it as
    // it was. When the change comes back as an event, Apply does not write it a second time.
    m_IsVisible = visible;
    SendOp(RoomOpSetVisible{visible});
    return true;
}

bool RoomClient::SetCurrentRoomProperty(const std::string& key, const std::string& value) {
    if (!IsMasterClient()) {
        Log::Warning("room service: only the master sets room properties (\"" + key + "\")");
        return false;
    }
    // A key of 4 bytes with a value of 10 is checked as 4 + 10 + 11 = 25 bytes.
    if (!MaySend("the property \"" + key + "\"", key.size() + value.size() + 11)) return false;
    m_Properties[key] = value;
    SendOp(RoomOpSetProperty{key, value});
    return true;
}

bool RoomClient::SetCurrentRoomSeats(const std::vector<std::string>& userIds) {
    if (!IsMasterClient()) {
        Log::Warning("room service: only the master limits the room to its seats");
        return false;
    }
    // Exactly kRoomMaxSeats ids are still accepted.
    if (userIds.size() > kRoomMaxSeats) {
        Log::Warning("room service: too many seats to limit the room to");
        return false;
    }
    // Two ids of 8 bytes each make 3 + 12 + 12 = 27 bytes; an empty list makes 3.
    std::size_t bytes = 1 + 2;
    for (const std::string& id : userIds) bytes += 4 + id.size();
    if (!MaySend("the room's seats", bytes)) return false;
    SendOp(RoomOpSetSeats{userIds});
    return true;
}

bool RoomClient::InstantiateRoomObject(const std::string& templateName) {
    if (!IsMasterClient()) {
        Log::Warning("room service: only the master in a room creates room objects (\"" + templateName + "\")");
        return false;
    }
    if (!MaySend("the room object \"" + templateName + "\"", templateName.size() + 6)) return false;
    SendOp(RoomOpInstantiate{templateName});
    // Offline, the object exists and its callback has run when this returns, unless the call was
    // made from inside a callback: then the running drain delivers it afterwards. Online, the
    // object appears only once its event is pumped.
    if (m_OfflineHub) Drain(true);
    return true;
}

// Ties a handler and its argument types to an object the client already knows, so
// OnRoomObjectCreated is the earliest place to call it. Registering the same name again replaces
// the earlier entry, and entries go away with their object.
void RoomClient::RegisterRpc(int viewId, const std::string& method, const RoomArgTypes& signature,
                             RoomRpcHandler handler) {
    auto it = m_Objects.find(viewId);
    if (it == m_Objects.end()) {
        Log::Warning("room service: no room object " + std::to_string(viewId) + " to register \"" + method + "\" on");
        return;
    }
    it->second.m_Methods[method] = Method{signature, std::move(handler)};
}

namespace {
// The counts are compared first, which also keeps the index within both lists. Types must be equal
// one by one; nothing is converted.
bool Matches(const RoomArgTypes& signature, const RoomArgs& args) {
    if (signature.size() != args.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (TypeOf(args[i]) != signature[i]) return false;
    return true;
}

// Writes only the type names, separated by commas, and "()" for no arguments.
std::string Describe(const RoomArgs& args) {
    std::string s = "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::string(RoomArgTypeName(TypeOf(args[i])));
    return s + ")";
}
}  // namespace

// Sends a call on a room object after checking it against the method registered here. The sender
// must have registered the method too, since its signature is what the arguments are compared
// with.
bool RoomClient::Rpc(int viewId, const std::string& method, RoomRpcTarget target, const RoomArgs& args) {
    if (!InRoom()) {
        Log::Warning("room service: \"" + method + "\" not sent: not in a room");
        return false;
    }
    auto it = m_Objects.find(viewId);
    const Method* m = nullptr;
    if (it != m_Objects.end()) {
        auto mit = it->second.m_Methods.find(method);
        if (mit != it->second.m_Methods.end()) m = &mit->second;
    }
    if (!m) {
        Log::Error("room service: \"" + method + "\" is not a method of room object " + std::to_string(viewId));
        return false;
    }
    if (!Matches(m->m_Signature, args)) {
        Log::Error("room service: \"" + method + "\" not sent: its arguments " + Describe(args) +
                   " do not match its signature");
        return false;
    }
    std::vector<std::uint8_t> encoded;
    std::vector<std::uint8_t> local;
    try {
        // The arguments are encoded first because their size counts towards the limit. A method
        // name of 4 bytes with 10 encoded bytes is checked as 1 + 4 + 1 + 5 + 4 + 4 + 10 = 29.
        encoded = EncodeRoomArgs(args);
        // The operation's own bytes: kind, view, target, the method's length and text, the arguments' length.
        if (!MaySend("\"" + method + "\"", 1 + 4 + 1 + 5 + method.size() + 4 + encoded.size())) return false;
        // The local copy takes the same form as a call from the service, so it passes through the
        // same decoding and checks in Dispatch. It is built before the send, so a failure to
        // encode it means nothing has gone out.
        if (target == RoomRpcTarget::AllDirect)
            local = EncodeRoomEvent(RoomEvCall{viewId, target, method, encoded, LocalSender()});
        SendOp(RoomOpRpc{viewId, target, method, encoded});
    } catch (const RoomWireError& e) {
        Log::Error("room service: \"" + method + "\" not sent: " + e.what());
        return false;
    }
    if (target == RoomRpcTarget::AllDirect) m_Immediate.push_back(Queued{std::move(local), m_OfflineHub != nullptr});
    // Online, this runs only the direct calls and leaves service events for Pump; offline, it
    // delivers everything queued. From inside a handler it returns at once, and the call runs
    // after that handler ends.
    Drain(m_OfflineHub != nullptr);
    return true;
}

// --- Receiving

void RoomClient::ReceiveFromService(std::vector<std::uint8_t> event) { m_Queue.push_back(Queued{std::move(event), false}); }

// Joins the end of the queue, so events received before the loss are still delivered first.
void RoomClient::ConnectionLost() {
    m_Queue.push_back(Queued{EncodeRoomEvent(RoomEvDisconnected{RoomDisconnectCause::ConnectionLost}), false});
}

void RoomClient::Pump() {
    // Polling comes before draining, so whatever the transport hands over in the poll is delivered
    // by this same Pump.
    OnlinePoll();
    Drain(true);
}

// Delivers queued items one at a time until nothing eligible is left, including items added while
// it runs. Without wholeQueue only direct calls are delivered.
void RoomClient::Drain(bool wholeQueue) {
    if (m_Draining) return;  // the running delivery picks the new items up after the current one
    m_Draining = true;
    // Clears the flag on every way out, exceptions included; if it stayed set, no later drain
    // would deliver anything.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_Draining};
    for (;;) {
        // Looked at again before each item, so direct calls overtake waiting service events. With
        // A and B queued and a direct call C made while A is handled, the order is A, C, B.
        if (!m_Immediate.empty()) {
            Queued item = std::move(m_Immediate.front());
            m_Immediate.pop_front();
            Process(item);
        } else if (wholeQueue && !m_Queue.empty()) {
            // Taken out of the queue before it is processed, because the callbacks it triggers may
            // add to the same queue.
            Queued item = std::move(m_Queue.front());
            m_Queue.pop_front();
            Process(item);
        } else {
            break;
        }
    }
}

void RoomClient::Process(const Queued& item) {
    RoomEvent event;
    try {
        // A message that cannot be decoded costs only itself; Drain goes on with the next.
        event = DecodeRoomEvent(item.m_Bytes);
    } catch (const RoomWireError& e) {
        Log::Error(std::string("room service: dropped a malformed message from the service: ") + e.what());
        return;
    }
    Apply(event, item.m_FromOffline);
}

// Reports the destruction of each object while the room's data is still in place, then clears the
// room and reports leaving. By OnLeftRoom the room state is None again, so the receiver may ask
// for another room from within it.
void RoomClient::EndRoom() {
    while (!m_Objects.empty()) {
        const int viewId = m_Objects.begin()->first;
        // Erased before the callback, so a receiver that tries to register a method on this object
        // is refused.
        m_Objects.erase(m_Objects.begin());
        Notify([&](RoomCallbacks& cb) { cb.OnRoomObjectDestroyed(viewId); });
    }
    m_Room = RoomState::None;
    m_RoomName.clear();
    m_Players.clear();
    m_Properties.clear();
    m_MaxPlayers = 0;
    m_MasterActor = 0;
    m_LocalActor = 0;
    Notify([](RoomCallbacks& cb) { cb.OnLeftRoom(); });
}

// Turns one decoded event into a state change and its callback. The state is updated before the
// receiver is told, so queries made from a callback see the new state. Events that do not fit the
// current link or room state are ignored.
void RoomClient::Apply(const RoomEvent& event, bool fromOffline) {
    const bool joined = m_Room == RoomState::Joined;
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            // The offline room is never "connected": its link events stay silent.
            if constexpr (std::is_same_v<T, RoomEvConnected>) {
                if (fromOffline || m_Link != LinkState::Connecting) return;
                m_Link = LinkState::Connected;
                Notify([](RoomCallbacks& cb) { cb.OnConnected(); });
            } else if constexpr (std::is_same_v<T, RoomEvConnectedToMaster>) {
                // Accepted only after the connected event, so the link moves from Connecting
                // through Connected to Ready.
                if (fromOffline || m_Link != LinkState::Connected) return;
                m_Link = LinkState::Ready;
                Notify([](RoomCallbacks& cb) { cb.OnConnectedToMaster(); });
            } else if constexpr (std::is_same_v<T, RoomEvDisconnected>) {
                if (fromOffline || m_Link == LinkState::None) return;
                // A client still entering had no room yet, so it gets no OnLeftRoom.
                if (m_Room == RoomState::Joined || m_Room == RoomState::Leaving) EndRoom();
                // Covers the Entering state, and also a room request made from within OnLeftRoom
                // just above, which ends with the link.
                m_Room = RoomState::None;
                m_InLobby = false;
                m_LobbyPending = false;
                m_Link = LinkState::None;
                // Closed before the receiver is told, since OnDisconnected may call Connect again;
                // closing afterwards would end the new connection.
                OnlineClose();
                Notify([&](RoomCallbacks& cb) { cb.OnDisconnected(e.m_Cause); });
            } else if constexpr (std::is_same_v<T, RoomEvJoinedLobby>) {
                m_LobbyPending = false;
                m_InLobby = true;
                Notify([](RoomCallbacks& cb) { cb.OnJoinedLobby(); });
            } else if constexpr (std::is_same_v<T, RoomEvLeftLobby>) {
                m_InLobby = false;
                Notify([](RoomCallbacks& cb) { cb.OnLeftLobby(); });
            } else if constexpr (std::is_same_v<T, RoomEvCreatedRoom>) {
                Notify([](RoomCallbacks& cb) { cb.OnCreatedRoom(); });
            } else if constexpr (std::is_same_v<T, RoomEvOpFailed>) {
                // Back to None before the callback, so the receiver can try another room from the
                // failure callback.
                if (m_Room == RoomState::Entering) m_Room = RoomState::None;
                Notify([&](RoomCallbacks& cb) {
                    switch (e.m_Op) {
                        case RoomFailedOp::CreateRoom: cb.OnCreateRoomFailed(e.m_Code, e.m_Message); break;
                        case RoomFailedOp::JoinRoom: cb.OnJoinRoomFailed(e.m_Code, e.m_Message); break;
                        case RoomFailedOp::JoinRandom: cb.OnJoinRandomFailed(e.m_Code, e.m_Message); break;
                    }
                });
            } else if constexpr (std::is_same_v<T, RoomEvJoinedRoom>) {
                // A joined event with no request outstanding is ignored.
                if (m_Room != RoomState::Entering) return;
                m_Room = RoomState::Joined;
                m_RoomName = e.m_Name;
                m_MaxPlayers = e.m_MaxPlayers;
                m_IsOpen = e.m_IsOpen;
                m_IsVisible = e.m_IsVisible;
                m_Properties = e.m_Properties;
                m_Players = e.m_Players;
                m_MasterActor = e.m_MasterActor;
                m_LocalActor = e.m_LocalActor;
                Notify([](RoomCallbacks& cb) { cb.OnJoinedRoom(); });
            } else if constexpr (std::is_same_v<T, RoomEvLeftRoom>) {
                // Ignored when no room is held, so a repeated left event does not report leaving
                // twice.
                if (m_Room == RoomState::Joined || m_Room == RoomState::Leaving) EndRoom();
            } else if constexpr (std::is_same_v<T, RoomEvServiceFault>) {
                Notify([&](RoomCallbacks& cb) { cb.OnServiceFault(e.m_Fault, e.m_What); });
            } else {
                // Everything else belongs to the room the client is in.
                if (!joined) return;
                if constexpr (std::is_same_v<T, RoomEvPlayerJoined>) {
                    m_Players.push_back(e.m_Player);
                    RoomPlayer p = e.m_Player;
                    Notify([&](RoomCallbacks& cb) { cb.OnPlayerEnteredRoom(p); });
                } else if constexpr (std::is_same_v<T, RoomEvPlayerLeft>) {
                    auto it = std::find_if(m_Players.begin(), m_Players.end(),
                                           [&](const RoomPlayer& p) { return p.m_ActorNumber == e.m_ActorNumber; });
                    if (it == m_Players.end()) return;
                    RoomPlayer left = *it;
                    m_Players.erase(it);
                    // Compared before the new number is stored. If player 1 is master and leaves
                    // with 2 as successor, OnPlayerLeftRoom(1) is followed by
                    // OnMasterClientSwitched(2); if player 3 leaves and 1 stays master, only the
                    // first is called.
                    const bool switched = e.m_MasterActor != m_MasterActor;
                    m_MasterActor = e.m_MasterActor;
                    Notify([&](RoomCallbacks& cb) { cb.OnPlayerLeftRoom(left); });
                    if (!switched) return;
                    // Goes through CurrentRoomPlayers so that the player handed over carries fresh
                    // master and local flags.
                    for (const RoomPlayer& p : CurrentRoomPlayers())
                        if (p.m_ActorNumber == m_MasterActor) Notify([&](RoomCallbacks& cb) { cb.OnMasterClientSwitched(p); });
                } else if constexpr (std::is_same_v<T, RoomEvPropertyChanged>) {
                    // The writer's own copy changed when it wrote.
                    if (e.m_Writer.m_ActorNumber != m_LocalActor) m_Properties[e.m_Key] = e.m_Value;
                    // The writer is told too, although its own copy is already up to date.
                    Notify([&](RoomCallbacks& cb) { cb.OnRoomPropertyChanged(e.m_Key, e.m_Value, e.m_Writer); });
                } else if constexpr (std::is_same_v<T, RoomEvVisibilityChanged>) {
                    if (e.m_Writer.m_ActorNumber != m_LocalActor) m_IsVisible = e.m_Visible;
                } else if constexpr (std::is_same_v<T, RoomEvObjectCreated>) {
                    // A repeated event must not replace the entry, as its registered methods may
                    // already be in use.
                    if (m_Objects.count(e.m_Object.m_ViewId)) return;
                    // Stored before the callback, so that OnRoomObjectCreated can register methods
                    // on it.
                    m_Objects[e.m_Object.m_ViewId].m_Object = e.m_Object;
                    Notify([&](RoomCallbacks& cb) { cb.OnRoomObjectCreated(e.m_Object); });
                } else if constexpr (std::is_same_v<T, RoomEvCall>) {
                    Dispatch(e);
                }
            }
        },
        event);
}

// Delivers one call to its registered handler. Unknown methods, arguments that cannot be decoded
// and types that do not match are logged and dropped, and delivery goes on with the next item.
void RoomClient::Dispatch(const RoomEvCall& call) {
    auto it = m_Objects.find(call.m_ViewId);
    const Method* m = nullptr;
    if (it != m_Objects.end()) {
        auto mit = it->second.m_Methods.find(call.m_Method);
        if (mit != it->second.m_Methods.end()) m = &mit->second;
    }
    if (!m) {
        Log::Error("room service: dropped \"" + call.m_Method + "\": no such method on room object " +
                   std::to_string(call.m_ViewId));
        return;
    }
    RoomRpcCall delivered;
    try {
        delivered.m_Args = DecodeRoomArgs(call.m_Args);
    } catch (const RoomWireError& e) {
        Log::Error("room service: dropped \"" + call.m_Method + "\": " + e.what());
        return;
    }
    // Checked again on receipt, because the sender compared the arguments with its own
    // registration, which may differ from this one.
    if (!Matches(m->m_Signature, delivered.m_Args)) {
        Log::Error("room service: dropped \"" + call.m_Method + "\": its arguments " + Describe(delivered.m_Args) +
                   " do not match its signature");
        return;
    }
    delivered.m_ViewId = call.m_ViewId;
    delivered.m_Method = call.m_Method;
    delivered.m_Target = call.m_Target;
    delivered.m_Sender = call.m_Sender;
    const RoomRpcHandler handler = m->m_Handler;  // the handler may register or drop methods
    try {
        // An empty handler is skipped without a log line, so a method can be registered just to be
        // able to send it.
        if (handler) handler(delivered);
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

}  // namespace plat
