// The room hub: the service side of the room service for clients that reach it as connections
// exchanging encoded messages, whatever carries the bytes. Rooms by unique name, random join,
// actor numbers by join order, master election, properties, the buffered log replayed to joiners,
// one total order of calls per room, empty rooms kept for their time to live, one server clock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/room/RoomService.h"
#include "platform/room/RoomWire.h"

namespace plat {

using RoomConnectionId = std::uint64_t;

// Where the hub's messages go; the transport delivers them to the connection's client in order.
class RoomHubOutput {
public:
    virtual ~RoomHubOutput() = default;
    virtual void SendToConnection(RoomConnectionId connection, std::vector<std::uint8_t> bytes) = 0;
};

struct RoomHubSettings {
    const WallClock* m_Clock = nullptr;  // null: the process clock, read each time
    std::uint32_t m_ClockStartMs = 0;    // the server clock's reading when the wall clock's monotonic reading is 0
    bool m_KeepEmptyRooms = true;        // false: an empty room closes at once, whatever its options say
};

class RoomHub {
public:
    explicit RoomHub(RoomHubOutput& output, RoomHubSettings settings = {});

    RoomConnectionId Open();
    // One encoded operation from a connection; a malformed one is logged and dropped.
    void Receive(RoomConnectionId connection, std::span<const std::uint8_t> bytes);
    // The connection vanished: its player leaves every room at once, and nothing is sent to it.
    void Close(RoomConnectionId connection);
    // Closes the empty rooms whose time to live is over (every Receive does it too).
    void Tick();

    // The server clock in milliseconds; wraps at 2^32.
    std::uint32_t ServerTimeMs() const;

    bool HasRoom(const std::string& gameVersion, const std::string& name) const;
    std::size_t RoomCount() const { return m_Rooms.size(); }

private:
    struct Member {
        RoomConnectionId m_Connection = 0;
        int m_Actor = 0;
        std::string m_UserId;
        std::string m_NickName;
    };
    struct LoggedEvent {
        RoomEvent m_Event;  // RoomEvObjectCreated or RoomEvCall, sender as it was when sent
        int m_SenderActor = 0;
        bool m_IsObject = false;
    };
    struct Room {
        std::string m_GameVersion;
        std::string m_Name;
        RoomOptions m_Options;  // m_CustomProperties holds the current properties
        std::vector<Member> m_Members;  // join order
        int m_NextActor = 1;
        int m_MasterActor = 0;
        int m_NextViewId = 1;
        std::set<int> m_ViewIds;
        std::vector<LoggedEvent> m_Log;
        std::optional<std::int64_t> m_EmptySinceMs;
        std::optional<std::set<std::string>> m_Seats;  // once set, the only users admitted
    };
    struct Connection {
        bool m_Connected = false;
        std::string m_UserId;
        std::string m_NickName;
        std::string m_GameVersion;
        bool m_InLobby = false;
        std::optional<std::uint64_t> m_Room;  // key in m_Rooms
    };

    std::int64_t NowMs() const;
    void Send(RoomConnectionId to, const RoomEvent& event);
    void Handle(RoomConnectionId id, Connection& c, RoomOp& op);
    void Fail(RoomConnectionId id, RoomFailedOp op, std::int16_t code, const std::string& message);
    bool CheckCanEnter(RoomConnectionId id, Connection& c, RoomFailedOp op);
    void Admit(RoomConnectionId id, Connection& c, std::uint64_t roomKey);
    void Leave(RoomConnectionId id, Connection& c);
    Room* RoomOf(const Connection& c);
    const Member* MemberOf(const Room& room, RoomConnectionId id) const;
    RoomSender SenderOf(const Room& room, const Member& m) const;
    // The identity as a recipient may see it (user ids hidden in rooms that do not publish them).
    RoomSender ShownTo(const Room& room, RoomSender sender, int recipientActor) const;
    RoomPlayer PlayerShownTo(const Room& room, const Member& m, int recipientActor) const;
    void Broadcast(const Room& room, const RoomEvent& event, int exceptActor);
    void SendLogged(const Room& room, const LoggedEvent& logged, const Member& to);
    void CloseRoom(std::uint64_t key);
    static bool IsFull(const Room& room);
    static bool Admits(const Room& room, const std::string& userId);

    RoomHubOutput& m_Output;
    RoomHubSettings m_Settings;
    RoomConnectionId m_NextConnection = 1;
    std::uint64_t m_NextRoomKey = 1;
    std::map<RoomConnectionId, Connection> m_Connections;
    std::map<std::uint64_t, Room> m_Rooms;  // by creation order
    std::map<std::pair<std::string, std::string>, std::uint64_t> m_RoomsByName;  // (game version, name)
};

}  // namespace plat
