// The records of a room's history as the room authority stores them in the room's JetStream
// stream (and, for direct calls, relays them): who came and went, what the master wrote, the room
// objects and the calls. A record never names its sender: that is the subject the authority
// stored it on, one per member and one for the service itself.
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
    std::string m_LinkToken;        // where the service reaches the member's link
};
// A member enters (a later record of the same user replaces its earlier session).
struct RoomRecJoin {
    std::string m_NickName;
    std::uint64_t m_JoinToken = 0;
    std::string m_LinkToken;
};
struct RoomRecLeave {};
// Members whose connections are gone, recorded by the service.
struct RoomRecGone {
    std::vector<std::int32_t> m_Actors;
};
// The master's seats of a started match (RoomOpSetSeats): from then on only they enter.
using RoomRecord = std::variant<RoomRecCreate, RoomRecJoin, RoomRecLeave, RoomRecGone, RoomOpSetProperty,
                                RoomOpSetVisible, RoomOpInstantiate, RoomOpRpc, RoomOpSetSeats>;

std::vector<std::uint8_t> EncodeRoomRecord(const RoomRecord& record);
// Throws RoomWireError on anything malformed.
RoomRecord DecodeRoomRecord(std::span<const std::uint8_t> bytes);

// A record as stored: the number its sender gave the operation it came from (0 for the service's
// own records and for entries), then the record.
struct StoredRoomRecord {
    std::uint32_t m_Seq = 0;
    RoomRecord m_Record;
};
std::vector<std::uint8_t> EncodeStoredRecord(std::uint32_t seq, const RoomRecord& record);
StoredRoomRecord DecodeStoredRecord(std::span<const std::uint8_t> bytes);

}  // namespace plat
