// The records of a room's history as they are stored in its JetStream stream (and, for direct
// calls, sent on its core subjects): who came and went, what the master wrote, the room objects
// and the calls. A record never names its sender: that is the subject it arrived on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/room/RoomWire.h"

namespace plat {

// The first record of every room: its options, and the creator's entry as actor 1.
struct RoomRecCreate {
    RoomOptions m_Options;
    std::string m_NickName;
    std::uint64_t m_JoinToken = 0;  // lets the creator recognise its own entry
};
// A member enters (a later record of the same user replaces its earlier session).
struct RoomRecJoin {
    std::string m_NickName;
    std::uint64_t m_JoinToken = 0;
};
struct RoomRecLeave {};
// Members whose connections are gone, recorded by the holder of the master lease.
struct RoomRecGone {
    std::vector<std::int32_t> m_Actors;
};
using RoomRecord = std::variant<RoomRecCreate, RoomRecJoin, RoomRecLeave, RoomRecGone, RoomOpSetProperty,
                                RoomOpSetVisible, RoomOpInstantiate, RoomOpRpc>;

std::vector<std::uint8_t> EncodeRoomRecord(const RoomRecord& record);
// Throws RoomWireError on anything malformed.
RoomRecord DecodeRoomRecord(std::span<const std::uint8_t> bytes);

}  // namespace plat
