// The hosted real-time room service the battle session runs on, seen from one client: connection
// and identity, lobby, rooms with properties, master client, room clock, room objects and remote calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plat {

// The argument types a remote call may carry, in this order (the wire tags follow it).
using RoomArg = std::variant<double, std::vector<std::string>, std::vector<std::uint8_t>, std::string,
                             std::int16_t, std::int32_t, float>;
using RoomArgs = std::vector<RoomArg>;

enum class RoomArgType : std::uint8_t { Double, StringArray, ByteArray, String, Short, Int, Float };
using RoomArgTypes = std::vector<RoomArgType>;
RoomArgType TypeOf(const RoomArg& arg);
const char* RoomArgTypeName(RoomArgType type);

// Who receives a remote call.
enum class RoomRpcTarget : std::uint8_t {
    AllBufferedViaServer,  // every member in the service's order, sender included; kept for joiners
    AllViaServer,          // every member in the service's order, sender included; not kept
    AllDirect,             // runs on the sender at once; the service relays it to the others
    Others,                // every member but the sender
};
const char* RoomRpcTargetName(RoomRpcTarget target);

// Failure codes of the room operations. Only NoRandomMatchFound is read by the battle session.
namespace RoomErrorCode {
constexpr std::int16_t NoRandomMatchFound = 32760;
constexpr std::int16_t RoomNameTaken = 32766;
constexpr std::int16_t RoomFull = 32765;
constexpr std::int16_t RoomClosed = 32764;
constexpr std::int16_t RoomNotFound = 32758;
constexpr std::int16_t UserAlreadyInRoom = 32750;
constexpr std::int16_t InvalidRequest = -2;
}  // namespace RoomErrorCode

enum class RoomDisconnectCause : std::uint8_t {
    None,
    ClientLogic,           // the client asked for it
    ServerLogic,           // the service closed the connection
    ConnectionLost,        // the connection vanished (a timeout)
    InvalidAuthentication, // the service refused the identity
};
const char* RoomDisconnectCauseName(RoomDisconnectCause cause);

// Something the service could not do for the client, told as it happens (the networked service
// only; the operation's own result or callback says the rest).
enum class RoomServiceFault : std::uint8_t {
    CallNotStored,        // a call or write was refused or could not be stored; the text says which and why
    QueueFull,            // too many calls wait for the service: this one was not sent
    CredentialsExpiring,  // they could not be renewed: hand new ones (from a login) before they expire
    CredentialsExpired,   // they expired: the connection ends
};
const char* RoomServiceFaultName(RoomServiceFault fault);

// The buffered call whose arguments fix the seats of a started match: its first string array
// holds the user ids of every seat. Once the master sent it, only those users may enter the room
// (a rejoin keeps working), until the master names the seats itself (SetCurrentRoomSeats); the
// networked service enforces both.
inline constexpr const char* kRoomStartCall = "RPC_StartGame";

// The options of a room the client creates.
struct RoomOptions {
    int m_MaxPlayers = 0;  // 0: no limit
    bool m_IsOpen = true;
    bool m_IsVisible = true;
    bool m_PublishUserId = true;
    bool m_RemoveBufferedCallsOnLeave = false;
    int m_EmptyRoomTtlMs = 0;
    int m_PlayerTtlMs = 0;  // players are gone as soon as they leave, whatever this says
    std::map<std::string, std::string> m_CustomProperties;
};

// One member of the current room.
struct RoomPlayer {
    int m_ActorNumber = 0;
    std::string m_UserId;  // empty when the room does not publish user ids
    std::string m_NickName;
    bool m_IsMaster = false;
    bool m_IsLocal = false;
};

// The sender of a delivery as the service knows it, stamped by the service, never by the sender.
struct RoomSender {
    int m_ActorNumber = 0;
    std::string m_UserId;
    bool m_IsMaster = false;  // at the moment the service handled the message
};

// A room-owned object: created on every member and on every later joiner.
struct RoomObject {
    int m_ViewId = 0;
    std::string m_TemplateName;
    RoomSender m_Creator;
};

// One delivered remote call; its arguments match the signature the method was registered with.
struct RoomRpcCall {
    int m_ViewId = 0;
    std::string m_Method;
    RoomRpcTarget m_Target = RoomRpcTarget::AllViaServer;
    RoomArgs m_Args;
    RoomSender m_Sender;
};

// The service's callbacks. They arrive from `RoomService::Pump` (or at once for the local copy of a
// call and in offline mode), never from inside another callback.
class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;
    virtual void OnConnected() {}
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(RoomDisconnectCause) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnLobbyStatisticsUpdate() {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const RoomPlayer&) {}
    virtual void OnPlayerLeftRoom(const RoomPlayer&) {}
    virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
    virtual void OnRoomPropertyChanged(const std::string& /*key*/, const std::string& /*value*/,
                                       const RoomSender& /*writer*/) {}
    // The place to build the object's local copy and register its remote methods.
    virtual void OnRoomObjectCreated(const RoomObject&) {}
    virtual void OnRoomObjectDestroyed(int /*viewId*/) {}
    virtual void OnServiceFault(RoomServiceFault, const std::string& /*what*/) {}
};

using RoomRpcHandler = std::function<void(const RoomRpcCall&)>;

class RoomService {
public:
    virtual ~RoomService() = default;

    // True while the local client is inside a room (the offline room included).
    virtual bool InRoom() const = 0;
    // The current room's name, or "" outside a room.
    virtual std::string CurrentRoomName() const = 0;
    // The local player's user id as the service knows it (the authentication id, decimal text).
    virtual std::string LocalUserId() const = 0;

    // --- Connection and identity
    virtual void SetGameVersion(const std::string& version) = 0;
    virtual void SetAuthUserId(const std::string& userId) = 0;
    virtual void SetNickName(const std::string& nickName) = 0;
    virtual std::string NickName() const = 0;
    // Connects with the configured settings; false when it cannot even start (connected already,
    // offline mode, no online side). The outcome arrives as callbacks.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Connected, and no operation of the service is in progress.
    virtual bool IsConnectedAndReady() const = 0;
    // Offline mode: a local room that runs the same calls without a connection. Switching it on
    // while connected is refused; switching it off leaves the offline room.
    virtual bool OfflineMode() const = 0;
    virtual bool SetOfflineMode(bool on) = 0;

    // --- Lobby
    virtual bool JoinLobby() = 0;
    virtual bool InLobby() const = 0;

    // --- Rooms. Each operation answers false (and logs why) when it cannot be sent; otherwise its
    // outcome arrives as callbacks.
    virtual bool JoinRandomRoom() = 0;
    virtual bool CreateRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual bool JoinRoom(const std::string& name) = 0;
    virtual bool LeaveRoom(bool becomeInactive) = 0;
    virtual int CurrentRoomMaxPlayers() const = 0;
    virtual int CurrentRoomPlayerCount() const = 0;
    // The members in the service's order (join order).
    virtual std::vector<RoomPlayer> CurrentRoomPlayers() const = 0;
    virtual bool CurrentRoomIsVisible() const = 0;
    virtual bool CurrentRoomIsOpen() const = 0;
    // The master only; the change reaches every member.
    virtual bool SetCurrentRoomVisible(bool visible) = 0;
    // The copy that has arrived so far.
    virtual std::optional<std::string> CurrentRoomProperty(const std::string& key) const = 0;
    virtual std::map<std::string, std::string> CurrentRoomProperties() const = 0;
    // The master only: sets one key here at once and for every member through the service.
    virtual bool SetCurrentRoomProperty(const std::string& key, const std::string& value) = 0;
    // The master only: from now on the room admits only these users (the seats of the match it
    // started): a seat that left may come back, anyone else is refused as if the room were closed.
    virtual bool SetCurrentRoomSeats(const std::vector<std::string>& userIds) = 0;

    // --- Master client and identity in the room
    virtual bool IsMasterClient() const = 0;
    virtual int LocalActorNumber() const = 0;

    // --- The room-wide server clock in seconds; wraps after 4294967.295 s (32-bit milliseconds).
    virtual double ServerTime() const = 0;

    // --- Room objects and remote calls
    // The master only: asks for a room-owned object made from the template, on every member.
    virtual bool InstantiateRoomObject(const std::string& templateName) = 0;
    // Registers a remote method of an object with its argument types; calls whose arguments do not
    // match are refused when sent and dropped (with a log line) when received.
    virtual void RegisterRpc(int viewId, const std::string& method, const RoomArgTypes& signature,
                             RoomRpcHandler handler) = 0;
    virtual bool Rpc(int viewId, const std::string& method, RoomRpcTarget target, const RoomArgs& args) = 0;

    // --- Callbacks: queued, and delivered once per engine frame by Pump.
    virtual void SetCallbacks(RoomCallbacks* callbacks) = 0;
    virtual void Pump() = 0;
};

// The largest encoded message the service carries.
constexpr std::size_t kRoomMaxMessageBytes = 1u << 20;

}  // namespace plat
