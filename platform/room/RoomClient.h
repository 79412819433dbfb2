// The client side shared by every RoomService implementation: connection, lobby and room state
// kept from the service's events, room objects and their registered remote methods, the queue
// pumped once per frame, and the offline mode (a private hub that answers at once).
// An implementation supplies only its online transport.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/room/RoomHub.h"
#include "platform/room/RoomService.h"
#include "platform/room/RoomWire.h"

namespace plat {

struct RoomClientSettings {
    const WallClock* m_Clock = nullptr;       // the offline room's clock; null: the process clock
    std::uint32_t m_OfflineClockStartMs = 0;  // the offline clock's reading at the clock's monotonic 0
};

class RoomClient : public RoomService {
public:
    ~RoomClient() override;
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    bool InRoom() const final;
    std::string CurrentRoomName() const final;
    std::string LocalUserId() const final { return m_AuthUserId; }

    void SetGameVersion(const std::string& version) final { m_GameVersion = version; }
    void SetAuthUserId(const std::string& userId) final { m_AuthUserId = userId; }
    void SetNickName(const std::string& nickName) final { m_NickName = nickName; }
    std::string NickName() const final { return m_NickName; }
    bool Connect() final;
    void Disconnect() final;
    bool IsConnected() const final;
    bool IsConnectedAndReady() const final;
    bool OfflineMode() const final { return m_OfflineHub != nullptr; }
    bool SetOfflineMode(bool on) final;

    bool JoinLobby() final;
    bool InLobby() const final { return m_InLobby; }

    bool JoinRandomRoom() final;
    bool CreateRoom(const std::string& name, const RoomOptions& options) final;
    bool JoinRoom(const std::string& name) final;
    bool LeaveRoom(bool becomeInactive) final;
    int CurrentRoomMaxPlayers() const final;
    int CurrentRoomPlayerCount() const final;
    std::vector<RoomPlayer> CurrentRoomPlayers() const final;
    bool CurrentRoomIsVisible() const final;
    bool CurrentRoomIsOpen() const final;
    bool SetCurrentRoomVisible(bool visible) final;
    std::optional<std::string> CurrentRoomProperty(const std::string& key) const final;
    std::map<std::string, std::string> CurrentRoomProperties() const final;
    bool SetCurrentRoomProperty(const std::string& key, const std::string& value) final;
    bool SetCurrentRoomSeats(const std::vector<std::string>& userIds) final;

    bool IsMasterClient() const final;
    int LocalActorNumber() const final;
    double ServerTime() const final;

    bool InstantiateRoomObject(const std::string& templateName) final;
    void RegisterRpc(int viewId, const std::string& method, const RoomArgTypes& signature,
                     RoomRpcHandler handler) final;
    bool Rpc(int viewId, const std::string& method, RoomRpcTarget target, const RoomArgs& args) final;

    void SetCallbacks(RoomCallbacks* callbacks) final { m_Callbacks = callbacks; }
    void Pump() final;

protected:
    explicit RoomClient(RoomClientSettings settings);

    // --- The online transport
    // Starts a connection to the service; false when there is none to start.
    virtual bool OnlineOpen() = 0;
    // Sends one encoded operation on the open connection.
    virtual void OnlineSend(std::vector<std::uint8_t> op) = 0;
    // The connection is over (the service said so, or it was lost).
    virtual void OnlineClose() = 0;
    // Runs once at the start of every Pump, before the queue is delivered.
    virtual void OnlinePoll() {}
    // The service's clock in milliseconds while connected.
    virtual std::optional<std::uint32_t> OnlineServerTimeMs() const = 0;
    // Whether one more operation inside the room may be handed over now; `why` says why not.
    virtual bool OnlineMaySend(std::string& /*why*/) const { return true; }
    // The largest encoded operation inside a room the online side carries.
    virtual std::size_t OnlineMaxOpBytes() const { return kRoomMaxMessageBytes; }

    // --- Called by the transport: queued for the next Pump.
    void ReceiveFromService(std::vector<std::uint8_t> event);
    void ConnectionLost();

private:
    enum class LinkState { None, Connecting, Connected, Ready, Disconnecting };
    enum class RoomState { None, Entering, Joined, Leaving };
    struct Method {
        RoomArgTypes m_Signature;
        RoomRpcHandler m_Handler;
    };
    struct Object {
        RoomObject m_Object;
        std::map<std::string, Method> m_Methods;
    };
    struct Queued {
        std::vector<std::uint8_t> m_Bytes;
        bool m_FromOffline = false;
    };
    class OfflineLink;

    bool Ready(const char* operation) const;
    // The online link has room for one more operation inside the room ("what" names it).
    bool MaySend(const std::string& what, std::size_t bytes);
    void SendOp(const RoomOp& op);
    void Drain(bool wholeQueue);
    void Process(const Queued& item);
    void Apply(const RoomEvent& event, bool fromOffline);
    void Dispatch(const RoomEvCall& call);
    void EndRoom();  // objects destroyed, room state cleared, "left room" reported
    RoomSender LocalSender() const;
    template <typename F>
    void Notify(F&& f);

    RoomClientSettings m_Settings;
    RoomCallbacks* m_Callbacks = nullptr;
    std::string m_GameVersion;
    std::string m_AuthUserId;
    std::string m_NickName;

    LinkState m_Link = LinkState::None;
    RoomState m_Room = RoomState::None;
    bool m_InLobby = false;
    bool m_LobbyPending = false;

    // The current room as it has arrived so far.
    std::string m_RoomName;
    int m_MaxPlayers = 0;
    bool m_IsOpen = true;
    bool m_IsVisible = true;
    std::map<std::string, std::string> m_Properties;
    std::vector<RoomPlayer> m_Players;  // join order; flags computed on read
    int m_MasterActor = 0;
    int m_LocalActor = 0;
    std::map<int, Object> m_Objects;

    std::deque<Queued> m_Queue;      // the service's events, delivered by Pump
    std::deque<Queued> m_Immediate;  // local copies of direct calls, delivered at once
    bool m_Draining = false;

    std::unique_ptr<OfflineLink> m_OfflineLink;
    std::unique_ptr<RoomHub> m_OfflineHub;
    RoomConnectionId m_OfflineConnection = 0;
};

}  // namespace plat
