// The room of the running match as the battle screens read it: the client's room service, its
// current room for the battle analytics, and the room's number after its kind letter.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "client/services/diagnostics/AnalyticsManager.h"

namespace plat {
class RoomService;
}

namespace battleroom {

// The client's room service (none before the client has one).
plat::RoomService* Service();
// The current room (name and player count), none when the service is in no room.
std::optional<AnalyticsRoom> Current();
// Whether the service is in its offline mode (true without a service).
bool Offline();
// The current room's name without its first letter as a number ("p1234" -> 1234); none for a
// name that is no such number, or without a room.
std::optional<std::int32_t> Number();

}  // namespace battleroom
