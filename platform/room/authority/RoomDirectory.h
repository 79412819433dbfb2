// The room directory's entries (bucket QELROOMS, written only by the room authority) and the
// readers of what the server says about connections. Every reader takes text it did not write
// itself (a bucket value, a server's event or listing) and answers nullopt on anything it does
// not fully understand, never throwing and never converting a number it cannot hold.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/room/nats/RoomProtocol.h"

namespace plat {

// A room as the directory lists it. Times are the authority's room clock (Unix ms).
struct RoomEntry {
    std::string m_Incarnation;
    int m_MaxPlayers = 0;
    bool m_Open = true;
    bool m_Visible = true;
    int m_TtlMs = 0;
    std::vector<std::string> m_Members;  // user ids in order of admission
    std::int64_t m_EmptySinceMs = 0;     // 0 while anyone is in it
    std::int64_t m_CreatedMs = 0;
    bool m_Closed = false;
    bool m_Started = false;  // its match started: only the start's seats may enter
    std::string m_Owner;     // the authority instance that keeps it
    std::string m_Creator;   // who made it, and the join token it made it with (so that a
    std::uint64_t m_CreatorToken = 0;  // creation asked for twice is answered twice)

    bool Lists(const std::string& userId) const;
    bool Full() const { return m_MaxPlayers > 0 && static_cast<int>(m_Members.size()) >= m_MaxPlayers; }
    // Closed for good: marked so, or empty for its time to live.
    bool Over(std::int64_t roomNowMs) const;
};

std::string DumpRoomEntry(const RoomEntry& entry);
std::optional<RoomEntry> ParseRoomEntry(const std::string& text);

// An authority instance's name: 1 to 32 of [a-z0-9-].
bool IsValidInstanceName(const std::string& name);

// The connection a "client disconnect" event of the system account names.
std::optional<RoomConnectionRef> ParseDisconnectEvent(const std::string& json);

// A server's connection list (CONNZ): the connections by their id, each with the user name of
// the JWT it signed in with ("" when the listing gives none).
struct ConnectionList {
    std::string m_ServerId;
    std::map<std::uint64_t, std::string> m_Users;
    std::uint64_t m_Total = 0;   // the server's count, beyond this page
    std::uint64_t m_Offset = 0;
};
std::optional<ConnectionList> ParseConnectionList(const std::string& json);

}  // namespace plat
