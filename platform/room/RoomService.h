// The hosted real-time room service the battle session runs on, seen from one client.
// This first slice holds what the play modes read: whether there is a current room, its name,
// and the local user's id; connection, rooms, master, clock and remote calls join it later.
#pragma once

#include <string>

namespace plat {

class RoomService {
public:
    virtual ~RoomService() = default;

    // True while the local client is inside a room (the offline room included).
    virtual bool InRoom() const = 0;
    // The current room's name, or "" outside a room.
    virtual std::string CurrentRoomName() const = 0;
    // The local player's user id as the service knows it (the authentication id, decimal text).
    virtual std::string LocalUserId() const = 0;
};

}  // namespace plat
